#pragma once
// print_html: one complete HTML document printed silently, in a hidden window of its own that
// measures the rendered height, on a page exactly as high as the document and as wide as the
// content (or the paper, when that is narrower).

#include <chrono>
#include <optional>
#include <string>

#include "host/platform/main_thread.h"
#include "host/platform/print_windows.h"
#include "host/printing/print_jobs.h"
#include "host/printing/printer_info.h"
#include "host/common/result.h"
#include "host/printing/spooler.h"

namespace host::printing {

// The inner width of a print window, in logical pixels: the content width at 96 pixels to the
// inch, but at least 200 (also when width_mm is not a number).
double print_window_width(double width_mm);

// The page of a job in inches. The width is width_mm, or the paper width when the driver reports
// a narrower paper of more than 20 mm; the height is the rendered height plus 0.2 inch, at least
// one inch.
struct PageSize {
  double width_inches = 0;
  double height_inches = 0;
};
PageSize page_size(double width_mm, double height_px, const Result<PrinterInfo>& metrics);

// The script that writes the document into the print host page, waits for its fonts and images
// and reports the rendered height with print_ready.
std::string render_script(const std::string& html);

// The answer text for a print that did not succeed.
std::string print_completion_error(const platform::PrintCompletion& completion);

struct HtmlPrintLimits {
  std::chrono::milliseconds render{15'000};  // for the page's height
  std::chrono::milliseconds print{60'000};   // for the printer's answer
  // For the main thread to build or destroy a window (it only stalls when the event loop is gone).
  std::chrono::milliseconds main_thread{5'000};
};

class HtmlPrinting {
 public:
  // Everything given must outlive this object.
  HtmlPrinting(platform::MainThread& main_thread, platform::PrintWindows& windows, Spooler& spooler,
               PrintJobs& jobs, HtmlPrintLimits limits = {});

  // Runs one job to its end and answers; blocks the calling thread, which must not be the main
  // thread. printer_name is passed on as received: none or blank prints on the default printer.
  Status print_html(const std::string& html, const std::optional<std::string>& printer_name,
                    double width_mm);

 private:
  Status print_rendered(const std::string& label, double height,
                        const std::optional<std::string>& printer_name, double width_mm);

  platform::MainThread& main_;
  platform::PrintWindows& windows_;
  Spooler& spooler_;
  PrintJobs& jobs_;
  HtmlPrintLimits limits_;
};

}  // namespace host::printing
