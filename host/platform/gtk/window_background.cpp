/*
 * Keeps the main window's background in step with its page across starts. A page script reports
 * the body's computed background colour once the page has loaded and again whenever the data-theme
 * attribute changes. Opaque colours are kept in a file, and at the next start that colour paints
 * the GTK window and the web view before the page draws.
 */
#include "host/platform/gtk/window_background.h"

#include <glib/gstdio.h>

#include <fstream>

namespace host::platform::gtk {
namespace {

// Must match both messageHandlers.background in the page script and the detail in
// "script-message-received::background".
constexpr const char* kHandler = "background";

// Runs in the page; what it posts is only ever taken as a colour.
constexpr const char* kReportScript = R"js((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.background;
  if (!channel || !document.body) return;
  const report = () => channel.postMessage(getComputedStyle(document.body).backgroundColor);
  new MutationObserver(report).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  if (document.readyState === 'complete') report();
  else addEventListener('load', report, { once: true });
})();)js";

// The colour in GDK's plain form, or empty for what is not an opaque colour.
std::string normalised(const char* text) {
  GdkRGBA rgba;
  // A transparent body, such as "rgba(0, 0, 0, 0)", gives an empty result, so nothing is stored or
  // painted.
  if (!text || !gdk_rgba_parse(&rgba, text) || rgba.alpha < 1.0) return {};
  g_autofree gchar* plain = gdk_rgba_to_string(&rgba);
  return plain;
}

// Owned by the signal connection, whose destroy notify deletes it; last holds the colour most
// recently written.
struct Keeper {
  std::string file;
  std::string last;
};

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* keeper = static_cast<Keeper*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  g_autofree gchar* text = jsc_value_to_string(value);
  const std::string colour = normalised(text);
  // Repeated reports of the same colour, such as a theme toggled back, skip the file write.
  if (colour.empty() || colour == keeper->last) return;
  keeper->last = colour;
  // Written beside and renamed over, so a start never reads half a file.
  const std::string staged = keeper->file + ".new";
  // If the write fails the stream tests false and no rename happens, so the old file stays whole.
  if (std::ofstream(staged) << colour << '\n') g_rename(staged.c_str(), keeper->file.c_str());
}

}  // namespace

std::string remembered_background(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  // A missing or empty file leaves line empty, and normalised then returns empty.
  std::getline(in, line);
  return normalised(line.c_str());
}

void paint_window_background(GtkWidget* window, const std::string& colour) {
  if (colour.empty()) return;
  g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + colour + "; }";
  // If the rule does not parse, no provider is added and the theme's default background stays.
  if (!gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr)) return;
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void paint_view_background(WebKitWebView* view, const std::string& colour) {
  GdkRGBA rgba;
  if (!colour.empty() && gdk_rgba_parse(&rgba, colour.c_str())) webkit_web_view_set_background_color(view, &rgba);
}

void remember_page_background(WebKitWebView* view, const std::string& file) {
  if (file.empty()) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // last is seeded from the file, so a first report matching the remembered colour writes nothing.
  auto* keeper = new Keeper{file, remembered_background(file)};
  webkit_user_content_manager_register_script_message_handler(manager, kHandler);
  g_signal_connect_data(manager, "script-message-received::background", G_CALLBACK(on_report), keeper,
                        [](gpointer data, GClosure*) { delete static_cast<Keeper*>(data); }, GConnectFlags(0));
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(kReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
}

}  // namespace host::platform::gtk
