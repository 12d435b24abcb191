/*
 * Builds the policy by appending the IPC origin to connect-src, the last directive, so no
 * separator follows it.
 */
#include "host/config/content_security_policy.h"

namespace host::config {

std::string content_security_policy() {
  return std::string(
             "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
             "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' ipc: ") +
         kIpcOrigin;
}

}  // namespace host::config
