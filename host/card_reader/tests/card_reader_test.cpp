/*
 * Drives the card-reader module end to end against a shell script that FakeBridge writes into a
 * temporary folder. Each case installs a script and calls card_reader_sale or card_reader_probe
 * with the fake's short-wait BridgeSetup. It then checks the answer object, along with files the
 * script wrote and processes it left running. The busy flag and the sale state are process-wide,
 * so sales are checked to leave card_reader_busy false, and the tests that keep an answer under an
 * order id forget it again.
 */
#include "host/card_reader/card_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/card_reader/messages.h"
#include "host/card_reader/sale_state.h"
#include "host/card_reader/tests/fake_bridge.h"

namespace host::card_reader {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::FakeBridge;
using testing::still_running;
using Clock = std::chrono::steady_clock;

// Builds the message for a sale that may have reached the terminal: the failure text wrapped
// between kUncertainBefore and kUncertainAfter.
std::string uncertain(std::string_view failure) {
  return std::string(messages::kUncertainBefore).append(failure).append(messages::kUncertainAfter);
}

// The answer a sale gets when the bridge took the request but printed nothing usable: uncertain
// rather than notSent, built from kInvalidReply.
const ordered_json kInvalidAnswer = outcome_object("uncertain", uncertain(messages::kInvalidReply));

// What the web UI sends for one card row.
json web_payload() {
  return json::parse(R"({
    "settings": {"provider": "sep", "kind": "lan", "ip": "192.168.1.20", "port": 1024, "serialPort": null,
                 "comNumber": 3, "timeoutMs": 90000, "simulatorScenario": "approve"},
    "request": {"amount": 1500000, "orderId": "P1-000042", "description": "فروش ۴۲"}
  })");
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// With no usable timeoutMs the deadline is 120000 + 30000 = 150000. A timeout of 5000 is raised to
// 10000, giving 40000. Both 900000 and the largest unsigned integer are lowered to 600000, giving
// 630000. A fractional 120000.5, a negative, a string and 6e4 (which parses as a float) all fall
// back to the default, as do settings that are not an object and a null payload.
TEST(SaleDeadline, TakesTheWholeNonNegativeTimeoutClampedPlusThirtySeconds) {
  const struct {
    const char* payload;
    long long expected_ms;
  } cases[] = {
      {R"({"settings": {}})", 150000},
      {R"({"settings": {"timeoutMs": 5000}})", 40000},
      {R"({"settings": {"timeoutMs": 120000.5}})", 150000},
      {R"({"settings": {"timeoutMs": -1}})", 150000},
      {R"({"settings": {"timeoutMs": "90000"}})", 150000},
      {R"({"settings": {"timeoutMs": 900000}})", 630000},
      {R"({"settings": {"timeoutMs": 60000}})", 90000},
      {R"({"settings": {"timeoutMs": 6e4}})", 150000},
      {R"({"settings": {"timeoutMs": 18446744073709551615}})", 630000},
      {R"({"settings": 60000})", 150000},
      {"null", 150000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sale_deadline(json::parse(c.payload)).count(), c.expected_ms) << c.payload;
  }
}

// Each script drains stdin so the request write completes, then prints. The first line holding a
// JSON object is the reply, passed on with its members in order even for an unknown outcome. Log
// lines, blank lines, CR LF and surrounding spaces are skipped. A broken object line, a second
// value, a missing or non-string outcome, an array, invalid UTF-8 even in a log line, a byte-order
// mark, or no output at all gives kInvalidAnswer.
TEST(CardReaderSale, AnswersEveryKindOfBridgeOutput) {
  const struct {
    const char* name;
    const char* script;
    ordered_json expected;
  } cases[] = {
      {"approved", R"(cat >/dev/null; printf '%s\n' '{"outcome":"approved","paidAmount":"1500000","referenceNumber":"R77","traceNumber":"9"}')",
       ordered_json::parse(R"({"outcome":"approved","paidAmount":"1500000","referenceNumber":"R77","traceNumber":"9"})")},
      {"declined", R"(cat >/dev/null; printf '%s\n' '{"outcome":"declined","message":"موجودی کافی نیست","providerCode":"51"}')",
       ordered_json::parse(R"({"outcome":"declined","message":"موجودی کافی نیست","providerCode":"51"})")},
      {"notSent from the bridge", R"(cat >/dev/null; printf '%s\n' '{"outcome":"notSent","message":"no link"}')",
       ordered_json::parse(R"({"outcome":"notSent","message":"no link"})")},
      {"unknown outcome passed on", R"(cat >/dev/null; printf '%s\n' '{"outcome":"pending","extra":[1,2]}')",
       ordered_json::parse(R"({"outcome":"pending","extra":[1,2]})")},
      {"log lines, CR LF and indentation",
       R"(cat >/dev/null; printf 'bridge 2.1 starting\r\n\r\n   {"outcome":"approved","terminalId":"T1"}  \r\n{"outcome":"declined"}\r\n')",
       ordered_json::parse(R"({"outcome":"approved","terminalId":"T1"})")},
      {"invalid first object line", R"(cat >/dev/null; printf '{"outcome":\n{"outcome":"approved"}\n')", kInvalidAnswer},
      {"two values on the reply line", R"(cat >/dev/null; printf '{"outcome":"approved"} {}\n')", kInvalidAnswer},
      {"reply without outcome", R"(cat >/dev/null; printf '{"message":"x"}\n')", kInvalidAnswer},
      {"numeric outcome", R"(cat >/dev/null; printf '{"outcome":1}\n')", kInvalidAnswer},
      {"array reply", R"(cat >/dev/null; printf '[{"outcome":"approved"}]\n')", kInvalidAnswer},
      {"not UTF-8", R"(cat >/dev/null; printf 'log \377\n{"outcome":"approved"}\n')", kInvalidAnswer},
      {"byte-order mark", R"(cat >/dev/null; printf '\357\273\277{"outcome":"approved"}\n')", kInvalidAnswer},
      {"no output", R"(cat >/dev/null)", kInvalidAnswer},
      {"reply without a final line break", R"(cat >/dev/null; printf '{"outcome":"approved"}')",
       ordered_json::parse(R"({"outcome":"approved"})")},
      {"output far beyond the cap after the reply",
       R"(cat >/dev/null; printf '{"outcome":"approved"}\n'; head -c 3000000 /dev/zero | tr '\0' x)",
       ordered_json::parse(R"({"outcome":"approved"})")},
      {"output before the request is read", R"(head -c 300000 /dev/zero | tr '\0' x; echo; cat >/dev/null; echo '{"outcome":"approved"}')",
       ordered_json::parse(R"({"outcome":"approved"})")},
  };
  FakeBridge bridge;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.install(c.script);
    // The last two rows need the host to keep reading output both while it writes and after the
    // reply. The 300000 bytes printed before the script reads stdin exceed what a pipe holds. The
    // 3000000 bytes after the reply go far past the output cap without changing the answer.
    EXPECT_EQ(card_reader_sale(web_payload(), bridge.setup()), c.expected);
    // Every answered sale, whatever its outcome, must release the busy flag before the next row.
    EXPECT_FALSE(card_reader_busy());
  }
}

