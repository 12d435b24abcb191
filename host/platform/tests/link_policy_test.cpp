#include "host/platform/link_policy.h"

#include <gtest/gtest.h>

namespace host::platform {
namespace {

TEST(LinkPolicy, RoutesEachNavigation) {
  using R = NavigationRoute;
  struct Case {
    const char* what;
    Navigation navigation;
    R route;
  };
  const char* vendor = "https://zimbrel.example/help";
  // Going by the case names, the fields after the address are target _blank, a flag the clicks set
  // and window.open leaves out, the button, then Ctrl, Shift, Alt and Meta.
  const Case cases[] = {
      {"a route of the app", {"app://localhost/sale"}, R::Allow},
      {"a plain click on a foreign link", {vendor, false, true, 1}, R::Refuse},
      {"a script leaving the app", {"http://127.0.0.1:9/"}, R::Refuse},
      {"target _blank", {vendor, true, true, 1}, R::Opener},
      {"Ctrl-click", {vendor, false, true, 1, true}, R::Opener},
      {"Shift-click", {vendor, false, true, 1, false, true}, R::Opener},
      {"Ctrl-Alt-click", {vendor, false, true, 1, true, false, true}, R::Refuse},
      {"Ctrl-Meta-click", {vendor, false, true, 1, true, false, false, true}, R::Refuse},
      {"Alt-click on target _blank", {vendor, true, true, 1, false, false, true}, R::Refuse},
      {"Meta-click on target _blank", {vendor, true, true, 1, false, false, false, true}, R::Refuse},
      {"middle button on target _blank", {vendor, true, true, 2}, R::Refuse},
      {"Ctrl with the middle button", {vendor, false, true, 2, true}, R::Refuse},
      {"mailto with target _blank", {"mailto:info@zimbrel.example", true, true, 1}, R::Opener},
      {"TEL: in capitals, Shift-click", {"TEL:+98210000", false, true, 1, false, true}, R::Opener},
      {"file: with target _blank", {"file:///etc/passwd", true, true, 1}, R::Refuse},
      {"javascript: with Ctrl", {"javascript:alert(1)", false, true, 1, true}, R::Refuse},
      {"window.open", {vendor, true}, R::Opener},
      {"window.open of a data: page", {"data:text/html,x", true}, R::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(route_navigation(c.navigation), c.route) << c.what;
}

}  // namespace
}  // namespace host::platform
