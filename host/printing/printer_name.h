#pragma once
// Printer names as the commands use them: trimmed of Unicode white space; blank means the default.

#include <optional>
#include <string>
#include <string_view>

#include "host/common/result.h"
#include "host/printing/spooler.h"

namespace host::printing {

// The UTF-8 text without the Unicode white space (the White_Space property) at both ends.
std::string trim_unicode_space(std::string_view text);

// The trimmed name when one is given and not blank, else the default printer's name; fails with
// "no default printer" when there is none.
Result<std::string> resolve_printer_name(Spooler& spooler, const std::optional<std::string>& name);

}  // namespace host::printing
