#pragma once
// The content security policy every page of the embedded front end is served with.

#include <string>

namespace host::config {

// The origin at which the shell takes script-to-host calls. The bridge itself travels over a
// WebKit script message handler, so nothing is ever fetched from it; connect-src names it so that
// the policy reads the same on every platform.
inline constexpr const char* kIpcOrigin = "ipc://localhost";

// The policy as configured.
std::string content_security_policy();

}  // namespace host::config