// The request is the payload with command set to sale, dumped compactly with keys sorted at every
// depth, and sent without a trailing line break. A null payload becomes just the command, and a
// payload's own command, probe here, is replaced.
TEST(CardReaderSale, SendsTheCompactSortedRequestWithoutLineBreak) {
  const struct {
    const char* payload;
    const char* request;
  } cases[] = {
      {R"({"settings": {"timeoutMs": 90000, "provider": "sep", "kind": "lan", "ip": "1.2.3.4", "port": 1024,
                        "serialPort": null, "comNumber": 3, "simulatorScenario": "approve"},
          "request": {"orderId": "P1-000042", "description": "فروش ۴۲", "amount": 1500000}})",
       R"({"command":"sale","request":{"amount":1500000,"description":"فروش ۴۲","orderId":"P1-000042"},)"
       R"("settings":{"comNumber":3,"ip":"1.2.3.4","kind":"lan","port":1024,"provider":"sep","serialPort":null,)"
       R"("simulatorScenario":"approve","timeoutMs":90000}})"},
      {"null", R"({"command":"sale"})"},
      {R"({"command": "probe", "Z": 1, "a": {"y": [{"b": 2, "a": 1}], "x": 0.5}})",
       R"({"Z":1,"a":{"x":0.5,"y":[{"a":1,"b":2}]},"command":"sale"})"},
  };
  FakeBridge bridge;
  // Written relative to the working directory, which must be the program's own folder.
  bridge.install(R"(cat > request.txt; echo '{"outcome":"approved"}')");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(card_reader_sale(json::parse(c.payload), bridge.setup())["outcome"], "approved");
    // cat > request.txt saves stdin byte for byte, so any added line break or spacing would show
    // in this comparison.
    EXPECT_EQ(bridge.read("request.txt"), c.request);
  }
}

