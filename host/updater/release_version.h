#pragma once
// Release versions as the update manifest and the configuration write them: three whole numbers
// joined by dots ("1.1.7"). Anything else is not a release version.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host::updater {

using ReleaseVersion = std::array<std::uint64_t, 3>;

// {1, 1, 7} for "1.1.7"; none for "1.1", "1.1.7-beta", " 1.1.7", "01.1.7" or a part too large.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

}  // namespace host::updater
