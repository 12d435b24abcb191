/*
 * Decides whether a caller may run a host command and builds the text a refused call gets back.
 */
#include "host/commands/window_access.h"

#include <string>

namespace host::commands {

// print_ready passes whatever the window label or origin; any other name needs both to match
// exactly, case included.
bool window_may_call(const Caller& caller, std::string_view command, std::string_view app_origin) {
  if (command == "print_ready") return true;
  return caller.window_label == kMainWindow && caller.origin == app_origin;
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace host::commands
