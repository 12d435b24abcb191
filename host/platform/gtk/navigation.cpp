// Navigation rules of the host's web views: every window stays on the app's own origin,
// navigations elsewhere are refused and no window opens another; new-window links go to the URL
// opener as the page's own open_url call would, so the permission set and the opener's scope
// decide whether they open.
#include "host/platform/gtk/backend.h"
#include "host/platform/link_policy.h"
#include "host/platform/origin.h"

namespace host::platform::gtk {
namespace {

void open_elsewhere(Backend& backend, WebKitWebView* view, const char* uri) {
  commands::InvokeTarget* target = backend.target();
  const std::string label = backend.label_of(view);
  if (!target || label.empty()) return;
  const char* page = webkit_web_view_get_uri(view);
  target->invoke(commands::Caller{label, origin_of(page ? page : "")}, "plugin:opener|open_url",
                 {{"url", uri}}, [](commands::Outcome) {});
}

}  // namespace

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer backend) {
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
    case NavigationRoute::Opener: open_elsewhere(*static_cast<Backend*>(backend), view, uri); break;
    case NavigationRoute::Refuse: break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace host::platform::gtk
