#pragma once
// Everything that answers the pages' command calls, owned by the shell (Shell::set_target): the
// shared print state, the platform services, the shell's own plugin commands and the host's
// command dispatcher, behind the router that checks each plugin call against the permission set.
// Members are made in the order they are declared and go in reverse: the router and the
// dispatcher (whose workers use everything above them) go first.

#include <memory>
#include <optional>
#include <string>

#include "host/commands/bridge_card_reader.h"
#include "host/commands/dispatcher.h"
#include "host/commands/plugins/command_router.h"
#include "host/commands/plugins/platform_commands.h"
#include "host/commands/printing_html_printer.h"
#include "host/config/app_context.h"
#include "host/platform/glib_main_thread.h"
#include "host/platform/plugins/http_client.h"
#include "host/platform/plugins/resource_ids.h"
#include "host/platform/plugins/url_opener.h"
#include "host/platform/shell.h"
#include "host/printing/html_print.h"
#include "host/printing/print_jobs.h"
#include "host/printing/spooler.h"
#include "host/updater/updater.h"

namespace host::main {

class HostCommands final : public commands::InvokeTarget {
 public:
  // shell must outlive this object (it owns it). update_ca_file: the CA certificates the updater
  // trusts in place of the system's (a test build's only).
  HostCommands(platform::Shell& shell, const config::AppContext& context, const std::string& update_ca_file = {});

  void invoke(const commands::Caller& caller, const std::string& name, const nlohmann::json& args,
              commands::Respond respond) override {
    router_.invoke(caller, name, args, std::move(respond));
  }
  void document_gone(const std::string& window_label) override { router_.document_gone(window_label); }

  // What the process must finish before it may end, in one line for a later launch, or none.
  std::optional<std::string> busy() const;

 private:
  printing::PrintJobs print_jobs_;
  platform::GlibMainThread main_thread_;
  std::unique_ptr<printing::Spooler> spooler_;
  commands::BridgeCardReader card_reader_;
  printing::HtmlPrinting html_printing_;
  commands::PrintingHtmlPrinter html_printer_;
  // Requests and pending updates are held by the page under one numbering.
  platform::ResourceIds resource_ids_;
  platform::HttpClient http_;
  updater::Updater updater_;
  platform::SystemUrlOpener opener_;
  commands::PlatformCommands platform_commands_;
  commands::Dispatcher dispatcher_;
  commands::CommandRouter router_;
};

}  // namespace host::main
