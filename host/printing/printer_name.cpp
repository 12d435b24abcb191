/*
 * Trims Unicode white space from both ends of UTF-8 text and resolves a printer name, using the
 * spooler's default when the trimmed name is empty. The trim moves one code point at a time,
 * forward from the start and backward from the end, and stops at the first code point that is not
 * a space. Malformed bytes decode as U+FFFD, which is not a space, so the trim always stops at
 * them.
 */
#include "host/printing/printer_name.h"

#include <cstdint>

namespace host::printing {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence at text[pos]; sets len to its length in bytes. Invalid bytes decode
// as a non-space code point of length 1, so they are never trimmed.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& len) {
  auto b = static_cast<std::uint8_t>(text[pos]);
  // The lead byte gives the length. 0xC3 has 110 as its top three bits, so n is 2; a stray
  // continuation byte or an unused lead byte gives 0.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || pos + n > text.size()) {
    len = 1;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte: for n = 2, 0xFF >> 3 = 0x1F keeps five bits.
  char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) {
    auto cb = static_cast<std::uint8_t>(text[pos + i]);
    if ((cb >> 6) != 0x2) {
      len = 1;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  len = n;
  return c;
}

// The start of the code point that ends at text[end - 1].
std::size_t start_before(std::string_view text, std::size_t end) {
  std::size_t pos = end - 1;
  for (int back = 0; back < 3 && pos > 0 && (static_cast<std::uint8_t>(text[pos]) >> 6) == 0x2; ++back)
    --pos;
  std::size_t len = 0;
  decode_at(text, pos, len);
  // When decoding from the found start does not end exactly at end, as with a lone continuation
  // byte, the single byte before end is taken instead.
  return pos + len == end ? pos : end - 1;
}

}  // namespace

std::string trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 0;
    if (!is_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = start_before(text, end);
    std::size_t len = 0;
    if (!is_white_space(decode_at(text, start, len))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

Result<std::string> resolve_printer_name(Spooler& spooler, const std::optional<std::string>& name) {
  if (name) {
    std::string trimmed = trim_unicode_space(*name);
    // A name that trims to nothing counts as no name and falls through to the default.
    if (!trimmed.empty()) return trimmed;
  }
  if (auto fallback = spooler.default_printer_name()) return *fallback;
  return fail("no default printer");
}

}  // namespace host::printing
