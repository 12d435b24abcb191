#pragma once
// What the window does with a navigation its page starts: stay on the app's own origin, hand a
// link that would open a new window to the URL opener, or refuse it. Kept apart from WebKit so
// the rules can be checked on their own.

#include <string_view>

namespace host::platform {

struct Navigation {
  std::string_view uri;
  bool new_window = false;    // target "_blank", window.open, a form aimed at a new window
  bool link_clicked = false;  // started by a click on a link
  unsigned button = 0;        // 1 is the primary button
  bool ctrl = false, shift = false, alt = false, meta = false;
};

enum class NavigationRoute { Allow, Opener, Refuse };

// A link click with the primary button and without Alt or Meta goes to the opener when it asks
// for a new window (target "_blank", or Ctrl or Shift held) and its scheme is http, https,
// mailto or tel; other new-window requests to such an address go there too. Every other
// navigation away from the app's origin is refused.
[[nodiscard]] NavigationRoute route_navigation(const Navigation& navigation);

}  // namespace host::platform
