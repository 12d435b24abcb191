/*
 * Turns a driver's device-pixel widths into the millimetre metrics the web UI reads, rounded to a
 * tenth, and serialises them in a fixed key order. caps_from_media first turns
 * hundredth-millimetre media sizes into such pixels, so both kinds of driver go through the same
 * arithmetic.
 */
#include "host/printing/printer_info.h"

#include <algorithm>
#include <cmath>

namespace host::printing {

nlohmann::ordered_json to_json(const PrinterInfo& info) {
  nlohmann::ordered_json j;
  j["name"] = info.name;
  j["paperWidthMm"] = info.paper_width_mm;
  j["printableWidthMm"] = info.printable_width_mm;
  j["offsetLeftMm"] = info.offset_left_mm;
  j["dpi"] = info.dpi;
  return j;
}

double pixels_to_mm(int pixels, int dpi) {
  // std::round rounds halves away from zero.
  return std::round(static_cast<double>(pixels) / dpi * 25.4 * 10.0) / 10.0;
}

Result<PrinterInfo> printer_info_from_caps(const std::string& name, const DeviceCaps& caps) {
  // Guards the division by dpi in pixels_to_mm.
  if (caps.dpi <= 0) return fail("printer reported no resolution");
  PrinterInfo info;
  info.name = name;
  // For 640 px at 203 dpi: 640 / 203 × 25.4 = 80.08 mm, × 10 = 800.8, which rounds to 801 and
  // gives 80.1.
  info.paper_width_mm = pixels_to_mm(std::max(caps.physical_width, caps.printable_width), caps.dpi);
  info.printable_width_mm = pixels_to_mm(caps.printable_width, caps.dpi);
  info.offset_left_mm = pixels_to_mm(caps.physical_offset_x, caps.dpi);
  info.dpi = caps.dpi;
  return info;
}

DeviceCaps caps_from_media(int dpi, int width_hmm, int left_margin_hmm, int right_margin_hmm) {
  auto px = [dpi](int hmm) {
    // For 8000 hundredths at 203 dpi: 8000 / 2540 × 203 = 639.37, which rounds to 639 px.
    return static_cast<int>(std::lround(static_cast<double>(hmm) / 2540.0 * dpi));
  };
  DeviceCaps caps;
  caps.dpi = dpi;
  caps.physical_width = px(width_hmm);
  // Margins that add up to more than the paper give a printable width of 0, not a negative one.
  caps.printable_width = px(std::max(0, width_hmm - left_margin_hmm - right_margin_hmm));
  caps.physical_offset_x = px(left_margin_hmm);
  return caps;
}

}  // namespace host::printing