// Duplicates /dev/null onto descriptor 57 without close-on-exec, then has the bridge list its own
// open descriptors. Descriptors 0, 1 and 2 must be present and 57 must not have been inherited.
TEST(CardReaderSale, BridgeGetsNoDescriptorOfTheHostBesidesItsStandardOnes) {
  constexpr int kLeaked = 57;  // as if opened elsewhere in the host without close-on-exec
  const int opened = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(opened, kLeaked), kLeaked);
  FakeBridge bridge;
  bridge.install(R"(cat >/dev/null; ls /proc/$$/fd > fds; echo '{"outcome":"approved"}')");
  EXPECT_EQ(card_reader_sale(web_payload(), bridge.setup())["outcome"], "approved");
  // The leading line break lets the first entry match a pattern like "\n0\n" just as the later
  // ones do. ls writes one name per line when its output is a file.
  const std::string fds = "\n" + bridge.read("fds");
  for (const char* standard : {"\n0\n", "\n1\n", "\n2\n"}) EXPECT_NE(fds.find(standard), std::string::npos) << fds;
  EXPECT_EQ(fds.find("\n57\n"), std::string::npos) << fds;
  ::close(kLeaked);
  ::close(opened);
}

// The script records its own pid and its background sleep's pid, then waits on the sleep. Past the
// 2000 ms deadline the host answers uncertain with kTimedOut. That answer must come at or after
// the deadline and well before the 30 s sleep, and neither process may still be running.
TEST(CardReaderSale, KillsAHungBridgeAndItsChildrenAtTheDeadline) {
  FakeBridge bridge;
  bridge.install(R"(echo $$ > bridge.pid; sleep 30 & echo $! > sleeper.pid; cat >/dev/null; wait)");
  auto setup = bridge.setup();
  // Long enough for the bridge to note its processes on a loaded machine, and far below the
  // sleep it would otherwise be waited for.
  setup.sale_deadline = 2000ms;

  const auto start = Clock::now();
  const ordered_json answer = card_reader_sale(web_payload(), setup);
  EXPECT_EQ(answer, outcome_object("uncertain", uncertain(messages::kTimedOut)));
  EXPECT_GE(since(start), 2000ms);
  EXPECT_LT(since(start), 20s);
  EXPECT_FALSE(card_reader_busy());
  // still_running gives each process up to ten seconds to go, so a slow stop still passes.
  EXPECT_FALSE(still_running(std::stoi(bridge.read("bridge.pid"))));
  EXPECT_FALSE(still_running(std::stoi(bridge.read("sleeper.pid"))));
}

// The reply counts once the output is complete; whatever still runs then is stopped, not waited for.
TEST(CardReaderSale, AnswersWithoutWaitingForWhatTheBridgeLeavesRunning) {
  // In the first row the script ends but its background sleep still holds stdout open. In the
  // second the script closes stdout and replaces itself with sleep. Either way the approved reply
  // must come within 20 s, not after the 30 s sleep, and the leftover process must be stopped.
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"a child keeps the output open after the bridge ended",
       R"(cat >/dev/null; echo '{"outcome":"approved"}'; sleep 30 & echo $! > left.pid)"},
      {"the bridge closes its output and lingers",
       R"(cat >/dev/null; echo $$ > left.pid; echo '{"outcome":"approved"}'; exec >&-; exec sleep 30)"},
  };
  FakeBridge bridge;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.install(c.script);
    const auto start = Clock::now();
    EXPECT_EQ(card_reader_sale(web_payload(), bridge.setup()), ordered_json::parse(R"({"outcome":"approved"})"));
    EXPECT_LT(since(start), 20s) << "not waited for the 30 s the leftover runs";
    EXPECT_FALSE(still_running(std::stoi(bridge.read("left.pid"))));
  }
}

// exit 0 ends before reading, so writing the 1 MiB request fails with EPIPE, whose text Broken
// pipe follows kWriteFailed. The request never fully reached the bridge, so the outcome is
// notSent, not uncertain.
TEST(CardReaderSale, BridgeThatEndsBeforeReadingTheRequestWasNotSent) {
  FakeBridge bridge;
  bridge.install("exit 0");
  json payload = web_payload();
  payload["request"]["description"] = std::string(1 << 20, 'x');  // more than a pipe holds
  EXPECT_EQ(card_reader_sale(payload, bridge.setup()),
            outcome_object("notSent", std::string(messages::kWriteFailed) + "Broken pipe"));
}

