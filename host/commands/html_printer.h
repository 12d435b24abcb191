#pragma once
// What the dispatcher needs of the silent HTML printing. The HTML printing implements it.

#include <functional>
#include <optional>
#include <string>

#include "host/commands/invoke_target.h"

namespace host::commands {

struct PrintHtmlRequest {
  std::string html;                         // the complete document
  std::optional<std::string> printer_name;  // as received; none or blank means the default printer
  double width_mm = 0;                      // the content width; may be NaN
};

class HtmlPrinter {
 public:
  virtual ~HtmlPrinter() = default;
  // Called on a worker thread; may block there, or hand the job on and return. `done` must be
  // called exactly once, from any thread: success with null once the printer took the job, or
  // the error text. The dispatcher carries the answer to the main thread.
  virtual void print_html(PrintHtmlRequest request, std::function<void(Outcome)> done) = 0;
};

}  // namespace host::commands
