#include "host/printing/html_print.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "host/printing/printer_commands.h"
#include "host/printing/printer_name.h"

namespace host::printing {
namespace {

using platform::PrintCompletion;

// The root element of a page is never shorter than the window, so a window 800 pixels high (the
// height the page would otherwise have) would make every short receipt print on 8.5 inches of
// paper. One pixel lets the page measure its own content.
constexpr int kPrintWindowHeight = 1;
// X11 cannot make a window wider than this; larger widths are no content width anyway.
constexpr double kWidestWindow = 16384;

// Runs f on the main thread and waits for its answer; none when it did not run in time.
template <typename T>
std::optional<T> call_on_main(platform::MainThread& main, std::function<T()> f,
                              std::chrono::milliseconds timeout) {
  auto answer = std::make_shared<std::promise<T>>();
  auto future = answer->get_future();
  main.post([answer, f = std::move(f)] {
    try {
      answer->set_value(f());
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  });
  if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// The result channel of one print: the first message wins (a failure followed by a late
// "finished" stays a failure); when every holder lets go unsent, the waiting job learns it.
class ResultSender {
 public:
  std::future<Status> receiver() { return promise_.get_future(); }
  void send(Status status) {
    if (!sent_.exchange(true)) promise_.set_value(std::move(status));
  }

 private:
  std::promise<Status> promise_;
  std::atomic<bool> sent_{false};
};

}  // namespace

double print_window_width(double width_mm) {
  const double width = width_mm / 25.4 * 96;
  return width >= 200 ? width : 200;  // also when it is not a number
}

PageSize page_size(double width_mm, double height_px, const Result<PrinterInfo>& metrics) {
  double width = width_mm;
  if (metrics.ok() && metrics.value().paper_width_mm > 20) {
    const double paper = metrics.value().paper_width_mm;
    width = std::isnan(width_mm) ? paper : std::min(width_mm, paper);
  }
  const double height = height_px / 96 + 0.2;
  return {width / 25.4, height >= 1.0 ? height : 1.0};
}

std::string render_script(const std::string& html) {
  std::string literal;
  try {
    literal = nlohmann::json(html).dump();
  } catch (const nlohmann::json::exception&) {
    literal = "\"\"";  // text that is not UTF-8: an empty document is printed
  }
  return "(async () => {\n"
         "const ipc = window.__SORMELIN__;\n"
         "document.open();\n"
         "document.write(" + literal + ");\n"
         "document.close();\n"
         "try { await document.fonts.ready; } catch (e) {}\n"
         "await Promise.all(Array.from(document.images).map((img) =>\n"
         "img.complete ? null : new Promise((r) => { img.onload = r; img.onerror = r; })));\n"
         "const height = Math.ceil(document.documentElement.scrollHeight);\n"
         "await ipc.invoke('print_ready', { height });\n"
         "})();";
}

std::string print_completion_error(const PrintCompletion& completion) {
  if (completion.status == PrintCompletion::Status::PrinterUnavailable) return "printer unavailable";
  return "print failed (" + completion.code + ", " + completion.detail + ")";
}

HtmlPrinting::HtmlPrinting(platform::MainThread& main_thread, platform::PrintWindows& windows,
                           Spooler& spooler, PrintJobs& jobs, HtmlPrintLimits limits)
    : main_(main_thread), windows_(windows), spooler_(spooler), jobs_(jobs), limits_(limits) {}

Status HtmlPrinting::print_html(const std::string& html, const std::optional<std::string>& printer_name,
                                double width_mm) {
  const std::string label = PrintJobs::label_for(jobs_.next_job_number());
  HeightSender sender;
  auto height = sender.get_future();
  {
    std::lock_guard lock(jobs_.mutex());
    jobs_.pending()[label] = std::move(sender);  // an entry under this label loses its sender
  }
  auto forget = [this, &label] {
    std::lock_guard lock(jobs_.mutex());
    jobs_.pending().erase(label);
  };
  platform::PrintWindows* windows = &windows_;
  auto destroy_window = [&] {
    (void)call_on_main<bool>(main_, [windows, label] { windows->destroy(label); return true; },
                             limits_.main_thread);
  };

  // The render script runs once, when the print host page has finished loading; the loads the
  // script itself causes do not run it again.
  auto fired = std::make_shared<std::atomic<bool>>(false);
  auto on_load = [windows, label, fired, script = render_script(html)](platform::PageLoad stage) {
    if (stage != platform::PageLoad::Finished || fired->exchange(true)) return;
    windows->evaluate(label, script);
  };
  const platform::PrintWindowOptions options{
      label, static_cast<int>(std::lround(std::min(print_window_width(width_mm), kWidestWindow))),
      kPrintWindowHeight};
  auto built = call_on_main<Status>(
      main_, [windows, options, on_load] { return windows->build(options, on_load); }, limits_.main_thread);
  if (!built || !built->ok()) {
    forget();
    if (!built) {
      destroy_window();  // runs after the late build, whenever that comes
      return fail("print window " + label + " was not built in time");
    }
    return *built;
  }

  Status status = success();
  if (height.wait_for(limits_.render) == std::future_status::ready) {
    try {
      status = print_rendered(label, height.get(), printer_name, width_mm);
    } catch (const std::future_error&) {
      status = fail("print page closed");
    }
  } else {
    status = fail("print page did not render in time");
  }
  forget();
  destroy_window();
  return status;
}

Status HtmlPrinting::print_rendered(const std::string& label, double height,
                                    const std::optional<std::string>& printer_name, double width_mm) {
  const PageSize size = page_size(width_mm, height, query_printer_metrics(spooler_, printer_name));
  platform::PrintPage page{size.width_inches, size.height_inches, std::nullopt};
  // Only the blank test trims: the print system gets the name as it was given.
  if (printer_name && !trim_unicode_space(*printer_name).empty()) page.printer_name = printer_name;

  auto result = std::make_shared<ResultSender>();
  auto answer = result->receiver();
  platform::PrintWindows* windows = &windows_;
  auto delivered = call_on_main<Status>(
      main_,
      [windows, label, page, result]() mutable {
        auto sender = std::move(result);
        return windows->print(label, page, [sender](const PrintCompletion& completion) {
          sender->send(completion.status == PrintCompletion::Status::Succeeded
                           ? success()
                           : fail(print_completion_error(completion)));
        });
      },
      limits_.main_thread);
  result.reset();  // from here the print system holds the only senders
  if (!delivered) return fail("the print step did not reach window " + label + " in time");
  if (!delivered->ok()) return *delivered;

  if (answer.wait_for(limits_.print) != std::future_status::ready)
    return fail("printing timed out");
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return fail("print callback dropped");
  }
}

}  // namespace host::printing
