#pragma once
// The window `main` and its web view start in the colour the page last had (its theme's
// background), so a dark register does not open on a light, blank window before its first
// paint. The colour is kept in a file of the profile whenever the page's theme changes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace host::platform::gtk {

// The colour kept in file, as "rgb(r,g,b)"; empty when there is none or it is not a colour.
std::string remembered_background(const std::string& file);

// Paints the window's own background (shown until the web view has drawn) in colour.
void paint_window_background(GtkWidget* window, const std::string& colour);

// Paints what the web view shows before its page has drawn in colour.
void paint_view_background(WebKitWebView* view, const std::string& colour);

// Keeps the page's background colour in file: read when a page of the view has loaded and
// whenever its data-theme attribute changes.
void remember_page_background(WebKitWebView* view, const std::string& file);

}  // namespace host::platform::gtk
