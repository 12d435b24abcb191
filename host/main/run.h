#pragma once
// The host's entry: registers the single-instance guard and the shared state, builds the
// AppContext, builds the shell and hands the main thread to its event loop.

#include <functional>
#include <vector>
#include <string>

#include "host/config/app_context.h"

namespace host::platform {
class Shell;
}

namespace host::main {

// Brings the window `main` forward when the program is launched again; the later launch's
// arguments and working directory are not used.
void on_second_instance(platform::Shell& shell, const std::vector<std::string>& args,
                        const std::string& cwd);

// Whether this run may be driven by WebDriver: only when the test harness says so.
bool automation_requested();

// Runs the host and returns the process exit status. build_context is the context build (a seam
// for tests); fatal start-up failures end the process with exit code 101. update_ca_file names
// the CA certificates the updater trusts in place of the system's: only a test build passes one.
int run(const std::function<config::AppContext()>& build_context, const std::string& update_ca_file = {});

}  // namespace host::main
