#pragma once
// Lowercase hexadecimal text of bytes, two characters a byte, high nibble first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlu {

std::string hex_encode(std::span<const std::uint8_t> bytes);
// Either case is read; an odd length or another character gives no value.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace orlu
