/*
 * Keeps GLib from starting a session bus when none runs, by setting the bus address to
 * kNoSessionBus, and later recognises that address as this process's own setting.
 */
#include "host/platform/session_bus.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace host::platform {

void use_session_bus_only_if_running() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  const std::string socket = std::string(g_get_user_runtime_dir()) + "/bus";
  struct stat info {};
  // A socket named bus in the user's runtime folder counts as a running bus.
  if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return;
  g_setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, TRUE);
}

bool session_bus_turned_off() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && std::strcmp(address, kNoSessionBus) == 0;
}

}  // namespace host::platform
