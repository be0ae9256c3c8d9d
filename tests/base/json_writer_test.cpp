#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace orlu {
namespace {

// Writes `j` through the writer member by member, the way a list writes
// its records, so that its text can be compared with to_text of `j`.
void write_value(JsonWriter& w, const Json& j) {
  switch (j.type()) {
    case Json::value_t::object:
      w.begin_object();
      for (const auto& [key, item] : j.items()) {
        w.key(key);
        write_value(w, item);
      }
      w.end_object();
      return;
    case Json::value_t::array:
      w.begin_array();
      for (const auto& item : j) write_value(w, item);
      w.end_array();
      return;
    case Json::value_t::string:
      w.value(j.get_ref<const std::string&>());
      return;
    case Json::value_t::number_integer:
      w.value(j.get<std::int64_t>());
      return;
    case Json::value_t::number_float:
      w.value(j.get<double>());
      return;
    case Json::value_t::boolean:
      w.value(j.get<bool>());
      return;
    default:
      w.value(j);
  }
}

// Every value reads byte for byte as to_text writes it: money with cents,
// negative, zero and large amounts, numbers that are not finite, whole
// numbers held as real numbers, quotes, backslashes, control characters,
// Chinese, emoji and text that is not UTF-8.
TEST(JsonWriter, WritesExactlyWhatToTextWrites) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Json> values = {
      19.99,
      0.1 + 0.2,
      -5.5,
      -0.01,
      0.0,
      -0.0,
      12.0,
      1e15 + 0.25,
      99999999999.99,
      1e308,
      5e-324,
      nan,
      -inf,
      std::int64_t{0},
      std::int64_t{-1},
      std::numeric_limits<std::int64_t>::max(),
      std::numeric_limits<std::int64_t>::min(),
      true,
      false,
      nullptr,
      "",
      R"(客户 "甲" \ 乙 / 丙)",
      std::string("控制\x01\x1f\x7f\n\r\t\b\f字符\0尾", 24),
      "\xff\xfe 不是 UTF-8 \xe4\xb8",
      "😀 </script> \u2028",
      Json::array(),
      Json::object(),
      Json{{"biz_type", "sales"}, {"order_id", 7}, {"amount", 12.5}, {"lines", Json::array({1, "二", 3.25})}},
      Json::array({Json::object(), Json::array({Json::array()}), Json{{"a", Json{{"b", nullptr}}}}}),
  };
  for (const Json& v : values) {
    std::string text;
    JsonWriter w(text);
    write_value(w, v);
    EXPECT_EQ(text, to_text(v)) << to_text(v);
  }
  // All of them together, as the members of one array and of one object.
  std::string text;
  JsonWriter w(text);
  w.begin_object();
  w.key("all");
  w.begin_array();
  for (const Json& v : values) write_value(w, v);
  w.end_array();
  w.field("count", static_cast<std::int64_t>(values.size()));
  w.field("said", "好");
  w.end_object();
  EXPECT_EQ(text, to_text(Json{{"all", values}, {"count", values.size()}, {"said", "好"}}));
}

// The writer appends to what the string holds already.
TEST(JsonWriter, AppendsToTheString) {
  std::string text = "前:";
  JsonWriter w(text);
  w.begin_array();
  w.value(std::int64_t{1});
  w.end_array();
  EXPECT_EQ(text, "前:[1]");
}

TEST(BlockText, JoinsItsPiecesInOrder) {
  const std::string big(700u << 10, 'x');  // larger than a block on its own
  struct Case {
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {{}},
      {{""}},
      {{"a", "", "bc"}},
      {{big, "tail"}},
      {{"head", big, big, "尾"}},
      {std::vector<std::string>(40000, "0123456789,")},  // many blocks of small pieces
  };
  for (const Case& c : cases) {
    BlockText text;
    std::string expected;
    for (const auto& piece : c.pieces) {
      text.append(piece);
      expected += piece;
    }
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(std::move(text).join(), expected);
  }
}

}  // namespace
}  // namespace orlu
