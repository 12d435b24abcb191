#pragma once
// What a printer's driver says about its paper, and the arithmetic that turns device pixels into
// millimetres the way the web UI expects them.

#include <string>

#include <nlohmann/json.hpp>

#include "host/common/result.h"

namespace host::printing {

// A driver's device capabilities, in device pixels: the horizontal resolution, the width of the
// paper, the width of the printable area and the unprintable margin on the left.
struct DeviceCaps {
  int dpi = 0;
  int physical_width = 0;
  int printable_width = 0;
  int physical_offset_x = 0;
};

struct PrinterInfo {
  std::string name;
  double paper_width_mm = 0;
  double printable_width_mm = 0;
  double offset_left_mm = 0;
  int dpi = 0;
};

// The web UI reads the members in this order: name, paperWidthMm, printableWidthMm, offsetLeftMm, dpi.
nlohmann::ordered_json to_json(const PrinterInfo& info);

// round(pixels / dpi * 25.4 * 10) / 10, in that order, halves away from zero.
double pixels_to_mm(int pixels, int dpi);

// The metrics of the printer `name` from its capabilities; fails with "printer reported no
// resolution" when the dpi is 0 or less. The paper width is the larger of paper and printable width.
Result<PrinterInfo> printer_info_from_caps(const std::string& name, const DeviceCaps& caps);

// Capabilities of a driver that describes its paper in hundredths of a millimetre (as IPP does):
// each length becomes the nearest whole number of pixels at dpi.
DeviceCaps caps_from_media(int dpi, int width_hmm, int left_margin_hmm, int right_margin_hmm);

}  // namespace host::printing
