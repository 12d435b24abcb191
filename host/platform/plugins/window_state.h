#pragma once
// What the window queries report of one of the host's windows.

#include <optional>
#include <string>

namespace host::platform {

// Positions and sizes in physical pixels.
struct WindowState {
  std::string title;
  bool maximized = false, minimized = false, fullscreen = false, focused = false;
  bool visible = false, decorated = true, resizable = true;
  int x = 0, y = 0, width = 0, height = 0;                          // the content area
  int outer_x = 0, outer_y = 0, outer_width = 0, outer_height = 0;  // with the frame
  double scale_factor = 1.0;
};

}  // namespace host::platform
