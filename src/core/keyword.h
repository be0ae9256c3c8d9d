#pragma once
// Keyword searches of the record lists: the keyword, untrimmed, wrapped in
// "%" on both sides and bound as a parameter of a LIKE test. A "%" or "_"
// inside the keyword acts as a wildcard; SQLite's LIKE matches the letters A
// to Z in either case.
#include <string>
#include <string_view>

namespace orlu::core {

inline std::string likeKeyword(std::string_view keyword) {
  std::string pattern;
  pattern.reserve(keyword.size() + 2);
  pattern += '%';
  pattern += keyword;
  pattern += '%';
  return pattern;
}

}  // namespace orlu::core
