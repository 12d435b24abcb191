#pragma once
// The print system as the printer commands see it. The CUPS backend implements it; tests use fakes.
// Every call may block while the print system answers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/printing/printer_info.h"
#include "host/common/result.h"

namespace host::printing {

class Spooler {
 public:
  virtual ~Spooler() = default;

  // The installed printers in the print system's order; empty when it cannot be asked.
  virtual std::vector<std::string> list_printers() = 0;

  // The default printer's name, or none.
  virtual std::optional<std::string> default_printer_name() = 0;

  // The driver's capabilities of the printer, or none when the printer cannot be opened.
  // A printer that reports no resolution gives dpi 0.
  virtual std::optional<DeviceCaps> device_caps(const std::string& name) = 0;

  // Spools the bytes as one raw job on the printer, unchanged.
  virtual Status spool_raw_job(const std::string& name, std::span<const std::uint8_t> data) = 0;
};

}  // namespace host::printing
