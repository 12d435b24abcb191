// The dispatcher over the CUPS backend, against a private cupsd: what the page sees.

#include <gtest/gtest.h>

#include "host/commands/dispatcher.h"
#include "host/commands/tests/fake_main_thread.h"
#include "host/printing/cups_spooler.h"
#include "host/printing/tests/private_cupsd.h"
#include "host/printing/tests/raw_listener.h"

namespace host::commands {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The private cupsd has two queues: "receipt" writes to /dev/null with an 80 mm PPD, and "kitchen"
// sends to the raw listener without a PPD. Kitchen is the default.
TEST(DispatcherOverCups, PrintsAndMeasuresThroughTheCommands) {
  printing::testing::RawListener listener;
  printing::testing::PrivateCupsd cupsd;
  cupsd.add_queue("receipt", "file:///dev/null", printing::testing::fixture_path("receipt-80mm.ppd"));
  cupsd.add_queue("kitchen", listener.uri());
  cupsd.set_default("kitchen");

  testing::FakeMainThread main;
  auto spooler = printing::make_cups_spooler();
  printing::PrintJobs jobs;
  Dispatcher dispatcher(DispatcherServices{main, *spooler, jobs});
  const Caller caller{"main", "app://localhost"};

  std::vector<Outcome> answers;
  auto record = [&](Outcome o) { answers.push_back(std::move(o)); };

  dispatcher.invoke(caller, "list_printers", json::object(), record);
  // The name's surrounding spaces are trimmed before lookup, so the answer names "receipt".
  dispatcher.invoke(caller, "printer_info", {{"printerName", " receipt "}}, record);
  // Without a name the default "kitchen" is measured, and with no PPD it reports no resolution.
  dispatcher.invoke(caller, "printer_info", json::object(), record);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].value().dump(), R"(["kitchen","receipt"])");
  EXPECT_EQ(answers[1].value().dump(),
            R"({"name":"receipt","paperWidthMm":80.0,"printableWidthMm":71.9,"offsetLeftMm":4.0,"dpi":203})");
  EXPECT_EQ(answers[2].error(), "printer reported no resolution");

  json data = json::array();
  // The data holds all 256 byte values, from 255 down to 0. A null printerName sends them to the
  // default queue, which is the listener.
  for (int b = 255; b >= 0; --b) data.push_back(b);
  dispatcher.invoke(caller, "print_raw", {{"printerName", nullptr}, {"data", data}}, record);
  // print_raw answers through the main thread, so one posted task is run before the answer shows
  // up.
  main.run_posted(1);
  ASSERT_EQ(answers.size(), 4u);
  ASSERT_TRUE(answers[3].ok()) << answers[3].error();
  // The listener may wait up to 20 s for the job and must receive the bytes unchanged and in
  // order.
  ASSERT_TRUE(listener.wait_for(1, 20s));
  std::string expected;
  for (int b = 255; b >= 0; --b) expected.push_back(static_cast<char>(b));
  EXPECT_EQ(listener.received()[0], expected);
}

}  // namespace
}  // namespace host::commands
