/*
 * Trims the same white-space set as text.cpp, but returns a view into the input rather than a
 * copy. The front loop sizes the leading sequence with length_at, which falls back to 1 for a
 * stray or truncated byte. It then tests that sequence with decode, which yields 0xFFFD for
 * anything it cannot read and so stops trimming. The back loop first steps back over at most three
 * continuation bytes to find where the last sequence starts.
 */
#include "base/trim_space.h"

#include <cstdint>

namespace orlu {

namespace {

bool is_space(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The code point of the well-formed sequence text[pos, pos + len), or 0xFFFD.
char32_t decode(std::string_view text, std::size_t pos, std::size_t len) {
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  switch (len) {
    case 1: return b(0) < 0x80 ? b(0) : 0xFFFD;
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // Four-byte sequences also decode to 0xFFFD, so they end trimming like malformed ones.
    default: return 0xFFFD;
  }
}

// The length of the sequence that starts at `pos` (1 for a stray byte).
std::size_t length_at(std::string_view text, std::size_t pos) {
  auto lead = static_cast<std::uint8_t>(text[pos]);
  std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (pos + len > text.size()) return 1;
  for (std::size_t i = 1; i < len; ++i) {
    if ((static_cast<std::uint8_t>(text[pos + i]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t len = length_at(text, 0);
    if (!is_space(decode(text, 0, len))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = length_at(text, start);
    // A start that does not reach exactly to the end falls back to testing only the last byte. For
    // a trailing truncated "E3 80", length_at answers 1 at E3, so the last byte 0x80 alone is
    // decoded; it gives 0xFFFD and stops the loop.
    if (start + len != text.size()) {
      start = text.size() - 1;
      len = 1;
    }
    if (!is_space(decode(text, start, len))) break;
    text.remove_suffix(len);
  }
  return text;
}

}  // namespace orlu
