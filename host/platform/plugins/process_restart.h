#pragma once
// Restarting the program. The running process starts its successor and then quits; the
// successor waits until its predecessor has gone before it takes the single-instance guard, so
// it never hands itself over to the process that is ending.

#include <chrono>
#include <functional>
#include <string>

#include "host/common/result.h"

namespace host::platform {

// Environment variable that names the predecessor's process id to the successor.
inline constexpr const char* kRestartAfterVariable = "SORMELIN_RESTART_AFTER";

// Starts the program again from the file resolved at start-up (platform::program_file:
// after an update replaced the file, the new one), with the same arguments and environment plus
// the predecessor's id.
// Fails with the reason the successor could not be started. The caller quits next.
Status spawn_successor();

// Starts the successor, then calls quit a moment later, once the caller's answer has reached the
// page. Main thread.
Status restart_application(std::function<void()> quit);

// How long a successor waits at most: its predecessor may first have to finish a card payment,
// whose bridge run is bounded by its deadline of at most 630 seconds.
inline constexpr std::chrono::milliseconds kPredecessorLimit = std::chrono::minutes(11);

// In a process started by spawn_successor: waits until the predecessor has ended (at most
// `limit`) and removes the variable from the environment. Elsewhere returns at once. Call before
// the single-instance guard.
void wait_for_predecessor(std::chrono::milliseconds limit = kPredecessorLimit);

}  // namespace host::platform
