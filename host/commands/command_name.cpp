#include "host/commands/command_name.h"

namespace host::commands {

std::optional<Command> match_command(std::string_view name) {
  // Each name has its own length, so the length picks the one candidate.
  struct Candidate {
    std::string_view name;
    Command command;
  };
  static constexpr Candidate by_length[] = {
      {"print_raw", Command::PrintRaw},           {"print_html", Command::PrintHtml},
      {"print_ready", Command::PrintReady},       {"printer_info", Command::PrinterInfo},
      {"list_printers", Command::ListPrinters},   {"", Command::ListPrinters},
      {"", Command::ListPrinters},                {"card_reader_sale", Command::CardReaderSale},
      {"card_reader_probe", Command::CardReaderProbe}};
  if (name.size() < 9 || name.size() > 17) return std::nullopt;
  const Candidate& c = by_length[name.size() - 9];
  if (c.name.empty() || c.name != name) return std::nullopt;
  return c.command;
}

}  // namespace host::commands
