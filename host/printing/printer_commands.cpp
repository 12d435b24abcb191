/*
 * Bodies of the printer commands on top of a Spooler. Metrics and raw printing both resolve the
 * asked name first, trimming it and falling back to the default printer, and they hand back that
 * failure text unchanged.
 */
#include "host/printing/printer_commands.h"

#include "host/printing/printer_name.h"

namespace host::printing {

std::vector<std::string> list_printers(Spooler& spooler) { return spooler.list_printers(); }

Result<PrinterInfo> query_printer_metrics(Spooler& spooler, const std::optional<std::string>& name) {
  auto resolved = resolve_printer_name(spooler, name);
  if (!resolved.ok()) return fail(resolved.error());
  auto caps = spooler.device_caps(resolved.value());
  // No caps means the printer could not be opened. A dpi of 0 gets past this check and fails
  // later, in printer_info_from_caps.
  if (!caps) return fail("printer «" + resolved.value() + "» not found");
  return printer_info_from_caps(resolved.value(), *caps);
}

Status print_raw(Spooler& spooler, const std::optional<std::string>& name,
                 std::span<const std::uint8_t> data) {
  auto resolved = resolve_printer_name(spooler, name);
  if (!resolved.ok()) return fail(resolved.error());
  return spooler.spool_raw_job(resolved.value(), data);
}

}  // namespace host::printing
