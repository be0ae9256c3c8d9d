#include "base/json.h"

#include <gtest/gtest.h>

namespace orlu {
namespace {

TEST(Json, NestingLimitCountsOnlyStructure) {
  struct Case {
    std::string text;
    std::size_t max;
    bool exceeds;
  };
  const Case cases[] = {
      {"[[1]]", 2, false},
      {"[[[1]]]", 2, true},
      {R"({"a":"[[[[[["})", 1, false},        // brackets inside strings do not nest
      {R"({"a":"\"[[[[","b":{}})", 1, true},  // an escaped quote does not end the string
      {R"(["\\",[[]]])", 2, true},            // an escaped backslash does
      {"]]]][[", 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(json_nesting_exceeds(c.text, c.max), c.exceeds) << c.text;
}

}  // namespace
}  // namespace orlu
