// The card commands as the web UI reaches them: through the dispatcher, on its worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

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

// A page that asked for a sale and went away before the terminal answered (its answer reaches
// nobody) leaves the answer for the page that starts next, which reads it and then forgets it.
TEST_F(CardCommandsTest, ASaleWhosePageWentAwayLeavesItsAnswerForTheNextPage) {
  bridge.install(R"(cat >/dev/null; echo asked > asked; while [ ! -e go ]; do sleep 0.01; done; echo '{"outcome":"approved","referenceNumber":"R5"}')");
  const json payload = {{"request", {{"amount", 275000}, {"orderId", "0190f1c2a3b4c5d6e7f8"}}}};
  dispatcher.invoke(kMain, "card_reader_sale", {{"payload", payload}}, [](commands::Outcome) {});
  // The bridge is asked on the dispatcher's worker; a bridge that never starts fails the test
  // rather than hanging it.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (bridge.read("asked").empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bridge was never asked";
    std::this_thread::sleep_for(10ms);
  }

  auto state = call("card_reader_sale_state", json::object());
  ASSERT_TRUE(state->has_value());  // answered at once, while the sale runs
  EXPECT_EQ((*state)->value()["outcome"], "running");
  EXPECT_EQ((*state)->value()["orderId"], "0190f1c2a3b4c5d6e7f8");

  std::ofstream(bridge.folder() / "go") << "go\n";
  main.run_posted(1);  // the sale's answer, to a page that is gone
  const auto kept = [&] {
    auto read = call("card_reader_sale_state", json::object());
    const auto state = (*read)->value();
    for (const auto& entry : state["answers"]) {
      if (entry["orderId"] == "0190f1c2a3b4c5d6e7f8") return entry["answer"].dump();
    }
    return std::string();
  };
  EXPECT_EQ(kept(), R"({"outcome":"approved","referenceNumber":"R5"})");
  EXPECT_EQ((*call("card_reader_sale_state", json::object()))->value()["outcome"], "idle");

  auto forgot = call("card_reader_sale_state", {{"forget", "0190f1c2a3b4c5d6e7f8"}});
  ASSERT_TRUE(forgot->has_value());
  EXPECT_EQ(kept(), "");
}

}  // namespace
}  // namespace host::card_reader
