/*
 * Holds the fixed command permissions and the checks a call passes through. permission_set_for
 * gives every command a grant bound to the local window labelled main, with numbered URL scopes
 * for the HTTP commands and the URL opener. check_command looks the full command key up in the
 * denied table, then the allowed table, keeps the grants that fit the call site, and collects
 * their scopes plus any plugin-wide scope into an Admission. CommandScopes::admits then tests an
 * address against those scopes through address_matches, which parses it with libcurl and compares
 * scheme, host, port and path with a pattern.
 */
#include "host/config/permission_set.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>

#include <curl/curl.h>

#include "host/config/app_configuration.h"

namespace host::config {
namespace {

// One plugin with the commands it allows without scope; each gets a grant for the main window
// only.
struct PluginCommands {
  const char* plugin;
  std::initializer_list<const char*> commands;
};

// What the default sets of the core plugins allow, plus the app's further grants, resolved.
const PluginCommands kUnscoped[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

// The HTTP commands in the order of their permissions, which numbers their scopes 1 to 5.
const char* const kHttpCommands[] = {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body",
                                     "fetch_cancel_body"};

// The pattern main has no wildcard, so it matches only that exact window label, and with no
// webview pattern a webview label never matches. The scope is the number of an entry in
// PermissionSet::scopes.
Grant main_window_grant(std::optional<std::uint64_t> scope = std::nullopt) {
  return Grant{ExecutionContext::local, {"main"}, {}, scope};
}

// For example ("http", "fetch") gives "plugin:http|fetch", the form check_command splits again at
// the bar.
std::string key(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

// An ASCII case-insensitive comparison; the four-iterator std::equal also returns false when the
// lengths differ.
bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool grant_matches(const Grant& grant, const CallSite& site) {
  auto any = [](const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return label_matches(p, label); });
  };
  // Either label may carry the match; an empty pattern list matches nothing.
  if (!any(grant.window_patterns, site.window_label) &&
      !any(grant.webview_patterns, site.webview_label)) {
    return false;
  }
  // No grant of this set is remote; a remote grant is refused rather than half-checked.
  return grant.context == ExecutionContext::local && site.local_page;
}

// The parts of a scope pattern "scheme://host[:port]path".
struct Pattern {
  std::string scheme, host, path;
  std::optional<std::string> port;  // nullopt: no port may be given
};

std::optional<Pattern> parse_pattern(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  Pattern p;
  p.scheme = text.substr(0, sep);
  std::string_view rest = text.substr(sep + 3);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  p.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  auto colon = authority.rfind(':');
  // The last colon separates a port only when no ']' follows it, so the colons of "[::1]" stay in
  // the host while "[::1]:8080" still yields port 8080.
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    p.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  p.host = authority;
  return p;
}

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Copies the part out and frees libcurl's buffer; nullopt whenever libcurl does not return the
// part.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

// Whether a browser and libcurl read the same host from an address. A browser takes a backslash
// for a slash, so "https://evil.example\\@zimbrel.example/" is evil.example to the page and
// zimbrel.example to libcurl; user information hides the host the same way. Both are refused.
bool readable_alike(std::string_view address) {
  // A backslash anywhere, path included, refuses the address.
  if (address.find('\\') != std::string_view::npos) return false;
  const auto sep = address.find("://");
  // Without "://" there is no authority to search, so only the backslash test applies.
  if (sep == std::string_view::npos) return true;
  const std::string_view rest = address.substr(sep + 3);
  return rest.substr(0, rest.find_first_of("/?#")).find('@') == std::string_view::npos;
}

}  // namespace

// Scope numbers are handed out in order: the five HTTP commands get 1 to 5, each with the same
// any-web scope, and open_url gets 6 with the vendor-host scope.
PermissionSet permission_set_for(std::string_view vendor_host) {
  PermissionSet set;
  for (const auto& [plugin, commands] : kUnscoped) {
    for (const char* command : commands) set.allowed[key(plugin, command)] = {main_window_grant()};
  }
  // Allows https or http to any host, with any port or none, and any path; nothing is denied.
  const Scope any_web{{{"https://*:*/*"}, {"http://*:*/*"}}, {}};
  std::uint64_t next_scope = 1;
  for (const char* command : kHttpCommands) {
    set.scopes[next_scope] = any_web;
    set.allowed[key("http", command)] = {main_window_grant(next_scope++)};
  }
  // With no port in the pattern, an address that names any port is refused, and the host must
  // equal the vendor host ignoring case.
  set.scopes[next_scope] = Scope{{{"https://" + std::string(vendor_host) + "/*"}}, {}};
  set.allowed[key("opener", "open_url")] = {main_window_grant(next_scope)};
  return set;
}

PermissionSet resolved_permission_set() { return permission_set_for(vendor_server_host()); }

std::string not_allowed_by_acl(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

// A glob over the whole label: * takes any run of characters, ? any one, every other character
// only itself, case included. For "ma*" against "main", m and a match, then * tries skipping 0, 1
// and 2 characters of "in" and succeeds at 2, where the empty pattern meets the empty label.
bool label_matches(std::string_view pattern, std::string_view label) {
  if (pattern.empty()) return label.empty();
  if (pattern.front() == '*') {
    // skip runs up to label.size() inclusive so that * can also take the whole remainder.
    for (std::size_t skip = 0; skip <= label.size(); ++skip) {
      if (label_matches(pattern.substr(1), label.substr(skip))) return true;
    }
    return false;
  }
  if (label.empty()) return false;
  if (pattern.front() != '?' && pattern.front() != label.front()) return false;
  return label_matches(pattern.substr(1), label.substr(1));
}

bool address_matches(std::string_view pattern_text, std::string_view address) {
  auto pattern = parse_pattern(pattern_text);
  if (!pattern) return false;
  // Checked before parsing, since libcurl would read the host of such an address differently from
  // a browser.
  if (!readable_alike(address)) return false;
  // UrlFree releases the handle on every return below.
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return false;
  const std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST);
  auto path = url_part(url.get(), CURLUPART_PATH);
  auto port = url_part(url.get(), CURLUPART_PORT);  // only when given in the address
  // Scheme, host and path must all be present; an address carrying a user or password is refused
  // as well.
  if (!scheme || !host || !path) return false;
  if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_PASSWORD)) return false;
  if (!iequals(*scheme, pattern->scheme)) return false;
  // A host of * matches any host; otherwise scheme and host compare ignoring case, while the path
  // below compares case-sensitively.
  if (pattern->host != "*" && !iequals(*host, pattern->host)) return false;
  // A pattern without port admits only addresses that name none; port * admits any or none; any
  // other port must equal the address's port exactly as text.
  if (!pattern->port) {
    if (port) return false;
  } else if (*pattern->port != "*" && port != pattern->port) {
    return false;
  }
  // The pattern's path is a glob over the path libcurl returns, which holds neither query nor
  // fragment.
  return label_matches(pattern->path, *path);
}

