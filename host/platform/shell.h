#pragma once
// The desktop shell on GTK 3 + WebKitGTK 4.1: one application per profile and user session, the
// window `main` with its web view on the embedded start page, the app:// scheme serving the
// WebAssetTable, the script-to-host bridge and the hidden print windows. No GTK or WebKit type
// appears here.
//
// The shell owns what the pages call (the command target) and everything the windows are made
// of. It goes in one order whatever order its owner declared things in: windows first, so no page
// calls any more; then the command target, whose work has ended; then the web context; and the
// single-instance lock last, so that a later launch can start only once nothing of this process
// is left.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/commands/invoke_target.h"
#include "host/config/app_context.h"
#include "host/platform/plugins/window_state.h"
#include "host/platform/print_windows.h"

namespace host::platform {

class Shell;

// Called in the running instance, on the event-loop thread, once for each later launch.
using SecondInstanceHandler =
    std::function<void(Shell& shell, const std::vector<std::string>& args, const std::string& cwd)>;

// What a process that cannot end yet is finishing ("a card payment"), or none when it is done.
using BusyCheck = std::function<std::optional<std::string>()>;

struct ShellOptions {
  SecondInstanceHandler on_second_instance;
  // WebDriver may drive the web views. Only test runs turn this on.
  bool automation_allowed = false;
  // Writes "first-load" on standard output when the start page has first loaded; for the
  // start-up benchmark only.
  bool mark_first_load = false;
};

class Shell {
 public:
  // Busy: the instance that holds this profile has no window and is finishing its last work;
  // busy_reason() says what. This launch should say so and end with a failure.
  enum class Start { Primary, HandedOver, Busy };

  // The application could not be built (no display, no registration, no lock file).
  struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // The window `main` could not be set up when the event loop started.
  struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  Shell(config::AppContext context, ShellOptions options);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Sets the application up and claims the single instance. HandedOver: a running instance took
  // this launch over and this process should end with exit code 0; no window exists.
  Start build();
  const std::string& busy_reason() const;

  // After build() gave Primary: the hidden print windows, for the commands that print.
  PrintWindows& print_windows();
  // The commands the pages call, owned by the shell from here on; set before run().
  void set_target(std::unique_ptr<commands::InvokeTarget> target);

  // Runs the event loop; the window `main` opens as it starts. Returns the exit status once the
  // window has closed or quit() was asked.
  int run();
  // Ends run() once the current event has been handled. Main thread. SIGTERM, SIGINT and SIGHUP
  // ask the same.
  void quit();

  // After run(): closes the window `main` (its page goes, and with it the page's requests), and
  // while busy() names something keeps the event loop and the single instance, answering a later
  // launch with what is being finished. Returns when busy() gives none.
  void finish(const BusyCheck& busy);

  // Unminimizes and focuses the window with this label, with the timestamp of the launch being
  // handed over when there is one; false when there is no such window.
  bool present_window(const std::string& label);
  // The state of the window with this label, or none. Main thread.
  std::optional<WindowState> window_state(const std::string& label) const;
  // Runs a script in the page of the window with this label, outside the page's content security
  // policy (how channel messages reach the page); false when there is no such window. Main thread.
  bool run_in_page(const std::string& label, const std::string& script);

  const config::AppContext& context() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::platform
