/*
 * Tests HTML printing in two layers. First the window width, page size, script and error texts are
 * checked as plain functions. Then whole jobs are run by HtmlPrinting against FakePrintWindows and
 * a FakeSpooler holding the receipt and office printers. A LoopThread stands in for the main
 * thread, and the fake posts load stages and print completions to it. The fake's evaluate hands
 * the height set for a label to print_ready, which wakes the waiting job through the shared
 * PrintJobs, whose numbering makes the labels print-0, print-1 and on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "host/printing/html_print.h"
#include "host/printing/tests/fake_print_windows.h"
#include "host/printing/tests/fake_spooler.h"
#include "host/printing/tests/loop_thread.h"

namespace host::printing {
namespace {

using namespace std::chrono_literals;
using platform::PrintCompletion;
using Completion = PrintCompletion::Status;

// Checks that a width or height that is not a number falls back to the floor, the paper or one
// inch.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Metrics of a printer whose paper and printable widths are both mm, with no offset.
PrinterInfo paper(double mm) { return {"receipt", mm, mm, 0, 203}; }

TEST(HtmlPrintArithmetic, WindowWidthIsTheContentWidthButAtLeast200Pixels) {
  // 72 mm is 72 / 25.4 × 96 = 272.126 pixels, above the 200-pixel floor.
  EXPECT_NEAR(print_window_width(72), 272.126, 0.001);
  EXPECT_EQ(print_window_width(48), 200);  // 181.4 px
  EXPECT_EQ(print_window_width(kNaN), 200);
}

TEST(HtmlPrintArithmetic, PageFitsTheContentAndThePaper) {
  struct Case {
    double width_mm;
    Result<PrinterInfo> metrics;
    double expected_width_mm;
  };
  // 72 mm fits 80.1 mm paper and stays. 104 mm and NaN give way to the paper. A 20 mm paper or
  // failed metrics leave the asked width.
  const Case cases[] = {
      {72, paper(80.1), 72},
      {104, paper(80.1), 80.1},
      {kNaN, paper(80.1), 80.1},
      {104, paper(20), 104},  // 20 mm or less is no paper width
      {104, fail("printer «x» not found"), 104},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(page_size(c.width_mm, 500, c.metrics).width_inches, c.expected_width_mm / 25.4, 1e-9)
        << c.width_mm;
  }
  // 1000 / 96 = 10.4167 inches of content, plus 0.2, gives 10.6167.
  EXPECT_NEAR(page_size(72, 1000, paper(80.1)).height_inches, 10.6167, 1e-4);
  EXPECT_EQ(page_size(72, 50, paper(80.1)).height_inches, 1.0);  // 0.72 inch is below one
  EXPECT_EQ(page_size(72, kNaN, paper(80.1)).height_inches, 1.0);
}

TEST(HtmlPrintScript, WritesTheDocumentAsAJsonStringAndReportsTheHeight) {
  // The document goes in as a JSON string literal: quotes and the newline are escaped, and the
  // non-ASCII letters stay as UTF-8.
  EXPECT_EQ(render_script("<p dir=\"rtl\">سلام\n</p>"),
            "(async () => {\n"
            "const ipc = window.__SORMELIN__;\n"
            "document.open();\n"
            "document.write(\"<p dir=\\\"rtl\\\">سلام\\n</p>\");\n"
            "document.close();\n"
            "try { await document.fonts.ready; } catch (e) {}\n"
            "await Promise.all(Array.from(document.images).map((img) =>\n"
            "img.complete ? null : new Promise((r) => { img.onload = r; img.onerror = r; })));\n"
            "const height = Math.ceil(document.documentElement.scrollHeight);\n"
            "await ipc.invoke('print_ready', { height });\n"
            "})();");
  // Text that is not valid UTF-8 is written as an empty document.
  EXPECT_NE(render_script("\xff\xfe<p>").find("document.write(\"\");"), std::string::npos);
}

TEST(HtmlPrintScript, CompletionTexts) {
  // An unavailable printer answers a fixed text whatever its code and message; a failure carries
  // both.
  EXPECT_EQ(print_completion_error({Completion::PrinterUnavailable, "WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND",
                                    "Printer not found"}),
            "printer unavailable");
  EXPECT_EQ(print_completion_error({Completion::Failed, "WEBKIT_PRINT_ERROR_GENERAL", "disk full"}),
            "print failed (WEBKIT_PRINT_ERROR_GENERAL, disk full)");
}

class HtmlPrintJobTest : public ::testing::Test {
 protected:
  Status print(const std::string& html = "<p>x</p>", std::optional<std::string> printer = "receipt",
               double width_mm = 72) {
    return printing.print_html(html, printer, width_mm);
  }

  // Waits until the main thread has run everything posted so far, so the fake can be read.
  void settle() {
    std::promise<void> done;
    main.post([&] { done.set_value(); });
    done.get_future().wait();
  }

  size_t pending() {
    std::lock_guard lock(jobs.mutex());
    return jobs.pending().size();
  }

  testing::LoopThread main;
  testing::FakeSpooler spooler{testing::FakeSpooler::TwoPrinters{}};
  PrintJobs jobs;
  testing::FakePrintWindows windows{main, jobs};
  // Short render and print limits let each timeout case end in 300 ms.
  HtmlPrinting printing{main, windows, spooler, jobs, HtmlPrintLimits{300ms, 300ms, 5s}};
};

TEST_F(HtmlPrintJobTest, PrintsOnePageOfTheMeasuredHeightAndCleansUp) {
  windows.heights["print-0"] = 1000;
  auto status = print("<p>x</p>", "receipt", 104);
  ASSERT_TRUE(status.ok()) << status.error();
  settle();
  ASSERT_EQ(windows.built.size(), 1u);
  EXPECT_EQ(windows.built[0].label, "print-0");
  // 104 / 25.4 × 96 = 393.07 pixels.
  EXPECT_EQ(windows.built[0].width, 393);  // 104 mm
  EXPECT_EQ(windows.built[0].height, 1);  // the page's own height, however short
  EXPECT_EQ(windows.evaluations["print-0"], 1);  // two finished loads, one run
  EXPECT_EQ(windows.scripts["print-0"], render_script("<p>x</p>"));
  const auto& page = windows.pages["print-0"];
  // 104 mm is wider than the 80.1 mm paper, so the page takes the paper width.
  EXPECT_NEAR(page.width_inches, 80.1 / 25.4, 1e-9);  // the fake receipt printer's paper
  EXPECT_NEAR(page.height_inches, 1000.0 / 96 + 0.2, 1e-9);
  EXPECT_EQ(page.printer_name, "receipt");
  EXPECT_EQ(windows.destroyed, std::vector<std::string>{"print-0"});
  EXPECT_EQ(pending(), 0u);
}

TEST_F(HtmlPrintJobTest, PrinterNamesGoOnAsReceivedAndBlankMeansTheDefault) {
  // Each print takes the next job number, so all four labels get their height up front.
  for (int job = 0; job < 4; ++job) windows.heights["print-" + std::to_string(job)] = 300;
  ASSERT_TRUE(print("x", "  receipt ").ok());
  ASSERT_TRUE(print("x", " \t").ok());
  ASSERT_TRUE(print("x", std::nullopt).ok());
  ASSERT_TRUE(print("x", "nowhere").ok());  // unknown to the metrics: the width asked for
  settle();
  // A padded name reaches the print call as it came in; only a blank one becomes none, which means
  // the default.
  EXPECT_EQ(windows.pages["print-0"].printer_name, "  receipt ");
  EXPECT_NEAR(windows.pages["print-0"].width_inches, 72 / 25.4, 1e-9);
  EXPECT_EQ(windows.pages["print-1"].printer_name, std::nullopt);
  EXPECT_EQ(windows.pages["print-2"].printer_name, std::nullopt);
  EXPECT_NEAR(windows.pages["print-3"].width_inches, 72 / 25.4, 1e-9);
}

TEST_F(HtmlPrintJobTest, FailuresAnswerTheirTextAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(testing::FakePrintWindows&)> arrange;
    std::string error;
    bool window_built;
  };
  // Each case breaks the job at one step and gives the text print_html answers with.
  const Case cases[] = {
      {"window", [](auto& w) { w.build_error = "no display"; }, "no display", false},
      {"never renders", [](auto&) {}, "print page did not render in time", true},
      {"page closed", [](auto& w) { w.close_page = true; }, "print page closed", true},
      {"unavailable",
       [](auto& w) { w.completions = {{Completion::PrinterUnavailable, "E", "Printer not found"}}; },
       "printer unavailable", true},
      {"failure first",
       [](auto& w) {
         // Only the first completion decides the answer, so a failure followed by a success still
         // fails.
         w.completions = {{Completion::Failed, "WEBKIT_PRINT_ERROR_GENERAL", "broken"},
                          {Completion::Succeeded, "", ""}};
       },
       "print failed (WEBKIT_PRINT_ERROR_GENERAL, broken)", true},
      {"no answer", [](auto& w) { w.keep_completion = true; }, "printing timed out", true},
      {"dropped", [](auto& w) { w.completions.clear(); }, "print callback dropped", true},
  };
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string label = "print-" + std::to_string(job++);  // failed jobs use up numbers too
    // Each case gets fresh windows and its own HtmlPrinting but shares the fixture's PrintJobs, so
    // the job numbers keep counting.
    testing::FakePrintWindows these{main, jobs};
    HtmlPrinting job_printing{main, these, spooler, jobs, HtmlPrintLimits{300ms, 300ms, 5s}};
    // Without a height the fake page never reports, so the 300 ms render limit runs out.
    if (std::string(c.name) != "never renders") these.heights[label] = 400;
    c.arrange(these);
    auto status = job_printing.print_html("<p>x</p>", "receipt", 72);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), c.error);
    settle();
    // A failed build leaves nothing to destroy; every other case must have destroyed its one
    // window.
    EXPECT_EQ(these.built.size(), c.window_built ? 1u : 0u);
    if (c.window_built) {
      EXPECT_EQ(these.destroyed, std::vector<std::string>{label});
    }
    EXPECT_FALSE(these.exists(label));
    // No failure may leave a sender behind in the pending map.
    EXPECT_EQ(pending(), 0u);
  }
}

TEST_F(HtmlPrintJobTest, ConcurrentJobsEachGetTheirOwnHeight) {
  windows.heights = {{"print-0", 960}, {"print-1", 1920}};
  // The two jobs race for numbers, but heights are keyed by label, so each page must carry its own
  // label's height.
  auto first = std::async(std::launch::async, [&] { return print(); });
  auto second = std::async(std::launch::async, [&] { return print(); });
  ASSERT_TRUE(first.get().ok());
  ASSERT_TRUE(second.get().ok());
  settle();
  // 960 / 96 + 0.2 = 10.2 inches, and 1920 / 96 + 0.2 = 20.2.
  EXPECT_NEAR(windows.pages["print-0"].height_inches, 10.2, 1e-9);
  EXPECT_NEAR(windows.pages["print-1"].height_inches, 20.2, 1e-9);
}

}  // namespace
}  // namespace host::printing
