#pragma once
// Hidden print windows: a window with its own label and web view, never shown to the cashier, that
// loads the web UI's print host page and prints its page silently to a printer. Every call runs
// on the main (event-loop) thread; the GTK backend implements it, tests use a fake.

#include <functional>
#include <optional>
#include <string>

#include "host/common/result.h"

namespace host::platform {

// The web UI page every print window opens.
inline constexpr const char* kPrintHostPage = "print-host.html";

struct PrintWindowOptions {
  std::string label;  // "print-N"
  int width = 0;      // inner size in logical pixels
  int height = 0;
};

enum class PageLoad { Started, Finished };

// One page, exactly this size, no margins and no scaling.
struct PrintPage {
  double width_inches = 0;
  double height_inches = 0;
  // The printer as the caller named it; none prints on the system's default printer.
  std::optional<std::string> printer_name;
};

// How one print ended, as the print system reported it.
struct PrintCompletion {
  enum class Status { Succeeded, PrinterUnavailable, Failed };
  Status status = Status::Failed;
  std::string code;    // the print system's name for the failure ("WEBKIT_PRINT_ERROR_GENERAL")
  std::string detail;  // its message for it
};

class PrintWindows {
 public:
  virtual ~PrintWindows() = default;

  // Builds the hidden window and starts loading the print host page. on_load hears each page
  // load of the window. Fails when no window could be built.
  virtual Status build(const PrintWindowOptions& options,
                                           std::function<void(PageLoad)> on_load) = 0;

  // Runs a script in the window's page; false when there is no such window.
  virtual bool evaluate(const std::string& label, const std::string& script) = 0;

  // Prints the window's page. completed hears every signal of the print system in turn (a
  // failure can be followed by a late "finished"), and is dropped once it has ended. Fails when
  // there is no such window, and completed is then never called.
  virtual Status print(const std::string& label, const PrintPage& page,
                                           std::function<void(PrintCompletion)> completed) = 0;

  // Destroys the window with its web view; nothing when there is none.
  virtual void destroy(const std::string& label) = 0;
};

}  // namespace host::platform
