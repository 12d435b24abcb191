#include "host/platform/plugins/url_opener.h"

#include <gio/gio.h>

#include "host/platform/session_bus.h"

namespace host::platform {

Status SystemUrlOpener::open(const std::string& url) {
  g_autoptr(GAppLaunchContext) launch = g_app_launch_context_new();
  // The program opened finds the session bus (or starts one) as it would from the desktop.
  if (session_bus_turned_off()) g_app_launch_context_unsetenv(launch, "DBUS_SESSION_BUS_ADDRESS");
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), launch, &error)) return success();
  const std::string reason = error && error->message ? error->message : "";
  return fail(reason.empty() ? "no handler" : reason);
}

}  // namespace host::platform