// sleep holds stdin open but never reads it, so writing the 1 MiB request blocks until the 300 ms
// deadline. The answer is kWriteFailed followed by kTimedOut, again notSent.
TEST(CardReaderSale, BridgeThatNeverReadsAStuckRequestWasNotSent) {
  FakeBridge bridge;
  bridge.install("exec sleep 30");
  json payload = web_payload();
  payload["request"]["description"] = std::string(1 << 20, 'x');
  auto setup = bridge.setup();
  setup.sale_deadline = 300ms;
  EXPECT_EQ(card_reader_sale(payload, setup),
            outcome_object("notSent", std::string(messages::kWriteFailed) + messages::kTimedOut));
}

// Three cases give kBridgeMissing: an empty folder (for sale and probe alike), a directory where
// the program should be, and an empty program path. An existing but non-executable script instead
// fails at start with Permission denied.
TEST(CardReaderSale, MissingOrUnrunnableBridgeWasNotSent) {
  const ordered_json missing = outcome_object("notSent", messages::kBridgeMissing);
  FakeBridge bridge;
  BridgeSetup setup = bridge.setup();

  EXPECT_EQ(card_reader_sale(web_payload(), setup), missing);  // empty pos-bridge folder
  EXPECT_EQ(card_reader_probe(setup), missing);
  std::filesystem::create_directory(bridge.program());  // a folder of that name does not count
  EXPECT_EQ(card_reader_sale(web_payload(), setup), missing);
  std::filesystem::remove(bridge.program());
  setup.program.clear();  // the executable's folder is unknown
  EXPECT_EQ(card_reader_sale(web_payload(), setup), missing);

  bridge.install("echo '{\"outcome\":\"approved\"}'", /*executable=*/false);
  EXPECT_EQ(card_reader_sale(web_payload(), bridge.setup()),
            outcome_object("notSent", std::string(messages::kStartFailed) + "Permission denied"));
  EXPECT_FALSE(card_reader_busy());
}

// Payloads that are not objects are refused as kInvalidRequest before anything starts. The script
// would touch started, so that file must never appear. A null payload is not in this list because
// it is accepted as an empty object.
TEST(CardReaderSale, PayloadThatIsNotAnObjectStartsNothing) {
  FakeBridge bridge;
  bridge.install(R"(touch started; echo '{"outcome":"approved"}')");
  for (const char* payload : {"[1, 2]", "5", R"("sale")", "true"}) {
    SCOPED_TRACE(payload);
    EXPECT_EQ(card_reader_sale(json::parse(payload), bridge.setup()),
              outcome_object("notSent", messages::kInvalidRequest));
    EXPECT_FALSE(card_reader_busy());
  }
  EXPECT_FALSE(std::filesystem::exists(bridge.folder() / "started"));
}

// Every request the script reads is logged as a line in requests. The test waits up to 30 s for
// the first sale's request, then checks that a second sale is refused at once as kBusy while a
// probe still runs alongside. It finally releases the sale and checks that exactly two requests
// arrived.
TEST(CardReaderSale, SecondSaleWhileOneRunsIsRefusedButAProbeRuns) {
  FakeBridge bridge;
  // The sale holds until the test lets it end, so it is still running for every check below.
  bridge.install(R"(request=$(cat); echo "$request" >> requests; case "$request" in *sale*) while [ ! -e go ]; do sleep 0.01; done;; esac; echo '{"outcome":"approved"}')");
  auto first = std::async(std::launch::async, [&] { return card_reader_sale(web_payload(), bridge.setup()); });
  const auto waiting_since = Clock::now();
  while (bridge.read("requests").empty() && since(waiting_since) < 30s) std::this_thread::sleep_for(10ms);
  // ASSERT, because the checks that follow mean nothing unless the first sale is already marked
  // running.
  ASSERT_TRUE(card_reader_busy());

  EXPECT_EQ(card_reader_sale(web_payload(), bridge.setup()), outcome_object("notSent", messages::kBusy));
  // Refused without waiting for the sale that runs.
  EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout);
  EXPECT_EQ(card_reader_probe(bridge.setup())["outcome"], "approved");
  // The probe neither takes nor clears the busy flag that the running sale holds.
  EXPECT_TRUE(card_reader_busy());

  std::ofstream(bridge.folder() / "go") << "go\n";
  EXPECT_EQ(first.get()["outcome"], "approved");
  EXPECT_FALSE(card_reader_busy());
  const std::string requests = bridge.read("requests");
  EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 2);
  // find equals rfind only when "sale" occurs once, so the refused sale never reached a script.
  EXPECT_EQ(requests.find("\"sale\""), requests.rfind("\"sale\""));  // one sale process only
  EXPECT_NE(requests.find(R"({"command":"probe"})"), std::string::npos);
}

