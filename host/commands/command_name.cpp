/*
 * Maps a command name to its Command by scanning a fixed table of name and value pairs, returning
 * nullopt for any name not in it.
 */
#include "host/commands/command_name.h"

namespace host::commands {

std::optional<Command> match_command(std::string_view name) {
  struct Entry {
    std::string_view name;
    Command command;
  };
  static constexpr Entry commands[] = {
      {"print_raw", Command::PrintRaw},
      {"print_html", Command::PrintHtml},
      {"print_ready", Command::PrintReady},
      {"printer_info", Command::PrinterInfo},
      {"list_printers", Command::ListPrinters},
      {"card_reader_sale", Command::CardReaderSale},
      {"card_reader_probe", Command::CardReaderProbe},
      {"card_reader_sale_state", Command::CardReaderSaleState},
      {"slept_since_boot", Command::SleptSinceBoot},
  };
  // The comparison is byte for byte: "Print_raw" or "print_raw " matches nothing and gives
  // nullopt.
  for (const Entry& entry : commands) {
    if (entry.name == name) return entry.command;
  }
  return std::nullopt;
}

}  // namespace host::commands
