#include "host/platform/plugins/url_opener.h"

#include <gio/gio.h>

namespace host::platform {

std::string SystemUrlOpener::open(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  std::string reason = error ? error->message : "no handler";
  g_clear_error(&error);
  return reason.empty() ? "no handler" : reason;
}

}  // namespace host::platform