// Every scope's deny list is consulted, whatever the order of the scopes: one deny match refuses
// even after an allow matched. With no scopes, or no allow match, the address is refused.
bool CommandScopes::admits(std::string_view address) const {
  auto matches_any = [&](const std::vector<ScopeEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ScopeEntry& e) { return address_matches(e.url, address); });
  };
  bool allowed = false;
  for (const Scope& scope : scopes) {
    if (matches_any(scope.deny)) return false;
    allowed = allowed || matches_any(scope.allow);
  }
  return allowed;
}

// A denial that fits the call site refuses at once, before any allow is looked at; both tables
// filter grants with the same grant_matches test.
Admission check_command(const PermissionSet& set, std::string_view name, const CallSite& site) {
  const std::string full(name);
  auto matching = [&](const std::map<std::string, std::vector<Grant>>& table) {
    std::vector<const Grant*> found;
    if (auto it = table.find(full); it != table.end()) {
      for (const Grant& g : it->second) {
        if (grant_matches(g, site)) found.push_back(&g);
      }
    }
    return found;
  };
  if (!matching(set.denied).empty()) return {};
  auto grants = matching(set.allowed);
  if (grants.empty()) return {};
  Admission admission{true, {}};
  for (const Grant* g : grants) {
    // A grant whose scope number has no entry in set.scopes contributes no scope and is still
    // counted as allowing the call.
    if (g->scope) {
      if (auto it = set.scopes.find(*g->scope); it != set.scopes.end()) {
        admission.scopes.scopes.push_back(it->second);
      }
    }
  }
  // "plugin:" + plugin + "|" + command: the plugin-wide scope joins the grants' scopes.
  auto bar = full.find('|');
  // Only keys in plugin form get a plugin-wide scope: "plugin:http|fetch" has its bar at index 11,
  // so substr(7, 4) gives "http" as the plugin_scopes key.
  if (full.rfind("plugin:", 0) == 0 && bar != std::string::npos) {
    if (auto it = set.plugin_scopes.find(full.substr(7, bar - 7)); it != set.plugin_scopes.end()) {
      admission.scopes.scopes.push_back(it->second);
    }
  }
  return admission;
}

}  // namespace host::config
