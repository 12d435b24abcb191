#include "host/main/run.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/main/host_commands.h"
#include "host/main/startup.h"
#include "host/platform/plugins/process_restart.h"
#include "host/platform/session_bus.h"
#include "host/platform/shell.h"

namespace host::main {

void on_second_instance(platform::Shell& shell, const std::vector<std::string>&, const std::string&) {
  // Unminimize and focus; a missing window is no error.
  shell.present_window("main");
}

bool automation_requested() {
  const char* flag = std::getenv("SORMELIN_TEST_AUTOMATION");
  return flag && std::strcmp(flag, "1") == 0;
}

int run(const std::function<config::AppContext()>& build_context, const std::string& update_ca_file) {
  platform::use_session_bus_only_if_running();
  // A process started by a restart lets its predecessor end first, so that the single-instance
  // guard below never hands this launch over to the process that is going away.
  platform::wait_for_predecessor();

  config::AppContext context = build_context_on_thread(build_context);

  platform::ShellOptions options;
  options.on_second_instance = on_second_instance;
  options.automation_allowed = automation_requested();
  options.mark_first_load = std::getenv("SORMELIN_BENCH_FIRST_LOAD") != nullptr;
  // The shell outlives everything made below: it owns the commands and holds the single
  // instance until their last work has ended.
  platform::Shell shell(std::move(context), std::move(options));
  try {
    switch (shell.build()) {
      case platform::Shell::Start::Primary: break;
      case platform::Shell::Start::HandedOver: return 0;
      case platform::Shell::Start::Busy: finishing_elsewhere(shell.busy_reason());
    }
  } catch (const platform::Shell::BuildError& e) {
    fatal(std::string("error while running application: ") + e.what());
  }
  auto commands = std::make_unique<HostCommands>(shell, shell.context(), update_ca_file);
  HostCommands& work = *commands;
  shell.set_target(std::move(commands));
  int status = 0;
  try {
    status = shell.run();
  } catch (const platform::Shell::SetupError& e) {
    fatal(std::string("Failed to setup app: ") + e.what());
  }
  shell.finish([&work] { return work.busy(); });
  return status;
}

}  // namespace host::main