// What the state answers: a sale running under this order id (empty for a sale without one) or
// none, and the answers kept under these order ids, oldest first.
ordered_json state_of(std::optional<std::string> running, std::vector<std::pair<std::string, ordered_json>> kept) {
  ordered_json answers = ordered_json::array();
  for (auto& [order, answer] : kept) answers.push_back(ordered_json{{"orderId", order}, {"answer", answer}});
  ordered_json state;
  state["outcome"] = running ? "running" : "idle";
  // The orderId member is null when idle, and also when the running sale has no order id, which
  // callers of state_of mark with an empty string.
  state["orderId"] = running && !running->empty() ? ordered_json(*running) : ordered_json(nullptr);
  state["answers"] = answers;
  return state;
}

// Walks one SaleState through sales A and B. An ended sale's answer is kept under its order id,
// and read() forgets nothing. read(id) first forgets that id's answer and then reports; an unknown
// id forgets nothing and still reports.
TEST(SaleState, KeepsEachEndedSalesAnswerUnderItsOrderIdUntilAPageForgetsIt) {
  SaleState state;
  const ordered_json approved = ordered_json::parse(R"({"outcome":"approved","referenceNumber":"R1"})");
  const ordered_json declined = outcome_object("declined", "رد شد");
  EXPECT_EQ(state.read(), state_of(std::nullopt, {}));

  state.started("A");
  EXPECT_EQ(state.read(), state_of("A", {}));
  state.ended(approved);
  EXPECT_EQ(state.read(), state_of(std::nullopt, {{"A", approved}}));
  // Reading forgets nothing: the page that read it may end before it has stored it.
  EXPECT_EQ(state.read(), state_of(std::nullopt, {{"A", approved}}));

  state.started("B");
  EXPECT_EQ(state.read("unknown"), state_of("B", {{"A", approved}}));
  state.ended(declined);
  EXPECT_EQ(state.read("A"), state_of(std::nullopt, {{"B", declined}}));
  EXPECT_EQ(state.read("A"), state_of(std::nullopt, {{"B", declined}}));

  // An order id sent again keeps only its latest answer.
  state.started("B");
  state.ended(approved);
  EXPECT_EQ(state.read(), state_of(std::nullopt, {{"B", approved}}));

  // A sale without an order id runs like any other, and its answer could be matched to nothing.
  state.started(std::nullopt);
  EXPECT_EQ(state.read(), state_of("", {{"B", approved}}));
  state.ended(approved);
  // Forgetting B empties the list, which shows the answer of the sale without an order id was
  // never kept.
  EXPECT_EQ(state.read("B"), state_of(std::nullopt, {}));
}

// Ends kKeptAnswers + 1 sales with distinct order ids. The oldest, order-0, is dropped, leaving
// order-1 through order-kKeptAnswers, oldest first.
TEST(SaleState, KeepsOnlyTheNewestAnswers) {
  SaleState state;
  for (std::size_t i = 0; i <= SaleState::kKeptAnswers; ++i) {
    state.started("order-" + std::to_string(i));
    state.ended(outcome_object("approved", std::to_string(i)));
  }
  const ordered_json answers = state.read()["answers"];
  ASSERT_EQ(answers.size(), SaleState::kKeptAnswers);
  EXPECT_EQ(answers.front()["orderId"], "order-1");
  EXPECT_EQ(answers.back()["orderId"], "order-" + std::to_string(SaleState::kKeptAnswers));
}

// Only a non-empty string at request.orderId counts. A null payload, a missing or non-object
// request, a numeric or empty orderId, and an orderId at the top level all give none.
TEST(SaleState, OrderIdIsTheRequestsTextOnly) {
  EXPECT_EQ(sale_order_id(web_payload()), "P1-000042");
  for (const char* payload : {"null", "{}", R"({"request": 5})", R"({"request": {"orderId": 42}})",
                              R"({"request": {"orderId": ""}})", R"({"orderId": "A"})"}) {
    EXPECT_EQ(sale_order_id(json::parse(payload)), std::nullopt) << payload;
  }
}

