#pragma once
// Base64 (RFC 4648, with padding): the form request and answer bodies take on their way
// between the page and the host.

#include <optional>
#include <string>
#include <string_view>

namespace host::commands {

std::string base64_encode(std::string_view bytes);
// None when the text is not base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace host::commands
