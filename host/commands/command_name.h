#pragma once
// The host command names. Anything else is not a host command.

#include <optional>
#include <string_view>

namespace host::commands {

enum class Command {
  PrintRaw,
  PrintHtml,
  PrintReady,
  PrinterInfo,
  ListPrinters,
  CardReaderSale,
  CardReaderProbe,
  CardReaderSaleState,
  SleptSinceBoot,
};

// The command with exactly this name (bytes, case included), or none.
std::optional<Command> match_command(std::string_view name);

}  // namespace host::commands
