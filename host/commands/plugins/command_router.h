#pragma once
// The one entry for the page's command calls: a name beginning "plugin:" is a shell command,
// checked against the permission set before it runs; any other name goes to the host's command
// dispatcher, which does its own caller checks.

#include <string>

#include "host/commands/invoke_target.h"
#include "host/commands/plugins/platform_commands.h"
#include "host/config/permission_set.h"

namespace host::commands {

class CommandRouter final : public InvokeTarget {
 public:
  // The two command sets must outlive the router.
  CommandRouter(config::PermissionSet permissions, std::string app_origin, PlatformCommands& platform,
                InvokeTarget& host_commands)
      : permissions_(std::move(permissions)), app_origin_(std::move(app_origin)), platform_(platform),
        host_commands_(host_commands) {}

  void invoke(const Caller& caller, const std::string& name, const nlohmann::json& args,
              Respond respond) override;
  void document_gone(const std::string& window_label) override;

 private:
  const config::PermissionSet permissions_;
  std::string app_origin_;
  PlatformCommands& platform_;
  InvokeTarget& host_commands_;
};

}  // namespace host::commands
