#include "host/main/host_commands.h"

#include "host/card_reader/card_reader.h"
#include "host/platform/executable_path.h"
#include "host/platform/origin.h"
#include "host/platform/plugins/process_restart.h"
#include "host/platform/suspend_clocks.h"
#include "host/printing/cups_spooler.h"

namespace host::main {
namespace {

platform::HttpClient::Options http_options(platform::ResourceIds& ids) {
  platform::HttpClient::Options o;
  o.ids = &ids;
  return o;
}

updater::Updater::Options updater_options(const config::AppConfiguration& config, const std::string& ca_file) {
  updater::Updater::Options o;
  o.endpoint = config.updater.endpoints.empty() ? std::string{} : config.updater.endpoints.front();
  o.pubkey = config.updater.pubkey;
  o.current_version = config.version;
  o.target = platform::program_file();
  o.ca_file = ca_file;
  return o;
}

}  // namespace

HostCommands::HostCommands(platform::Shell& shell, const config::AppContext& context,
                           const std::string& update_ca_file)
    : spooler_(printing::make_cups_spooler()),
      html_printing_(main_thread_, shell.print_windows(), *spooler_, print_jobs_),
      html_printer_(html_printing_),
      http_(http_options(resource_ids_)),
      updater_(updater_options(context.config, update_ca_file), resource_ids_),
      platform_commands_(commands::PlatformServices{
          main_thread_, http_, opener_,
          [&shell](const std::string& label) { return shell.window_state(label); },
          {context.config.product_name, context.config.version, context.config.identifier},
          [&shell] { return platform::restart_application([&shell] { shell.quit(); }); }, &updater_,
          [&shell](const std::string& window, const std::string& script) { shell.run_in_page(window, script); }}),
      dispatcher_(commands::DispatcherServices{main_thread_, *spooler_, print_jobs_, &html_printer_, &card_reader_,
                                               std::string(platform::kAppOrigin), &platform::system_suspend_clocks()}),
      router_(context.permissions, std::string(platform::kAppOrigin), platform_commands_, dispatcher_) {}

std::optional<std::string> HostCommands::busy() const {
  // A card sale may have reached the terminal: the process waits for its answer (bounded by the
  // bridge's deadline) so that no second host can charge the same terminal meanwhile.
  if (card_reader::card_reader_busy())
    return "the register is finishing a card payment; start it again once the payment has ended";
  if (!dispatcher_.idle()) return "the register is finishing a print or a card-reader check; start it again in a moment";
  return std::nullopt;
}

}  // namespace host::main
