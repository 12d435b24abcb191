// Web views of the host's windows, registered by window label.
#include <map>

#include "host/platform/gtk/backend.h"
#include "host/platform/link_policy.h"
#include "host/platform/origin.h"
#include "host/platform/page_events.h"

namespace host::platform::gtk {

namespace {

std::map<std::string, WebKitWebView*>& views() {
  static std::map<std::string, WebKitWebView*> by_label;
  return by_label;
}

std::string label_of(WebKitWebView* view) {
  for (const auto& [label, v] : views()) {
    if (v == view) return label;
  }
  return {};
}

// A new-window link to an http, https, mailto or tel address goes to the URL opener as the
// page's own open_url call would, so the permission set and the opener's scope decide whether
// it opens.
void open_elsewhere(WebKitWebView* view, const char* uri) {
  const std::string label = label_of(view);
  const char* page = webkit_web_view_get_uri(view);
  if (label.empty() || !backend_settings().target) return;
  backend_settings().target->invoke(commands::Caller{label, origin_of(page ? page : "")},
                                    "plugin:opener|open_url", {{"url", uri}},
                                    [](commands::Outcome) {});
}

// Every window stays on the app's own origin: navigations elsewhere are refused and no window
// opens another; new-window links go to the URL opener.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const unsigned modifiers = webkit_navigation_action_get_modifiers(action);
  Navigation navigation;
  navigation.uri = uri ? uri : "";
  navigation.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  navigation.link_clicked =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  navigation.button = webkit_navigation_action_get_mouse_button(action);
  navigation.ctrl = modifiers & GDK_CONTROL_MASK;
  navigation.shift = modifiers & GDK_SHIFT_MASK;
  navigation.alt = modifiers & GDK_MOD1_MASK;
  navigation.meta = modifiers & (GDK_META_MASK | GDK_SUPER_MASK);
  switch (route_navigation(navigation)) {
    case NavigationRoute::Allow: return FALSE;
    case NavigationRoute::Opener: open_elsewhere(view, uri); break;
    case NavigationRoute::Refuse: break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

struct Registration {
  std::string label;
};

void forget_view(gpointer data, GObject* gone) {
  auto* reg = static_cast<Registration*>(data);
  auto it = views().find(reg->label);
  if (it != views().end() && G_OBJECT(it->second) == gone) views().erase(it);
  delete reg;
}

}  // namespace

WebKitWebView* create_app_web_view(const std::string& label) {
  const bool automation = backend_settings().automation_allowed && label == "main";
  // No back/forward page cache: a page kept there holds its IndexedDB transactions, and the next
  // page of the same origin (after a restart of the web UI, say) waits for the database forever.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-page-cache", FALSE, "enable-write-console-messages-to-stdout", automation ? TRUE : FALSE,
      nullptr);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(),
                                            "user-content-manager", manager, "settings", settings,
                                            "is-controlled-by-automation", automation, nullptr));
  attach_script_bridge(manager, view, label);
  g_object_unref(manager);
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);

  views()[label] = view;
  g_object_weak_ref(G_OBJECT(view), forget_view, new Registration{label});
  return view;
}

WebKitWebView* find_web_view(const std::string& label) {
  auto it = views().find(label);
  return it == views().end() ? nullptr : it->second;
}

}  // namespace host::platform::gtk

namespace host::platform {

bool evaluate_in_page(const std::string& window_label, const std::string& script) {
  WebKitWebView* view = gtk::find_web_view(window_label);
  if (!view) return false;
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace host::platform
