#pragma once
// The register and its session bus. With no bus address in the environment and no bus socket in
// the user's runtime folder, GLib would start a bus of its own (dbus-launch) the first time
// anything asks for one, and that helper would outlive the register. The register then runs
// without a session bus instead: its lock file keeps the single instance.

namespace host::platform {

// The address that tells GLib there is no session bus to reach or start.
inline constexpr const char* kNoSessionBus = "unix:path=/nonexistent/sormelin-no-session-bus";

// Call first, before anything uses GLib's bus: sets the address above when no session bus runs.
void use_session_bus_only_if_running();

// Whether this process set the address above (programs it opens get the environment back).
bool session_bus_turned_off();

}  // namespace host::platform
