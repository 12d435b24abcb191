// The CUPS backend against a real scheduler: a private cupsd with an 80 mm receipt queue (PPD,
// 203 dpi), a raw queue whose "printer" is a loopback listener owned by the test, and a default.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "host/printing/cups_spooler.h"
#include "host/printing/printer_commands.h"
#include "host/printing/tests/private_cupsd.h"
#include "host/printing/tests/raw_listener.h"

namespace host::printing {
namespace {

using namespace std::chrono_literals;
using testing::PrivateCupsd;
using testing::RawListener;

// The IPP job state of a cancelled job, compared with the state the private scheduler lists for
// the refused job.
constexpr int kCanceled = 7;

class CupsSpoolerTest : public ::testing::Test {
 protected:
  // Started once for the whole suite. The listener is made first because the kitchen queue needs
  // its URI.
  static void SetUpTestSuite() {
    listener = new RawListener();
    cupsd = new PrivateCupsd();
    cupsd->add_queue("receipt", "file:///dev/null", testing::fixture_path("receipt-80mm.ppd"));
    cupsd->add_queue("kitchen", listener->uri());
    cupsd->set_default("receipt");
  }
  static void TearDownTestSuite() {
    delete cupsd;
    delete listener;
  }

  static inline PrivateCupsd* cupsd = nullptr;
  static inline RawListener* listener = nullptr;
  // Each test builds its own spooler against the scheduler that is already running.
  std::unique_ptr<Spooler> spooler = make_cups_spooler();
};

TEST_F(CupsSpoolerTest, ListsTheQueuesAndTheDefault) {
  // The queues are listed alphabetically, not in the order they were added.
  EXPECT_EQ(list_printers(*spooler), (std::vector<std::string>{"kitchen", "receipt"}));
  EXPECT_EQ(spooler->default_printer_name(), "receipt");
}

TEST_F(CupsSpoolerTest, MeasuresTheReceiptQueueFromItsDriver) {
  // An exact name, a padded one that trims to receipt, no name and a blank one all resolve to the
  // receipt queue, which is the default.
  for (std::optional<std::string> asked : {std::optional<std::string>("receipt"),
                                           std::optional<std::string>("  receipt \t"),
                                           std::optional<std::string>(), std::optional<std::string>(" ")}) {
    // 639 px at 203 dpi is 79.95 mm, which rounds to 80.0; 575 px gives 71.9 and 32 px gives 4.0.
    auto info = query_printer_metrics(*spooler, asked);
    ASSERT_TRUE(info.ok()) << info.error();
    // 80 mm paper with 4 mm margins: 639 px, 575 px printable and 32 px offset at 203 dpi.
    EXPECT_EQ(to_json(info.value()).dump(),
              R"({"name":"receipt","paperWidthMm":80.0,"printableWidthMm":71.9,"offsetLeftMm":4.0,"dpi":203})");
  }
}

TEST_F(CupsSpoolerTest, RawAndUnknownQueuesCannotBeMeasured) {
  // The raw queue, added without a PPD, reports dpi 0. An unknown name gets no caps at all.
  EXPECT_EQ(query_printer_metrics(*spooler, "kitchen").error(), "printer reported no resolution");
  EXPECT_EQ(query_printer_metrics(*spooler, "nowhere").error(), "printer «nowhere» not found");
}

TEST_F(CupsSpoolerTest, RawJobArrivesByteForByte) {
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 40; ++round)  // every byte value, 10 KiB in all
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  // The listener is shared across the suite, so only connections made after this count.
  auto before = listener->received().size();
  // The padded name is trimmed before it reaches the spooler.
  auto status = print_raw(*spooler, " kitchen ", bytes);
  ASSERT_TRUE(status.ok()) << status.error();
  ASSERT_TRUE(listener->wait_for(before + 1, 20s));
  EXPECT_EQ(listener->received()[before], std::string(bytes.begin(), bytes.end()));
}

TEST_F(CupsSpoolerTest, EmptyDataIsOneJobThatTheSchedulerRefusesAndThatIsCancelled) {
  // The scheduler takes no document without bytes; the job made for it must not stay queued.
  auto before = cupsd->jobs("kitchen").size();
  auto status = print_raw(*spooler, "kitchen", {});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "EndDocPrinter failed: No file in print request.");
  auto jobs = cupsd->jobs("kitchen");
  ASSERT_EQ(jobs.size(), before + 1);
  EXPECT_EQ(jobs.back().state, kCanceled);
}

TEST_F(CupsSpoolerTest, RawJobToAnUnknownPrinterFails) {
  auto status = print_raw(*spooler, "nowhere", std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_FALSE(status.ok());
  // Name resolution does not check that the printer exists, so this text, with the scheduler's
  // reason, comes from spool_raw_job.
  EXPECT_EQ(status.error(), "printer «nowhere» not found: The printer or class does not exist.");
}

// Runs its own scheduler, apart from the suite's, with a class of two queues set as the default.
TEST(CupsSpoolerWithAClass, ListsTheDefaultClassBesideThePrinters) {
  PrivateCupsd cupsd;
  cupsd.add_queue("kitchen", "socket://127.0.0.1:9");
  cupsd.add_queue("bar", "socket://127.0.0.1:9");
  cupsd.add_to_class("counter", "kitchen");
  cupsd.add_to_class("counter", "bar");
  cupsd.set_default("counter");
  auto spooler = make_cups_spooler();
  ASSERT_EQ(spooler->default_printer_name(), "counter");
  // The class is listed among the printers and sorted together with them.
  EXPECT_EQ(list_printers(*spooler), (std::vector<std::string>{"bar", "counter", "kitchen"}));
}

// With no queues, both commands fail while resolving the default name, before any printer is
// asked.
TEST(CupsSpoolerWithoutPrinters, AnswersEmptyAndNoDefault) {
  PrivateCupsd empty;
  auto spooler = make_cups_spooler();
  EXPECT_TRUE(list_printers(*spooler).empty());
  EXPECT_EQ(query_printer_metrics(*spooler, std::nullopt).error(), "no default printer");
  EXPECT_EQ(print_raw(*spooler, std::nullopt, std::vector<std::uint8_t>{1}).error(), "no default printer");
}

}  // namespace
}  // namespace host::printing
