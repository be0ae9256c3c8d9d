#pragma once
// Small text helpers shared by the record operations.
#include <string>
#include <string_view>

namespace orlu {

// Cuts white space from both ends: ASCII blanks, tabs and line breaks and the
// Unicode spaces (no-break space, ideographic space U+3000 and the like).
std::string_view trim_space(std::string_view s);

}  // namespace orlu
