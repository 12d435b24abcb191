// The card commands as the web UI reaches them: through the dispatcher, on its worker threads.
#include <gtest/gtest.h>

#include <fstream>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/card_reader/tests/fake_bridge.h"
#include "host/commands/bridge_card_reader.h"
#include "host/commands/dispatcher.h"
#include "host/commands/tests/fake_main_thread.h"
#include "host/printing/tests/fake_spooler.h"

namespace host::card_reader {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const commands::Caller kMain{"main", "app://localhost"};

class CardCommandsTest : public ::testing::Test {
 protected:
  // Starts a call; its answer arrives on the fake main thread.
  std::shared_ptr<std::optional<commands::Outcome>> call(const std::string& name, const json& args) {
    auto answer = std::make_shared<std::optional<commands::Outcome>>();
    dispatcher.invoke(kMain, name, args, [answer](commands::Outcome o) { *answer = std::move(o); });
    return answer;
  }

  testing::FakeBridge bridge;
  commands::BridgeCardReader reader{bridge.setup()};
  commands::testing::FakeMainThread main;
  printing::testing::FakeSpooler spooler{printing::testing::FakeSpooler::TwoPrinters{}};
  printing::PrintJobs jobs;
  commands::Dispatcher dispatcher{commands::DispatcherServices{main, spooler, jobs, nullptr, &reader}};
};

TEST_F(CardCommandsTest, SaleAnswersTheBridgeReplyWithItsMembersInTheirOrder) {
  bridge.install(R"(cat > request.txt; echo '{"outcome":"approved","message":"ok","amount":"1000"}')");
  auto sale = call("card_reader_sale", {{"payload", nullptr}});
  main.run_posted(1);
  ASSERT_TRUE(sale->has_value());
  EXPECT_TRUE((*sale)->ok());
  EXPECT_EQ((*sale)->value().dump(), R"({"outcome":"approved","message":"ok","amount":"1000"})");
  EXPECT_EQ(bridge.read("request.txt"), R"({"command":"sale"})");
}

TEST_F(CardCommandsTest, OfTwoSalesSentTogetherOneRunsAndTheOtherIsBusy) {
  // The sale that runs holds until the other has been answered, however slowly either starts.
  bridge.install(R"(cat >/dev/null; echo started >> starts; while [ ! -e go ]; do sleep 0.01; done; echo '{"outcome":"approved"}')");
  auto first = call("card_reader_sale", {{"payload", json::object()}});
  auto second = call("card_reader_sale", {{"payload", json::object()}});
  main.run_posted(1);
  ASSERT_TRUE(first->has_value() || second->has_value());
  std::ofstream(bridge.folder() / "go") << "go\n";
  main.run_posted(1);
  ASSERT_TRUE(first->has_value() && second->has_value());
  std::multiset<std::string> outcomes{(*first)->value()["outcome"], (*second)->value()["outcome"]};
  EXPECT_EQ(outcomes, (std::multiset<std::string>{"approved", "notSent"}));
  EXPECT_EQ(bridge.read("starts"), "started\n");
}

}  // namespace
}  // namespace host::card_reader
