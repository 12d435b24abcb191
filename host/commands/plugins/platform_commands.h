#pragma once
// The shell's own commands ("plugin:" + plugin + "|" + command) that the web UI uses: the app's
// identity, window queries, the HTTP facility, the URL opener, the updater, process restart and
// releasing a resource. Every call reaching run() has passed the permission check; the address-taking
// commands check their address against the scopes the check found.

#include <functional>
#include <optional>
#include <string>

#include "host/commands/invoke_target.h"
#include "host/config/permission_set.h"
#include "host/platform/main_thread.h"
#include "host/platform/plugins/http_client.h"
#include "host/platform/plugins/url_opener.h"
#include "host/platform/plugins/window_state.h"
#include "host/updater/updater.h"

namespace host::commands {

// The state of the window with a label, or none.
using WindowQuery = std::function<std::optional<platform::WindowState>(const std::string& label)>;

struct AppIdentity {
  std::string name;
  std::string version;
  std::string identifier;
};

struct PlatformServices {
  platform::MainThread& main_thread;
  platform::HttpClient& http;
  platform::UrlOpener& opener;
  WindowQuery windows;
  AppIdentity identity;
  // Starts the program again and lets this process end; fails with the reason it could not.
  std::function<Status()> restart;
  // The updater; without one its commands are not found.
  updater::Updater* updater = nullptr;
  // Runs a script in the page of the window with this label (how channel messages reach it).
  std::function<void(const std::string& window_label, const std::string& script)> to_page = nullptr;
};

class PlatformCommands {
 public:
  explicit PlatformCommands(PlatformServices services) : services_(std::move(services)) {}

  // Runs one permitted plugin command; respond is called once, on the main thread.
  void run(const Caller& caller, const std::string& name, const nlohmann::json& args,
           const config::CommandScopes& scopes, Respond respond);

  // The requests a window's document made go with it.
  void document_gone(const std::string& window_label) { services_.http.cancel_owner(window_label); }

 private:
  void http(const Caller& caller, const std::string& command, const std::string& name,
            const nlohmann::json& args, const config::CommandScopes& scopes, const Respond& respond);
  void update(const Caller& caller, const std::string& command, const std::string& name,
              const nlohmann::json& args, const Respond& respond);
  Outcome window(const Caller& caller, const std::string& command, const std::string& name,
                 const nlohmann::json& args);
  Outcome open_url(const std::string& name, const nlohmann::json& args,
                   const config::CommandScopes& scopes);

  PlatformServices services_;
};

}  // namespace host::commands
