// The one web context: a persistent data folder (IndexedDB and local storage survive restarts),
// the app:// scheme registered secure and CORS-enabled, WebDriver automation only when the test
// run asked for it; and the views of the host's windows, registered by window label.
#include "host/platform/gtk/backend.h"

#include "host/platform/gtk/print_windows.h"
#include "host/commands/window_access.h"
#include "host/platform/stopped_page.h"

#include <vector>

namespace host::platform::gtk {

// What the backend keeps of one view it made. The weak reference tells it when the view is
// finalised; what is still connected at the backend's end is disconnected there.
struct Backend::View {
  Backend* backend = nullptr;
  std::string label;
  WebKitWebView* view = nullptr;
};

Backend::Backend(BackendSettings settings) : settings_(std::move(settings)) {
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", settings_.dirs.web_data.c_str(), "base-cache-directory",
      settings_.dirs.web_cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);

  register_app_scheme(context_, settings_.assets, settings_.content_security_policy);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  webkit_web_context_set_automation_allowed(context_, settings_.automation_allowed);
  if (settings_.automation_allowed)
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  print_windows_ = std::make_unique<GtkPrintWindows>(*this);
}

Backend::~Backend() {
  close_windows();
  print_windows_.reset();
  // Views someone else still holds must not reach this backend any more.
  for (auto& [label, v] : views_) {
    g_object_weak_unref(G_OBJECT(v->view), forget_view, v.get());
    g_signal_handlers_disconnect_by_data(v->view, this);
    detach_script_bridge(webkit_web_view_get_user_content_manager(v->view));
  }
  views_.clear();
  for (auto& session : sessions_) {
    if (!*session) continue;
    g_signal_handlers_disconnect_by_data(*session, this);
    g_object_remove_weak_pointer(G_OBJECT(*session), reinterpret_cast<gpointer*>(session.get()));
  }
  g_signal_handlers_disconnect_by_data(context_, this);
  g_object_unref(context_);
}

void Backend::close_windows() {
  target_.reset();
  print_windows_->destroy_all();
  std::vector<GtkWidget*> tops;
  for (const auto& [label, v] : views_) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v->view));
    if (GTK_IS_WINDOW(top)) tops.push_back(top);
  }
  for (GtkWidget* top : tops) gtk_widget_destroy(top);
}

WebKitWebView* Backend::create_web_view(const std::string& label) {
  const bool automation = settings_.automation_allowed && label == commands::kMainWindow;
  // No back/forward page cache: a page kept there holds its IndexedDB transactions, and the next
  // page of the same origin (after a restart of the web UI, say) waits for the database forever.
  g_autoptr(WebKitSettings) settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-page-cache", FALSE, "enable-write-console-messages-to-stdout", automation ? TRUE : FALSE,
      nullptr);
  g_autoptr(WebKitUserContentManager) manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "user-content-manager", manager, "settings", settings,
                                            "is-controlled-by-automation", automation, nullptr));
  attach_script_bridge(*this, manager, view, label);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_gone), this);

  auto entry = std::make_unique<View>(View{this, label, view});
  g_object_weak_ref(G_OBJECT(view), forget_view, entry.get());
  if (auto old = views_.find(label); old != views_.end())
    g_object_weak_unref(G_OBJECT(old->second->view), forget_view, old->second.get());
  views_[label] = std::move(entry);
  return view;
}

PrintWindows& Backend::print_windows() { return *print_windows_; }

WebKitWebView* Backend::find_web_view(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second->view;
}

std::string Backend::label_of(WebKitWebView* view) const {
  for (const auto& [label, v] : views_) {
    if (v->view == view) return label;
  }
  return {};
}

std::optional<WindowState> Backend::window_state(const std::string& label) const {
  WebKitWebView* view = find_web_view(label);
  return view ? query_window(view) : std::nullopt;
}

void Backend::forget_view(gpointer data, GObject*) {
  auto* v = static_cast<View*>(data);
  Backend* backend = v->backend;
  const std::string label = v->label;
  backend->views_.erase(label);  // frees v
  backend->document_gone(label);
}

// A document that goes (a reload, a restart of the web UI, a new page, a crashed web process,
// the view itself) takes its pending work with it; the answers still owed to it are dropped. A
// card sale is the one exception that matters: the terminal may take the customer's money after
// the page went, so the card reader keeps the sale's answer for the next page to read.
void Backend::document_gone(const std::string& label) {
  if (target_) target_->document_gone(label);
}

void Backend::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* backend = static_cast<Backend*>(data);
  if (const std::string label = backend->label_of(view); !label.empty()) backend->document_gone(label);
}

// The register's own window starts its page again after its web process died, as a reload does:
// the page that starts finds what the host kept for it (a card sale the host still runs, or its
// answer). A print window's job failed with its page and is not printed twice. A window that dies
// again within a short while is not reloaded over and over: it shows a page that says so, with a
// link back to the page that stopped.
void Backend::on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  on_load_changed(view, WEBKIT_LOAD_COMMITTED, data);
  auto* backend = static_cast<Backend*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || backend->label_of(view) != commands::kMainWindow) return;
  constexpr gint64 kReloadAgainAfterUs = 30 * G_USEC_PER_SEC;
  const gint64 now = g_get_monotonic_time();
  if (backend->main_reloaded_at_ != 0 && now - backend->main_reloaded_at_ < kReloadAgainAfterUs) {
    const char* stopped = webkit_web_view_get_uri(view);
    webkit_web_view_load_html(view, stopped_page_html(stopped ? stopped : "").c_str(), kStoppedPageUri);
    return;
  }
  backend->main_reloaded_at_ = now;
  webkit_web_view_reload(view);
}

void Backend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), backend);
  backend->sessions_.push_back(std::make_unique<WebKitAutomationSession*>(session));
  g_object_add_weak_pointer(G_OBJECT(session), reinterpret_cast<gpointer*>(backend->sessions_.back().get()));
}

WebKitWebView* Backend::on_automation_view(WebKitAutomationSession*, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  return backend->settings_.automation_view ? backend->settings_.automation_view() : nullptr;
}

}  // namespace host::platform::gtk
