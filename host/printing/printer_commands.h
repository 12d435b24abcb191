#pragma once
// The bodies of the printer commands list_printers, printer_info and print_raw.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/printing/printer_info.h"
#include "host/common/result.h"
#include "host/printing/spooler.h"

namespace host::printing {

std::vector<std::string> list_printers(Spooler& spooler);

// The body of printer_info, also used by the HTML printing to fit its page to the paper.
// Fails with "no default printer", "printer «NAME» not found" or "printer reported no resolution".
Result<PrinterInfo> query_printer_metrics(Spooler& spooler, const std::optional<std::string>& name);

// Resolves the name like query_printer_metrics and spools the bytes as one raw job.
Status print_raw(Spooler& spooler, const std::optional<std::string>& name,
                 std::span<const std::uint8_t> data);

}  // namespace host::printing
