#pragma once
// The resolved permission set the web UI runs under: which platform commands it may call, from
// which window and pages, and which addresses the address-taking commands may reach. Built into
// the host as constant data; nothing is read at run time.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::config {

// One address pattern of a scope. Matched by the parsed parts of an address, never as text: see
// address_matches.
struct ScopeEntry {
  std::string url;
};

struct Scope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// Where the calling page must come from: served by the host itself (the app's own origin), or a
// remote page (no grant of this build is one, and such a grant is refused).
enum class ExecutionContext { local, remote };

struct Grant {
  ExecutionContext context = ExecutionContext::local;
  std::vector<std::string> window_patterns;  // globs over the calling window's label
  std::vector<std::string> webview_patterns; // globs over the calling web view's label
  std::optional<std::uint64_t> scope;        // key into PermissionSet::scopes
};

struct PermissionSet {
  // Keyed "plugin:" + plugin + "|" + command.
  std::map<std::string, std::vector<Grant>> allowed;
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::uint64_t, Scope> scopes;
  std::map<std::string, Scope> plugin_scopes;
  // Whether the app's own (host) commands are checked against the set. They are not.
  bool app_commands_checked = false;
};

// The set for a build whose vendor server has this host name.
PermissionSet permission_set_for(std::string_view vendor_host);

// The set of this build (vendor host from the configuration).
PermissionSet resolved_permission_set();

// Who is calling: the window and web view labels, and whether the page is the app's own.
struct CallSite {
  std::string window_label;
  std::string webview_label;
  bool local_page = false;
};

// What a permitted call may reach: copies of the scopes of its matched grants and of its plugin,
// so that a check kept for later (the HTTP facility's redirect check) owns what it reads.
struct CommandScopes {
  std::vector<Scope> scopes;
  // An address is admitted when it matches an allow entry of some scope and no deny entry of any.
  bool admits(std::string_view address) const;
};

struct Admission {
  bool allowed = false;
  CommandScopes scopes;
};

// Checks one plugin command (a name beginning "plugin:") from a call site.
Admission check_command(const PermissionSet& set, std::string_view name, const CallSite& site);

// "Command " + name + " not allowed by ACL".
std::string not_allowed_by_acl(std::string_view name);

// A glob over a label: "*" any run of characters, "?" one character.
bool label_matches(std::string_view pattern, std::string_view label);

// Whether an address matches one scope entry, part by part: the scheme exactly; the host exactly
// (letter case aside) or "*" for any; the port "*" for any (given or not), a number for exactly
// that port given, or nothing for no port given; the path as a glob, "*" any run; query and
// fragment always admitted. An address that does not parse, that carries user information or a
// password, or that holds a backslash anywhere matches nothing.
bool address_matches(std::string_view pattern, std::string_view address);

}  // namespace host::config
