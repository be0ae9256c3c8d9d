#include "base/text.h"

#include <gtest/gtest.h>

namespace orlu {
namespace {

TEST(TrimSpace, AsciiAndUnicodeBlanks) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"  \t\r\n", ""},
      {" 甲 乙 ", "甲 乙"},
      {"\u3000可乐\u3000", "可乐"},  // ideographic space
      {"\u00A0x\u2003", "x"},        // no-break space, em space
      {"\u3001x", "\u3001x"},        // an ideographic comma is no space
      {"x\xE3\x80", "x\xE3\x80"},    // a cut sequence is kept
      {"\xFF y ", "\xFF y"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace orlu
