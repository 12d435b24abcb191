#pragma once
// Backend header of the GTK shell (includes WebKitGTK; only host/platform sources and other
// backend code include it): the one web context of the process and the web views of the host's
// windows. Every view made here carries the script bridge under its window's label, refuses
// navigation away from the app's origin and has developer tools off.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "host/commands/invoke_target.h"
#include "host/config/web_asset_table.h"
#include "host/platform/data_dirs.h"

namespace host::platform::gtk {

struct BackendSettings {
  config::WebAssetTable assets;
  std::string content_security_policy;
  std::shared_ptr<commands::InvokeTarget> target;
  DataDirs dirs;
  bool automation_allowed = false;
  // The view a WebDriver session drives (the window `main`, opened on demand).
  std::function<WebKitWebView*()> automation_view;
};

// Creates the web context; once per process, after GTK is initialised.
void init_backend(BackendSettings settings);
WebKitWebContext* web_context();
const BackendSettings& backend_settings();

// A new web view for the window with this label (not yet in a window, nothing loaded).
WebKitWebView* create_app_web_view(const std::string& label);

// The live web view of the window with this label, or nullptr.
WebKitWebView* find_web_view(const std::string& label);

// The app:// scheme handler (asset_scheme.cpp) and the bridge (script_bridge.cpp).
void handle_app_request(WebKitURISchemeRequest* request, gpointer);
void attach_script_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                          const std::string& label);

}  // namespace host::platform::gtk
