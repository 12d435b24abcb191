#pragma once
// Origins of page addresses, as the host compares them: "scheme://host[:port]" in lower case.

#include <string>
#include <string_view>

namespace host::platform {

// The origin the host serves its own pages from.
inline constexpr std::string_view kAppOrigin = "app://localhost";
// The same with the path separator, for building page addresses.
inline constexpr const char* kAppOriginUri = "app://localhost/";

// The origin of an absolute URI, or "null" for one without an authority (about:blank, data:).
std::string origin_of(std::string_view uri);

// Whether a navigation to uri stays on the host's own origin.
inline bool is_app_origin(std::string_view uri) { return origin_of(uri) == kAppOrigin; }

}  // namespace host::platform
