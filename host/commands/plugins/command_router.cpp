/*
 * Routes each page call by name. A plugin call is checked against the permission set, using a call
 * site built from the caller's window label and whether its origin equals the app origin. If
 * admitted, it runs on PlatformCommands with the scopes the check found. Any other name goes
 * unchanged to the host commands.
 */
#include "host/commands/plugins/command_router.h"

namespace host::commands {

void CommandRouter::invoke(const Caller& caller, const std::string& name,
                           const nlohmann::json& args, Respond respond) {
  // rfind from position 0 can only match at the start, so this tests for the prefix.
  if (name.rfind("plugin:", 0) != 0) {
    host_commands_.invoke(caller, name, args, std::move(respond));
    return;
  }
  // Each window has one web view, labelled as the window.
  const config::CallSite site{caller.window_label, caller.window_label,
                              caller.origin == app_origin_};
  config::Admission admission = config::check_command(permissions_, name, site);
  if (!admission.allowed) {
    respond(fail(config::not_allowed_by_acl(name)));
    return;
  }
  platform_.run(caller, name, args, admission.scopes, std::move(respond));
}

void CommandRouter::document_gone(const std::string& window_label) {
  // Both command sets hear of it. Here platform_ cancels the HTTP requests owned by that window
  // label.
  platform_.document_gone(window_label);
  host_commands_.document_gone(window_label);
}

}  // namespace host::commands
