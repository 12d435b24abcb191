// Window queries for the shell's window commands: the GTK window that holds a labelled web view.
#include "host/platform/gtk/backend.h"

namespace host::platform::gtk {

// Returns nothing when the view's toplevel is not a GtkWindow. Sizes and positions are multiplied
// by the scale factor, so an 800 by 600 window at scale 2 reports 1600 by 1200.
std::optional<WindowState> query_window(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(top)) return std::nullopt;
  GtkWindow* window = GTK_WINDOW(top);
  GdkWindow* surface = gtk_widget_get_window(top);
  // Without a GdkWindow, the state reads as 0, so minimized and fullscreen are false.
  const GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState(0);
  const int scale = gtk_widget_get_scale_factor(top);

  WindowState s;
  const char* title = gtk_window_get_title(window);
  s.title = title ? title : "";
  s.maximized = gtk_window_is_maximized(window);
  s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  s.focused = gtk_window_is_active(window);
  s.visible = gtk_widget_get_visible(top);
  s.decorated = gtk_window_get_decorated(window);
  s.resizable = gtk_window_get_resizable(window);
  s.scale_factor = scale;
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  s.width = width * scale;
  s.height = height * scale;
  // Without a GdkWindow, x, y and the outer fields keep WindowState's defaults.
  if (surface) {
    int x = 0, y = 0;
    gdk_window_get_origin(surface, &x, &y);
    s.x = x * scale;
    s.y = y * scale;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    s.outer_x = frame.x * scale;
    s.outer_y = frame.y * scale;
    s.outer_width = frame.width * scale;
    s.outer_height = frame.height * scale;
  }
  return s;
}

}  // namespace host::platform::gtk
