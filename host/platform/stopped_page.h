#pragma once
// The page the register's window shows in place of its own when the page's web process died twice
// in a short while: starting it again over and over would only flicker, and a blank window tells
// the cashier nothing. The page says what happened and links back to the page that stopped.

#include <string>
#include <string_view>

namespace host::platform {

// The address the page is shown under: the app's own origin, which the navigation rules allow, so
// its link back is followed like any link of the app.
inline constexpr const char* kStoppedPageUri = "app://localhost/stopped";

// The page's HTML. `stopped_uri` is the address of the page that stopped; one that is not on the
// app's own origin is replaced by the app's start page. No script runs on it.
std::string stopped_page_html(std::string_view stopped_uri);

}  // namespace host::platform
