#pragma once
// The pieces of start-up that can end the process: the fatal exit, and building the AppContext on
// a thread of its own with an 8 MiB stack while the main thread waits.

#include <functional>
#include <string_view>

#include "host/config/app_context.h"

namespace host::main {

inline constexpr int kFatalExitCode = 101;
// A launch while the running instance finishes its last work (EX_TEMPFAIL: try again later).
inline constexpr int kBusyExitCode = 75;
inline constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;

// Writes message as exactly one line to standard error and ends the process with exit code 101.
[[noreturn]] void fatal(std::string_view message);

// Says in one line on standard error what the running instance is finishing and ends the process
// with exit code 75.
[[noreturn]] void finishing_elsewhere(std::string_view reason);

// Runs build on a new thread with an 8 MiB stack and returns its result. A thread that cannot be
// started, or a build that throws, is fatal.
config::AppContext build_context_on_thread(const std::function<config::AppContext()>& build);

}  // namespace host::main
