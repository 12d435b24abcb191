#include "host/config/permission_set.h"

namespace host::config {

PermissionSet resolved_permission_set() { return {}; }

}  // namespace host::config
