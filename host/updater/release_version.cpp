/*
 * Reads three dot-separated decimal parts digit by digit, with no sign, spaces or leading zeros,
 * and rejects any part that does not fit in 64 bits.
 */
#include "host/updater/release_version.h"

#include <limits>

namespace host::updater {

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  ReleaseVersion version{};
  std::size_t part = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = pos;
    std::uint64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      const std::uint64_t digit = static_cast<std::uint64_t>(text[pos] - '0');
      // value * 10 + digit stays within the maximum exactly when value is at most (max - digit) /
      // 10, rounded down, so the test runs before the multiplication can wrap.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
      ++pos;
    }
    const std::size_t length = pos - start;
    // A leading zero would let "1.01.0" and "1.1.0" name one release under two texts.
    if (length == 0 || (length > 1 && text[start] == '0')) return std::nullopt;
    version[part++] = value;
    // After the third part the text must end: "1.1.7-beta" fails here.
    if (part == version.size()) return pos == text.size() ? std::optional(version) : std::nullopt;
    // "1.1" fails here, because the text ends where the next dot should be.
    if (pos == text.size() || text[pos] != '.') return std::nullopt;
    ++pos;
  }
}

}  // namespace host::updater
