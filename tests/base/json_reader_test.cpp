/*
 * Compares parse_json_text with the library's non-throwing Json::parse on valid and invalid texts:
 * both must agree on discarding, and kept values must dump to the same text.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace orlu {
namespace {

TEST(JsonReader, ReadsWhatTheLibraryReads) {
  // A large object with keys given twice, its first key last again.
  std::string large = "{";
  // Forty members over 30 keys: i from 30 to 39 reuses k0 to k9 with new values, and the final k0
  // object repeats k0 a third time.
  for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
  large += R"("k0":{"x":[1,{"y":null}],"x":2}})";
  const std::string texts[] = {
      R"({"b":1,"a":[true,false,null,-1,18446744073709551615,1.5e3,"文"],"b":{"c":"d"}})",
      large,
      R"([{"a":1},{},[],"",0])",
      "  42 ",
      R"("\u00e9\n")",
      // Not JSON: discarded.
      "",
      "{",
      R"({"a":1,})",
      "[1] 2",
      R"({"a":1}// note)",
      "[1e99999]",
  };
  for (const auto& text : texts) {
    const Json mine = parse_json_text(text);
    const Json theirs = Json::parse(text, nullptr, false);
    ASSERT_EQ(mine.is_discarded(), theirs.is_discarded()) << text;
    if (!theirs.is_discarded()) {
      EXPECT_EQ(mine.dump(), theirs.dump()) << text;
    }
  }
  // Duplicates collapse with the later value winning: k1 ends as 31, and the inner object's
  // repeated x ends as 2.
  EXPECT_EQ(parse_json_text(large).size(), 30u);
  EXPECT_EQ(parse_json_text(large)["k0"]["x"], 2);
  EXPECT_EQ(parse_json_text(large)["k1"], 31);
}

}  // namespace
}  // namespace orlu
