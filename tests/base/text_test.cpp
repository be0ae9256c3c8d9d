/*
 * Checks trim_space and like_pattern. trim_space strips ASCII and Unicode white space from both
 * ends but keeps malformed bytes and the zero-width space. like_pattern puts a backslash before
 * backslash, underscore and percent, and wraps the text in percent signs for a contains match.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace orlu {
namespace {

TEST(Text, TrimSpace) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"  a b  ", "a b"},
      {"\t\r\n\v\fx\n", "x"},
      {"\u3000全角\u3000", "全角"},
      {"\u00a0\u2003\u205fy\u2028\u0085", "y"},
      {"\u3000", ""},
      {"中文", "中文"},
      {"\xff a \xfe", "\xff a \xfe"},  // malformed bytes are kept
      {"a\u200b", "a\u200b"},          // zero-width space is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.want) << c.in;
}

TEST(Text, LikePatternEscapesTheWildcards) {
  // The leading space stays inside the pattern; only the wildcards and the escape character get a
  // backslash.
  EXPECT_EQ(like_pattern(" a_%"), "% a\\_\\%%");
  EXPECT_EQ(like_pattern("a\\b"), "%a\\\\b%");
  EXPECT_EQ(like_pattern("全角"), "%全角%");
  EXPECT_EQ(like_pattern(""), "%%");
}

}  // namespace
}  // namespace orlu
