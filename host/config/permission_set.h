#pragma once
// The resolved permission set the web UI runs under: which platform commands it may call, from
// which window and pages, and which addresses the address-taking commands may reach. Built into
// the host as constant data; nothing is read at run time.

namespace host::config {

struct PermissionSet {};

PermissionSet resolved_permission_set();

}  // namespace host::config
