// The one web context: a persistent data folder (IndexedDB and local storage survive restarts),
// the app:// scheme registered secure and CORS-enabled, and WebDriver automation only when the
// test run asked for it.
#include "host/platform/gtk/backend.h"

namespace host::platform::gtk {

namespace {

BackendSettings g_settings;
WebKitWebContext* g_context = nullptr;

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) {
  return g_settings.automation_view ? g_settings.automation_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

}  // namespace

void init_backend(BackendSettings settings) {
  if (g_context) return;
  g_settings = std::move(settings);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", g_settings.dirs.web_data.c_str(), "base-cache-directory",
      g_settings.dirs.web_cache.c_str(), nullptr);
  g_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(g_context, "app", handle_app_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(g_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  webkit_web_context_set_automation_allowed(g_context, g_settings.automation_allowed);
  if (g_settings.automation_allowed)
    g_signal_connect(g_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

WebKitWebContext* web_context() { return g_context; }

const BackendSettings& backend_settings() { return g_settings; }

}  // namespace host::platform::gtk
