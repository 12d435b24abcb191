#pragma once
// Which window may call which host command: a print window only print_ready; every other command
// only the window `main` while it shows the app's own origin.

#include <string_view>

#include "host/commands/invoke_target.h"

namespace host::commands {

inline constexpr std::string_view kMainWindow = "main";

bool window_may_call(const Caller& caller, std::string_view command, std::string_view app_origin);

// The refusal the page sees: "Command NAME not allowed by ACL".
std::string not_allowed_text(std::string_view command);

}  // namespace host::commands
