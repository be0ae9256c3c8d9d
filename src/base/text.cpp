#include "base/text.h"

#include <cstdint>

namespace orlu {

namespace {

bool is_space_code_point(std::uint32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Length of the well-formed UTF-8 sequence starting at `p` (1 to 4) and its
// code point; 0 when the bytes do not form one.
std::size_t decode(std::string_view s, std::size_t p, std::uint32_t& c) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[p + i]); };
  unsigned char lead = b(0);
  std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || p + len > s.size()) return 0;
  c = len == 1 ? lead : lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  return len;
}

}  // namespace

std::string_view trim_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::uint32_t c = 0;
    std::size_t len = decode(s, begin, c);
    if (len == 0 || !is_space_code_point(c)) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last sequence (at most 4 bytes).
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::uint32_t c = 0;
    std::size_t len = decode(s, start, c);
    if (len != end - start || !is_space_code_point(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace orlu