// The answer kept under this order id by the process's sale state, or null.
ordered_json kept_answer(const std::string& order) {
  // Passing no id reads without forgetting, so this helper leaves the process-wide state as it
  // found it.
  const ordered_json state = card_reader_sale_state(std::nullopt);
  for (const auto& entry : state["answers"]) {
    if (entry["orderId"] == order) return entry["answer"];
  }
  return nullptr;
}

// The script writes asked once it has read the request, then holds until go appears. Meanwhile the
// state must report the running order id, and a sale refused as busy must neither replace that id
// nor leave an answer. After the sale ends, its answer is kept and survives repeated reads until a
// read with its own id forgets it. That last forget also keeps later tests from seeing the answer.
TEST(CardReaderSale, TellsTheRunningSalesOrderIdAndKeepsItsAnswer) {
  FakeBridge bridge;
  bridge.install(R"(cat >/dev/null; echo asked > asked; while [ ! -e go ]; do sleep 0.01; done; echo '{"outcome":"approved","referenceNumber":"R9"}')");
  json payload = web_payload();
  payload["request"]["orderId"] = "kept-while-running";
  auto sale = std::async(std::launch::async, [&] { return card_reader_sale(payload, bridge.setup()); });
  const auto waiting_since = Clock::now();
  while (bridge.read("asked").empty() && since(waiting_since) < 30s) std::this_thread::sleep_for(10ms);

  ordered_json state = card_reader_sale_state(std::nullopt);
  EXPECT_EQ(state["outcome"], "running");
  EXPECT_EQ(state["orderId"], "kept-while-running");
  // A sale refused as busy ran nothing: it is neither the running one nor kept.
  json other = web_payload();
  other["request"]["orderId"] = "refused-as-busy";
  EXPECT_EQ(card_reader_sale(other, bridge.setup()), outcome_object("notSent", messages::kBusy));
  EXPECT_EQ(card_reader_sale_state(std::nullopt)["orderId"], "kept-while-running");
  EXPECT_TRUE(kept_answer("refused-as-busy").is_null());

  std::ofstream(bridge.folder() / "go") << "go\n";
  const ordered_json answer = sale.get();
  EXPECT_EQ(answer, ordered_json::parse(R"({"outcome":"approved","referenceNumber":"R9"})"));
  state = card_reader_sale_state(std::nullopt);
  EXPECT_EQ(state["outcome"], "idle");
  EXPECT_TRUE(state["orderId"].is_null());
  EXPECT_EQ(kept_answer("kept-while-running"), answer);
  EXPECT_EQ(kept_answer("kept-while-running"), answer);  // read again: still there

  (void)card_reader_sale_state("kept-while-running");
  EXPECT_TRUE(kept_answer("kept-while-running").is_null());
}

// The script reads the request and prints nothing, so the host builds kInvalidAnswer itself. That
// host-made answer is kept under the order id just as a bridge reply would be. The final forget
// leaves the process-wide state empty for the tests that follow.
TEST(CardReaderSale, KeepsTheAnswerTheHostMadeForASaleThatFailed) {
  FakeBridge bridge;
  bridge.install("cat >/dev/null");
  json payload = web_payload();
  payload["request"]["orderId"] = "failed-after-start";
  EXPECT_EQ(card_reader_sale(payload, bridge.setup()), kInvalidAnswer);
  EXPECT_EQ(kept_answer("failed-after-start"), kInvalidAnswer);
  (void)card_reader_sale_state("failed-after-start");
}

// A probe sends only the command. Every probe failure, whether an invalid reply or the 300 ms
// deadline, is notSent with the bare message, not the uncertain wrapping a sale gets.
TEST(CardReaderProbe, SendsOnlyTheCommandAndReportsEveryFailureAsNotSent) {
  FakeBridge bridge;
  bridge.install(R"(cat > request.txt; echo '{"outcome":"approved","message":"ok"}')");
  EXPECT_EQ(card_reader_probe(bridge.setup()), ordered_json::parse(R"({"outcome":"approved","message":"ok"})"));
  EXPECT_EQ(bridge.read("request.txt"), R"({"command":"probe"})");

  bridge.install("cat >/dev/null; echo '{\"outcome\"'");
  EXPECT_EQ(card_reader_probe(bridge.setup()), outcome_object("notSent", messages::kInvalidReply));

  bridge.install("exec sleep 30");
  auto setup = bridge.setup();
  setup.probe_deadline = 300ms;
  EXPECT_EQ(card_reader_probe(setup), outcome_object("notSent", messages::kTimedOut));
}

}  // namespace
}  // namespace host::card_reader
