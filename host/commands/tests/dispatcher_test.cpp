/*
 * Tests Dispatcher, which runs the host commands from a window. It looks up the name, checks the
 * caller's window role and origin, and reads arguments in order, stopping at the first failure.
 * Some commands answer before invoke returns; task commands run on a worker and post their answer
 * to the main thread. The fixture builds the dispatcher on first use, so a test can first set the
 * HTML printer, card reader or suspend clocks. It reads answers through shared Answer slots filled
 * by the respond callback. The fake spooler, the PrintJobs table and a FakeMainThread that the
 * test pumps with run_posted stand in for the rest.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "host/card_reader/messages.h"
#include "host/commands/bridge_card_reader.h"
#include "host/commands/dispatcher.h"
#include "host/commands/tests/fake_main_thread.h"
#include "host/printing/tests/fake_spooler.h"

namespace host::commands {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The main window at the app's own origin, the only caller the ACL test shows passing.
const Caller kMain{"main", "app://localhost"};

// calls counts answers so a second answer shows up, and thread records which thread ran the
// callback.
struct Answer {
  int calls = 0;
  Outcome outcome = fail("no answer");
  std::thread::id thread;
};

// Records sale payloads and forget arguments and gives fixed replies. ordered_json keeps key
// order, so dump comparisons also check that the order was kept.
class FakeCardReader : public CardReader {
 public:
  nlohmann::ordered_json sale(const json& payload) override {
    sale_payloads.push_back(payload);
    nlohmann::ordered_json reply;
    reply["outcome"] = "approved";
    reply["message"] = "ok";
    reply["amount"] = "1000";
    return reply;
  }
  nlohmann::ordered_json probe() override { return {{"outcome", "notSent"}}; }
  nlohmann::ordered_json sale_state(const std::optional<std::string>& forget) override {
    forgotten.push_back(forget);
    return {{"outcome", "running"}, {"orderId", "A"}, {"answers", json::array()}};
  }
  std::vector<json> sale_payloads;
  std::vector<std::optional<std::string>> forgotten;
};

// Clocks that read what the test sets: the machine has slept `slept` since boot.
class FakeSuspendClocks : public platform::SuspendClocks {
 public:
  // Awake time is fixed at 90 s and time since boot is 90 s plus slept, so their difference is the
  // slept time. Clearing slept makes time since boot unreadable.
  std::optional<std::chrono::nanoseconds> awake_time() const override { return 90s; }
  std::optional<std::chrono::nanoseconds> time_since_boot() const override {
    if (!slept) return std::nullopt;
    return 90s + *slept;
  }
  std::optional<std::chrono::nanoseconds> slept = 0s;
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Built lazily so that fields set in a test body are captured by DispatcherServices.
  Dispatcher& dispatcher() {
    if (!dispatcher_)
      dispatcher_.emplace(DispatcherServices{main, spooler, jobs, html_printer, card_reader, "app://localhost",
                                             suspend_clocks});
    return *dispatcher_;
  }

  // Invokes and returns the answer slot; answers of task commands arrive with main.run_posted().
  std::shared_ptr<Answer> call(const std::string& name, const json& args, const Caller& caller = kMain) {
    auto answer = std::make_shared<Answer>();
    // The callback holds a shared_ptr to the slot, so a task that answers after call() returns
    // still writes into live memory.
    dispatcher().invoke(caller, name, args, [answer](Outcome o) {
      ++answer->calls;
      answer->outcome = std::move(o);
      answer->thread = std::this_thread::get_id();
    });
    return answer;
  }

  // Invokes and waits for the answer, task commands included.
  Outcome answer_of(const std::string& name, const json& args, const Caller& caller = kMain) {
    auto answer = call(name, args, caller);
    // A task command has not answered yet, so one posted task is waited for and run.
    if (answer->calls == 0) main.run_posted(1);
    EXPECT_EQ(answer->calls, 1) << name;
    return answer->outcome;
  }

  testing::FakeMainThread main;
  printing::testing::FakeSpooler spooler{printing::testing::FakeSpooler::TwoPrinters{}};
  printing::PrintJobs jobs;
  HtmlPrinter* html_printer = nullptr;
  CardReader* card_reader = nullptr;
  const platform::SuspendClocks* suspend_clocks = nullptr;
  std::optional<Dispatcher> dispatcher_;  // last: joins its workers first
};

TEST_F(DispatcherTest, NamesThatAreNotHostCommandsAreNotFound) {
  // The list holds near misses of real names: a changed case, an extra or missing character,
  // trailing space, a prefix, a plugin name and the empty string.
  for (std::string name : {"list_printer", "PRINT_RAW", "print_rax", "list_printers_", "abcdefghijklmn",
                           "abcdefghijklmno", "", "print", "plugin:http|fetch", "card_reader_probe2",
                           "card_reader_sale_stat", "card_reader_sale_state ", "slept_since_boot_",
                           "Slept_since_boot"}) {
    Respond respond = [](Outcome) { FAIL() << "answered"; };
    // handle reports false without touching respond, while invoke answers "not found" for the same
    // name.
    EXPECT_FALSE(dispatcher().handle(kMain, name, json::object(), respond)) << name;
    auto answer = call(name, json::object());
    ASSERT_EQ(answer->calls, 1) << name;
    EXPECT_FALSE(answer->outcome.ok());
    EXPECT_EQ(answer->outcome.error(), "Command " + name + " not found");
  }
}

TEST_F(DispatcherTest, BadArgumentsAreRefusedWithTheReaderText) {
  struct Case {
    std::string name;
    json args;
    std::string error;
  };
  // Errors read "invalid args `key` for command `name`: " plus the reader's detail. A string is
  // not coerced into a number, and byte values must be integers from 0 to 255. In print_html, html
  // is read before printerName.
  const Case cases[] = {
      {"print_ready", json::object(),
       "invalid args `height` for command `print_ready`: command print_ready missing required key height"},
      {"print_ready", {{"height", "480"}},
       "invalid args `height` for command `print_ready`: invalid type: string \"480\", expected f64"},
      {"print_ready", {{"height", nullptr}},
       "invalid args `height` for command `print_ready`: invalid type: null, expected f64"},
      {"printer_info", {{"printerName", 5}},
       "invalid args `printerName` for command `printer_info`: invalid type: integer `5`, expected a string"},
      {"card_reader_sale", json::object(),
       "invalid args `payload` for command `card_reader_sale`: command card_reader_sale missing required key payload"},
      {"print_raw", {{"data", {1, 256}}},
       "invalid args `data` for command `print_raw`: invalid value: integer `256`, expected u8"},
      {"print_raw", {{"data", {-1}}},
       "invalid args `data` for command `print_raw`: invalid value: integer `-1`, expected u8"},
      {"print_raw", {{"data", {1.5}}},
       "invalid args `data` for command `print_raw`: invalid type: floating point `1.5`, expected u8"},
      {"print_raw", {{"data", {true}}},
       "invalid args `data` for command `print_raw`: invalid type: boolean `true`, expected u8"},
      {"print_raw", {{"data", "AQID"}},
       "invalid args `data` for command `print_raw`: invalid type: string \"AQID\", expected a sequence"},
      {"print_raw", {{"printerName", "receipt"}},
       "invalid args `data` for command `print_raw`: command print_raw missing required key data"},
      // Arguments are read in order and the first failure ends the call.
      {"print_raw", {{"printerName", 5}, {"data", {256}}},
       "invalid args `printerName` for command `print_raw`: invalid type: integer `5`, expected a string"},
      {"print_html", {{"printerName", 5}},
       "invalid args `html` for command `print_html`: command print_html missing required key html"},
      {"print_html", {{"html", "<p>"}, {"printerName", false}, {"widthMm", "72"}},
       "invalid args `printerName` for command `print_html`: invalid type: boolean `false`, expected a string"},
      {"print_html", {{"html", "<p>"}, {"widthMm", "72"}},
       "invalid args `widthMm` for command `print_html`: invalid type: string \"72\", expected f64"},
      {"print_html", {{"html", {"<p>"}}, {"widthMm", 72}},
       "invalid args `html` for command `print_html`: invalid type: sequence, expected a string"},
      {"card_reader_sale_state", {{"forget", 5}},
       "invalid args `forget` for command `card_reader_sale_state`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.args);
    // Refused at once: nothing was started.
    ASSERT_EQ(answer->calls, 1) << c.name << " " << c.args.dump();
    EXPECT_FALSE(answer->outcome.ok());
    EXPECT_EQ(answer->outcome.error(), c.error);
  }
  // No refused call reached the spooler.
  EXPECT_TRUE(spooler.spooled().empty());
}

TEST_F(DispatcherTest, PrinterInfoWithoutANameMeasuresTheDefault) {
  // An absent, null or blank name, and arguments that are not an object, all fall back to the
  // default "receipt". The figures come from the fake spooler.
  for (json args : {json(), json::object(), json{{"printerName", nullptr}}, json{{"printerName", "   "}},
                    json::array()}) {
    auto outcome = answer_of("printer_info", args);
    ASSERT_TRUE(outcome.ok()) << args.dump() << outcome.error();
    EXPECT_EQ(outcome.value().dump(),
              R"({"name":"receipt","paperWidthMm":80.1,"printableWidthMm":72.1,"offsetLeftMm":4.0,"dpi":203})");
  }
  // The name is trimmed and unknown keys are ignored.
  auto office = answer_of("printer_info", {{"printerName", " office "}, {"unused", 1}});
  EXPECT_EQ(office.value()["name"], "office");
  auto missing = answer_of("printer_info", {{"printerName", "nowhere"}});
  EXPECT_EQ(missing.error(), "printer «nowhere» not found");
}

TEST_F(DispatcherTest, ListPrintersAnswersTheNames) {
  auto outcome = answer_of("list_printers", json());
  // Names come in the spooler's order, and no printers gives an empty array.
  EXPECT_EQ(outcome.value(), nlohmann::ordered_json({"receipt", "office"}));
  spooler.printers.clear();
  EXPECT_EQ(answer_of("list_printers", json::object()).value(), nlohmann::ordered_json::array());
}

TEST_F(DispatcherTest, PrintRawSpoolsTheExactBytes) {
  // The null name goes to the default printer, the answer is null, and an empty byte list is still
  // spooled as an empty job.
  auto outcome = answer_of("print_raw", {{"printerName", nullptr}, {"data", {0, 27, 64, 255}}});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_TRUE(outcome.value().is_null());
  auto empty = answer_of("print_raw", {{"printerName", "office"}, {"data", json::array()}});
  ASSERT_TRUE(empty.ok());
  auto spooled = spooler.spooled();
  ASSERT_EQ(spooled.size(), 2u);
  EXPECT_EQ(spooled[0].first, "receipt");
  EXPECT_EQ(spooled[0].second, (std::vector<std::uint8_t>{0, 27, 64, 255}));
  EXPECT_EQ(spooled[1].first, "office");
  EXPECT_TRUE(spooled[1].second.empty());
}

// A pending job is a HeightSender keyed by window label in PrintJobs. print_ready from that window
// fulfils it with the height.
TEST_F(DispatcherTest, PrintReadyTakesNumbersAndReachesOnlyItsOwnJob) {
  printing::HeightSender sender;
  auto height = sender.get_future();
  {
    // The entry is added under the table's own mutex.
    std::lock_guard lock(jobs.mutex());
    jobs.pending()["print-3"] = std::move(sender);
  }
  // From the main window: null, and the print job is not touched.
  EXPECT_TRUE(answer_of("print_ready", {{"height", 480}}).value().is_null());
  // A timeout here means the main window's call left the job's height unset.
  EXPECT_EQ(height.wait_for(0s), std::future_status::timeout);

  auto outcome = answer_of("print_ready", {{"height", 480}}, {"print-3", "app://localhost"});
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome.value().is_null());
  EXPECT_EQ(height.get(), 480.0);
  // A second call from the same window does nothing and still answers null.
  EXPECT_TRUE(answer_of("print_ready", {{"height", 12.5}}, {"print-3", "app://localhost"}).ok());
}

// Each listed command is refused to a print window, a foreign origin, a "null" origin and a window
// with another label. print_ready passes from all of them.
TEST_F(DispatcherTest, WindowsMayCallOnlyWhatTheirRoleAllows) {
  const Caller print_window{"print-0", "app://localhost"};
  const Caller foreign_main{"main", "https://example.com"};
  const Caller blank_main{"main", "null"};
  const Caller other_window{"settings", "app://localhost"};
  const std::pair<std::string, json> commands[] = {
      {"list_printers", json::object()},
      {"printer_info", json::object()},
      {"print_raw", {{"data", {1}}}},
      {"print_html", {{"html", "<p>"}, {"widthMm", 72}}},
      {"card_reader_sale", {{"payload", nullptr}}},
      {"card_reader_probe", json::object()},
      {"card_reader_sale_state", json::object()},
      {"slept_since_boot", json::object()},
  };
  for (const auto& caller : {print_window, foreign_main, blank_main, other_window}) {
    for (const auto& [name, args] : commands) {
      auto answer = call(name, args, caller);
      ASSERT_EQ(answer->calls, 1) << name << " from " << caller.window_label;
      EXPECT_EQ(answer->outcome.error(), "Command " + name + " not allowed by ACL");
    }
    EXPECT_TRUE(answer_of("print_ready", {{"height", 1}}, caller).ok()) << caller.window_label;
  }
  EXPECT_TRUE(spooler.spooled().empty());
  EXPECT_TRUE(answer_of("list_printers", json::object(), kMain).ok());
}

TEST_F(DispatcherTest, TaskCommandsAnswerLaterOnTheMainThread) {
  // print_raw is a task command, so the answer comes after invoke returns. It is delivered on the
  // thread that runs run_posted, here the test thread.
  auto answer = call("print_raw", {{"data", {1, 2, 3}}});
  EXPECT_EQ(answer->calls, 0);  // invoke has returned; the task answers through the main thread
  ASSERT_EQ(main.run_posted(1), 1u);
  ASSERT_EQ(answer->calls, 1);
  EXPECT_TRUE(answer->outcome.ok());
  EXPECT_EQ(answer->thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, ASlowPrintRawDoesNotDelayListPrinters) {
  std::promise<void> release;
  auto released = release.get_future().share();
  // Every spool blocks on the shared future until release, holding print_raw inside the spooler.
  spooler.before_spool = [released] { released.wait(); };

  auto slow = call("print_raw", {{"data", {1}}});
  auto quick = call("list_printers", json::object());
  // list_printers answered synchronously while the spool was still blocked, so it does not wait
  // behind the task.
  ASSERT_EQ(quick->calls, 1);  // answered while print_raw still spools
  EXPECT_EQ(slow->calls, 0);

  release.set_value();
  main.run_posted(1);
  EXPECT_EQ(slow->calls, 1);
  EXPECT_TRUE(slow->outcome.ok());
}

TEST_F(DispatcherTest, TaskAnswersComeInTheOrderTheTasksFinish) {
  std::promise<void> release_first;
  auto first_released = release_first.get_future().share();
  std::atomic<int> spools{0};
  // Only the first spool blocks; fetch_add returns 0 just once.
  spooler.before_spool = [&] {
    if (spools.fetch_add(1) == 0) first_released.wait();
  };
  std::vector<std::string> order;
  auto track = [&](std::string label) { return [&order, label](Outcome) { order.push_back(label); }; };
  dispatcher().invoke(kMain, "print_raw", {{"data", {1}}}, track("first"));
  while (spools.load() == 0) std::this_thread::sleep_for(1ms);
  dispatcher().invoke(kMain, "print_raw", {{"data", {2}}}, track("second"));
  // The second task finishes while the first is still blocked, so its answer is posted first.
  main.run_posted(1);
  release_first.set_value();
  main.run_posted(1);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

// Each missing service answers an error instead of starting anything.
TEST_F(DispatcherTest, UnwiredHtmlPrintingAndCardReaderAnswerAnError) {
  EXPECT_EQ(answer_of("print_html", {{"html", "<p>"}, {"widthMm", 72}}).error(), "HTML printing is not available");
  EXPECT_EQ(answer_of("card_reader_sale", {{"payload", nullptr}}).error(), "card reader is not available");
  EXPECT_EQ(answer_of("card_reader_probe", json()).error(), "card reader is not available");
  EXPECT_EQ(answer_of("card_reader_sale_state", json()).error(), "card reader is not available");
  EXPECT_EQ(answer_of("slept_since_boot", json()).error(), "the time the machine slept cannot be read");
}

TEST_F(DispatcherTest, SleptSinceBootAnswersAtOnceInWholeMilliseconds) {
  FakeSuspendClocks clocks;
  suspend_clocks = &clocks;
  const std::pair<std::chrono::nanoseconds, nlohmann::ordered_json> readings[] = {
      {0s, 0}, {8h + 1500us, 28'800'001}};
  for (const auto& [slept, answer] : readings) {
    clocks.slept = slept;
    auto reply = call("slept_since_boot", json::object());
    ASSERT_EQ(reply->calls, 1);  // answered before invoke returned
    ASSERT_TRUE(reply->outcome.ok()) << reply->outcome.error();
    EXPECT_EQ(reply->outcome.value(), answer);
  }
  clocks.slept = std::nullopt;
  EXPECT_EQ(answer_of("slept_since_boot", json()).error(), "the time the machine slept cannot be read");
}

TEST_F(DispatcherTest, SaleStateAnswersAtOnceAndHandsOnWhatToForget) {
  FakeCardReader reader;
  card_reader = &reader;
  // An absent forget and a null forget both reach the reader as nullopt; a string is handed on as
  // is.
  for (const json& args : {json(), json{{"forget", nullptr}}, json{{"forget", "0190f1c2a3b4c5d6e7f8"}}}) {
    auto answer = call("card_reader_sale_state", args);
    ASSERT_EQ(answer->calls, 1) << args.dump();  // answered before invoke returned
    EXPECT_EQ(answer->outcome.value().dump(), R"({"outcome":"running","orderId":"A","answers":[]})");
  }
  EXPECT_EQ(reader.forgotten,
            (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "0190f1c2a3b4c5d6e7f8"}));
}

TEST_F(DispatcherTest, CardCommandsReachTheReaderAndKeepItsReplyAsItCame) {
  FakeCardReader reader;
  card_reader = &reader;
  auto sale = answer_of("card_reader_sale", {{"payload", nullptr}});
  ASSERT_TRUE(sale.ok());
  EXPECT_EQ(sale.value().dump(), R"({"outcome":"approved","message":"ok","amount":"1000"})");
  (void)answer_of("card_reader_sale", {{"payload", {{"request", {{"amount", "5"}}}}}});
  ASSERT_EQ(reader.sale_payloads.size(), 2u);
  EXPECT_TRUE(reader.sale_payloads[0].is_null());  // null is a payload, not a missing one
  EXPECT_EQ(reader.sale_payloads[1]["request"]["amount"], "5");
  EXPECT_EQ(answer_of("card_reader_probe", json()).value()["outcome"], "notSent");
}

// With no bridge program at the path, sale and probe still answer ok, with outcome notSent and the
// bridge-missing message.
TEST_F(DispatcherTest, BridgeCardReaderAnswersWithoutItsProgram) {
  card_reader::BridgeSetup setup;
  setup.program = "/nonexistent/pos-bridge/SormelinPosBridge";
  BridgeCardReader reader(setup);
  card_reader = &reader;
  const std::string missing = card_reader::messages::kBridgeMissing;
  auto sale = answer_of("card_reader_sale", {{"payload", {{"request", {{"amount", "5"}}}}}});
  ASSERT_TRUE(sale.ok());
  EXPECT_EQ(sale.value().dump(), nlohmann::ordered_json({{"outcome", "notSent"}, {"message", missing}}).dump());
  EXPECT_EQ(answer_of("card_reader_probe", json()).value()["message"], missing);
}

class RecordingHtmlPrinter : public HtmlPrinter {
 public:
  void print_html(PrintHtmlRequest request, std::function<void(Outcome)> done) override {
    // The request is recorded before answering so the test can check what was handed over.
    requests.push_back(request);
    // Answers from another thread, twice: only the first answer may reach the page.
    std::thread([done] {
      done(fail("printer unavailable"));
      done(Outcome(nullptr));
    }).join();
  }
  std::vector<PrintHtmlRequest> requests;
};

TEST_F(DispatcherTest, PrintHtmlHandsOverItsArgumentsAndAnswersOnce) {
  RecordingHtmlPrinter printer;
  html_printer = &printer;
  auto answer = call("print_html", {{"html", "<p>سلام</p>"}, {"printerName", "  office "}, {"widthMm", 72}});
  // The first run delivers the posted answer; the second gives any further answer 50 ms to show
  // up.
  main.run_posted(1);
  main.run_posted(0, 50ms);
  ASSERT_EQ(answer->calls, 1);
  EXPECT_EQ(answer->outcome.error(), "printer unavailable");
  EXPECT_EQ(answer->thread, std::this_thread::get_id());
  ASSERT_EQ(printer.requests.size(), 1u);
  EXPECT_EQ(printer.requests[0].html, "<p>سلام</p>");
  EXPECT_EQ(printer.requests[0].printer_name, "  office ");  // handed on as received
  EXPECT_EQ(printer.requests[0].width_mm, 72.0);
}

// An exception thrown inside a task becomes a failure carrying its what() text after "command task
// failed: ".
TEST_F(DispatcherTest, AFailingTaskStillAnswers) {
  spooler.before_spool = [] { throw std::runtime_error("spooler crashed"); };
  auto outcome = answer_of("print_raw", {{"data", {1}}});
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "command task failed: spooler crashed");
}

}  // namespace
}  // namespace host::commands
