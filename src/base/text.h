#pragma once
// Small text rules shared by the operations that read names and keywords.
#include <cstddef>
#include <string>
#include <string_view>

namespace orlu {

// `text` without the white space at both ends: ASCII blanks, tabs and line
// breaks and the other Unicode white-space characters (U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string trim_space(std::string_view text);

// The longest start of `text` of at most `max_bytes` bytes that ends at a
// UTF-8 character boundary.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

// The LIKE pattern of a keyword search: the keyword, untrimmed, between two
// "%", with "%", "_" and the escape character (a backslash) in it escaped
// so that they match themselves. Always bound as a parameter and compared
// with "LIKE ? ESCAPE" and the backslash (kLikeEscape after the placeholder).
std::string like_pattern(std::string_view keyword);

// The clause that goes after every `LIKE ?` bound to a like_pattern.
inline constexpr std::string_view kLikeEscape = " ESCAPE '\\'";

}  // namespace orlu
