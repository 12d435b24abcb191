/*
 * Decides where a page's navigation goes. A new-window request goes to the opener for an http,
 * https, mailto or tel address, and only after a plain primary click when it comes from a link;
 * the app's own origin stays; other addresses go to the opener only on a plain primary click with
 * Ctrl or Shift.
 */
#include "host/platform/link_policy.h"

#include <cctype>
#include <string>

#include "host/platform/origin.h"

namespace host::platform {
namespace {

bool opener_scheme(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(uri.substr(0, colon));
  // Lowered, so "HTTPS:" counts.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

NavigationRoute route_navigation(const Navigation& n) {
  const bool plain_primary_click = n.link_clicked && n.button == 1 && !n.alt && !n.meta;
  if (n.new_window) {
    if (n.link_clicked && !plain_primary_click) return NavigationRoute::Refuse;
    return opener_scheme(n.uri) ? NavigationRoute::Opener : NavigationRoute::Refuse;
  }
  if (is_app_origin(n.uri)) return NavigationRoute::Allow;
  if (plain_primary_click && (n.ctrl || n.shift) && opener_scheme(n.uri)) return NavigationRoute::Opener;
  return NavigationRoute::Refuse;
}

}  // namespace host::platform
