#include "host/main/run.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/commands/bridge_card_reader.h"
#include "host/commands/dispatcher.h"
#include "host/commands/plugins/command_router.h"
#include "host/commands/printing_html_printer.h"
#include "host/main/startup.h"
#include "host/platform/glib_main_thread.h"
#include "host/platform/origin.h"
#include "host/platform/plugins/process_restart.h"
#include "host/platform/print_windows.h"
#include "host/platform/shell.h"
#include "host/printing/cups_spooler.h"
#include "host/printing/html_print.h"
#include "host/printing/print_jobs.h"

namespace host::main {

void on_second_instance(platform::Shell& shell, const std::vector<std::string>&, const std::string&) {
  // Unminimize and focus; a missing window is no error.
  shell.present_window("main");
}

bool automation_requested() {
  const char* flag = std::getenv("SORMELIN_TEST_AUTOMATION");
  return flag && std::strcmp(flag, "1") == 0;
}

int run(const std::function<config::AppContext()>& build_context) {
  // A process started by a restart lets its predecessor end first, so that the single-instance
  // guard below never hands this launch over to the process that is going away.
  platform::wait_for_predecessor();

  // The one piece of shared state, handed to the command dispatcher. Everything the dispatcher
  // uses is declared before it, so it outlives the dispatcher and its worker threads.
  printing::PrintJobs print_jobs;
  platform::GlibMainThread main_thread;
  auto spooler = printing::make_cups_spooler();
  commands::BridgeCardReader card_reader;
  auto print_windows = platform::make_print_windows();
  printing::HtmlPrinting html_printing(main_thread, *print_windows, *spooler, print_jobs);
  commands::PrintingHtmlPrinter html_printer(html_printing);
  commands::Dispatcher dispatcher(commands::DispatcherServices{
      main_thread, *spooler, print_jobs, &html_printer, &card_reader, std::string(platform::kAppOrigin)});

  config::AppContext context = build_context_on_thread(build_context);

  // The shell's own commands, checked against the permission set; every other name goes on to
  // the host's commands.
  platform::HttpClient http;
  platform::SystemUrlOpener opener;
  const config::PermissionSet permissions = context.permissions;
  commands::PlatformCommands platform_commands(commands::PlatformServices{
      main_thread, http, opener, platform::query_window,
      {context.config.product_name, context.config.version, context.config.identifier},
      platform::restart_application});

  platform::ShellOptions options;
  options.target = std::make_shared<commands::CommandRouter>(
      permissions, std::string(platform::kAppOrigin), platform_commands, dispatcher);
  options.on_second_instance = on_second_instance;
  options.automation_allowed = automation_requested();
  options.mark_first_load = std::getenv("SORMELIN_BENCH_FIRST_LOAD") != nullptr;
  platform::Shell shell(std::move(context), std::move(options));
  try {
    if (shell.build() == platform::Shell::Start::HandedOver) return 0;
  } catch (const platform::Shell::BuildError& e) {
    fatal(std::string("error while running application: ") + e.what());
  }
  try {
    return shell.run();
  } catch (const platform::Shell::SetupError& e) {
    fatal(std::string("Failed to setup app: ") + e.what());
  }
}

}  // namespace host::main
