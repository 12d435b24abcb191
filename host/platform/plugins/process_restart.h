#pragma once
// Restarting the program. The running process starts its successor and then quits; the
// successor waits until its predecessor has gone before it takes the single-instance guard, so
// it never hands itself over to the process that is ending.

#include <chrono>
#include <string>

namespace host::platform {

// Environment variable that names the predecessor's process id to the successor.
inline constexpr const char* kRestartAfterVariable = "SORMELIN_RESTART_AFTER";

// Starts the executable again from the path resolved at start-up (platform::executable_path:
// after an update replaced the file, the new one), with the same arguments and environment plus
// the predecessor's id.
// Empty on success, else the reason the successor could not be started. The caller quits next.
std::string spawn_successor();

// Starts the successor, then asks the running application to quit once the current event has
// been handled (so the caller's answer still reaches the page). Main thread.
std::string restart_application();

// In a process started by spawn_successor: waits until the predecessor has ended (at most
// `limit`) and removes the variable from the environment. Elsewhere returns at once. Call before
// the single-instance guard.
void wait_for_predecessor(std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace host::platform
