#pragma once
// The desktop shell on GTK 3 + WebKitGTK 4.1: one application per user session, the window `main`
// with its web view on the embedded start page, the app:// scheme serving the WebAssetTable, and
// the script-to-host bridge. No GTK or WebKit type appears here.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/commands/invoke_target.h"
#include "host/config/app_context.h"

namespace host::platform {

class Shell;

// Called in the running instance, on the event-loop thread, once for each later launch.
using SecondInstanceHandler =
    std::function<void(Shell& shell, const std::vector<std::string>& args, const std::string& cwd)>;

struct ShellOptions {
  std::shared_ptr<commands::InvokeTarget> target;
  SecondInstanceHandler on_second_instance;
  // WebDriver may drive the web views. Only test runs turn this on.
  bool automation_allowed = false;
  // Writes "first-load" on standard output when the start page has first loaded; for the
  // start-up benchmark only.
  bool mark_first_load = false;
};

class Shell {
 public:
  enum class Start { Primary, HandedOver };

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

  // Runs the event loop; the window `main` opens as it starts. Returns the exit status.
  int run();

  // Unminimizes and focuses the window with this label; false when there is none.
  bool present_window(const std::string& label);

  const config::AppContext& context() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::platform
