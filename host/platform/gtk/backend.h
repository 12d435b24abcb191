#pragma once
// Backend header of the GTK shell (includes WebKitGTK; only host/platform sources include it):
// the one web context of the process and the web views of the host's windows. Every view made
// here carries the script bridge under its window's label, refuses navigation away from the
// app's origin and has developer tools off.
//
// The shell owns the backend; the backend owns the context, the print windows and the
// registration of every view it made. Views reach it through their signal data only while it
// lives: it destroys their windows and disconnects what is left before it goes.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/invoke_target.h"
#include "host/config/web_asset_table.h"
#include "host/platform/data_dirs.h"
#include "host/platform/plugins/window_state.h"
#include "host/platform/print_windows.h"

namespace host::platform::gtk {

class GtkPrintWindows;

struct BackendSettings {
  config::WebAssetTable assets;
  std::string content_security_policy;
  DataDirs dirs;
  bool automation_allowed = false;
  // The view a WebDriver session drives (the window `main`, opened on demand).
  std::function<WebKitWebView*()> automation_view;
};

class Backend {
 public:
  // Once per process, after GTK is initialised.
  explicit Backend(BackendSettings settings);
  // Destroys every window made here, then lets go of the context.
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Where the pages' command calls go. Until set, and after close_windows(), they are refused.
  void set_target(std::unique_ptr<commands::InvokeTarget> target) { target_ = std::move(target); }
  commands::InvokeTarget* target() const { return target_.get(); }

  // A new web view for the window with this label (not yet in a window, nothing loaded).
  WebKitWebView* create_web_view(const std::string& label);
  // The live web view of the window with this label, or nullptr.
  WebKitWebView* find_web_view(const std::string& label) const;
  // The label of a view made here; empty for any other.
  std::string label_of(WebKitWebView* view) const;
  // The state of the window holding the labelled view, or none.
  std::optional<WindowState> window_state(const std::string& label) const;

  PrintWindows& print_windows();

  // Destroys every window made here (print windows included) and drops the command target: no
  // page is left to call, and nothing the target owns is reached from here any more.
  void close_windows();

  const BackendSettings& settings() const { return settings_; }
  WebKitWebContext* context() const { return context_; }

 private:
  struct View;
  static void forget_view(gpointer data, GObject* gone);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data);
  void document_gone(const std::string& label);

  BackendSettings settings_;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<commands::InvokeTarget> target_;
  std::map<std::string, std::unique_ptr<View>> views_;
  std::unique_ptr<GtkPrintWindows> print_windows_;
  // When the window `main` was last reloaded after its web process died (monotonic µs), or 0.
  gint64 main_reloaded_at_ = 0;
  // WebDriver sessions, each a weak pointer that GLib clears when the session goes.
  std::vector<std::unique_ptr<WebKitAutomationSession*>> sessions_;
};

// Pieces of the backend in their own files.
void register_app_scheme(WebKitWebContext* context, const config::WebAssetTable& assets,
                         const std::string& content_security_policy);
// The bridge calls backend.target(); its signal data is freed with the view's content manager.
void attach_script_bridge(Backend& backend, WebKitUserContentManager* manager, WebKitWebView* view,
                          const std::string& label);
// Disconnects the bridge of a view that outlives its backend.
void detach_script_bridge(WebKitUserContentManager* manager);
// Navigation rules of every view (link_policy); the URL opener goes through backend.target().
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer backend);
std::optional<WindowState> query_window(WebKitWebView* view);

}  // namespace host::platform::gtk
