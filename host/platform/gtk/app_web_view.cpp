// Web views of the host's windows, registered by window label.
#include <map>

#include "host/platform/gtk/backend.h"
#include "host/platform/origin.h"
#include "host/platform/page_events.h"

namespace host::platform::gtk {

namespace {

std::map<std::string, WebKitWebView*>& views() {
  static std::map<std::string, WebKitWebView*> by_label;
  return by_label;
}

// Every window stays on the app's own origin: navigations elsewhere and new-window requests are
// refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !is_app_origin(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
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
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-write-console-messages-to-stdout", automation ? TRUE : FALSE, nullptr);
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
