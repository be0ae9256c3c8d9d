#pragma once
// Trimming of white space at both ends of UTF-8 text: the ASCII blanks and
// control spaces (tab, line feed, vertical tab, form feed, carriage return)
// and the Unicode spaces (U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000).
#include <string_view>

namespace orlu {

std::string_view trim_space(std::string_view text);

}  // namespace orlu
