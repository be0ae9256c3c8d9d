/*
 * Byte-level UTF-8 helpers. cut_utf8 backs a byte limit off continuation bytes, and like_pattern
 * escapes LIKE's special characters. trim_space strips white space by decoding forward with
 * decode_at and backward with space_before, which tries the 1- to 4-byte windows ending at the cut
 * point. Each side stops at the first malformed or non-space character.
 */
#include "base/text.h"

#include <cstddef>
#include <utility>

namespace orlu {

std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t n = max_bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string like_pattern(std::string_view keyword) {
  std::string pattern = "%";
  pattern.reserve(keyword.size() + 2);
  for (char c : keyword) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

namespace {

// Decodes the UTF-8 character at `i`; answers its code point and length, or
// a length of 0 for a malformed sequence.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1};
  std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0, 0};
  // The mask keeps the lead byte's payload bits: a 3-byte lead 0xE3 is masked with 0xFF >> 4 =
  // 0x0F, leaving 0x3.
  char32_t cp = b & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

bool is_space(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The length of the white-space character that ends at `end`, 0 when none.
std::size_t space_before(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    auto [cp, n] = decode_at(s, end - len);
    // The shortest window that decodes to exactly its own length decides. For U+3000 (E3 80 80)
    // the windows of length 1 and 2 start on continuation bytes and decode to length 0, so the one
    // of length 3 answers.
    if (n == len) return is_space(cp) ? len : 0;
  }
  return 0;
}

}  // namespace

std::string trim_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [cp, n] = decode_at(text, begin);
    if (n == 0 || !is_space(cp)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t n = space_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace orlu
