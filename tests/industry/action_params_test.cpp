/*
 * Tests read_params and read_params_lenient against two structs registered field by field with
 * ORLU_ACTION_PARAMS, one of them nested in the other as a vector. Strict reading gives either the
 * filled struct or an error whose message is a prefix followed by the path of the first field that
 * failed, such as lines[1].quantity. The prefix is the default one or the second argument. Lenient
 * reading always gives a struct: wherever a value does not fit, field by field or element by
 * element, it keeps the default. Absent keys, null values and a null document leave fields at
 * their initialisers.
 */
#include "industry/action_params.h"

#include <gtest/gtest.h>

namespace orlu::industry {
namespace {

// The nested element type; the test shows a key not given to the macro, such as "other", is
// skipped.
struct Line {
  std::int64_t product_id = 0;
  double quantity = 0;
  std::string batch_no;
};
ORLU_ACTION_PARAMS(Line, product_id, quantity, batch_no)

struct Params {
  std::string search;
  std::int64_t warehouse_id = 0;
  // Starts at 1 so the tests can tell an absent or null key, which keeps 1, from an explicit 0.
  int only_stock = 1;
  double price = 0;
  bool enabled = false;
  std::vector<std::int64_t> ids;
  std::vector<Line> lines;
  // Optional, so an absent limit reads as no value rather than as zero.
  std::optional<std::int64_t> limit;
  // Raw Json, read as given whatever its shape.
  Json extra;
};
ORLU_ACTION_PARAMS(Params, search, warehouse_id, only_stock, price, enabled, ids, lines, limit, extra)

TEST(ActionParams, ReadsEveryKindOfField) {
  auto p = read_params<Params>(R"({"search":"奶粉","warehouse_id":3,"only_stock":0,"price":2.5,"enabled":true,
      "ids":[1,2],"lines":[{"product_id":7,"quantity":1.5,"batch_no":"L1","other":1}],"limit":9,
      "extra":{"a":[1]},"unknown":"ignored"})");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->search, "奶粉");
  EXPECT_EQ(p->warehouse_id, 3);
  EXPECT_EQ(p->only_stock, 0);
  EXPECT_EQ(p->price, 2.5);
  EXPECT_TRUE(p->enabled);
  EXPECT_EQ(p->ids, (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(p->lines.size(), 1u);
  EXPECT_EQ(p->lines[0].product_id, 7);
  EXPECT_EQ(p->lines[0].quantity, 1.5);
  EXPECT_EQ(p->lines[0].batch_no, "L1");
  EXPECT_EQ(p->limit, 9);
  EXPECT_EQ(p->extra, Json::parse(R"({"a":[1]})"));
}

TEST(ActionParams, AbsentAndNullKeysKeepTheirValues) {
  // An empty object, explicit nulls and a JSON null document all count as no input.
  for (const char* text : {"{}", R"({"only_stock":null,"search":null})", "null"}) {
    auto p = read_params<Params>(text);
    ASSERT_TRUE(p) << text;
    EXPECT_EQ(p->only_stock, 1) << text;
    EXPECT_EQ(p->search, "") << text;
    EXPECT_FALSE(p->limit.has_value()) << text;
  }
  // Whole numbers may be written with a fraction; prices may be integers.
  auto p = read_params<Params>(R"({"warehouse_id":4.0,"price":3})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->warehouse_id, 4);
  EXPECT_EQ(p->price, 3.0);
}

TEST(ActionParams, LenientReadingKeepsWhatDoesNotFitAndReadsTheRest) {
  // Each mismatch falls back on its own: "3" for warehouse_id gives 0, the "x" inside ids becomes
  // 0 while 1 and 3 are kept, and in lines[0] product_id falls back while quantity 2 is read.
  auto p = read_params_lenient<Params>(
      R"({"search":5,"warehouse_id":"3","only_stock":0,"ids":[1,"x",3],"lines":[{"product_id":"7","quantity":2}],
          "enabled":1,"price":"9"})");
  EXPECT_EQ(p.search, "");
  EXPECT_EQ(p.warehouse_id, 0);
  EXPECT_EQ(p.only_stock, 0);
  EXPECT_EQ(p.ids, (std::vector<std::int64_t>{1, 0, 3}));
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].product_id, 0);
  EXPECT_EQ(p.lines[0].quantity, 2);
  // A number 1 is not taken as true, and the string "9" is not taken as a price.
  EXPECT_FALSE(p.enabled);
  EXPECT_EQ(p.price, 0);
}

TEST(ActionParams, LenientReadingOfUnreadableTextGivesTheDefaults) {
  Params defaults;
  defaults.only_stock = 1;
  defaults.search = "kept";
  // Empty text, non-JSON, truncated JSON, an array and a bare number all give back the caller's
  // defaults object unchanged.
  for (const char* text : {"", "not json", "{\"search\":", "[1,2]", "7"}) {
    auto p = read_params_lenient<Params>(text, defaults);
    EXPECT_EQ(p.only_stock, 1) << text;
    EXPECT_EQ(p.search, "kept") << text;
  }
}

TEST(ActionParams, StrictReadingFailsOnAnyDecodingError) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Integer fields refuse strings, fractions and values too large for the field's type, for
  // example 3000000000 for the int only_stock. Booleans refuse 1, and nested failures name the
  // index and field.
  const Case cases[] = {
      {R"({"warehouse_id":"3"})", "参数解析失败: warehouse_id: 需要整数，收到字符串"},
      {R"({"warehouse_id":2.5})", "参数解析失败: warehouse_id: 需要整数，收到2.5"},
      {R"({"only_stock":3000000000})", "参数解析失败: only_stock: 需要整数，收到3000000000"},
      {R"({"warehouse_id":18446744073709551615})", "参数解析失败: warehouse_id: 需要整数，收到18446744073709551615"},
      {R"({"enabled":1})", "参数解析失败: enabled: 需要布尔值，收到1"},
      {R"({"ids":{"a":1}})", "参数解析失败: ids: 需要数组，收到对象"},
      {R"({"lines":[{"quantity":1},{"quantity":"2"}]})", "参数解析失败: lines[1].quantity: 需要数字，收到字符串"},
      {R"({"lines":[3]})", "参数解析失败: lines[0]: 需要对象，收到3"},
      // The first error is the one reported.
      {R"({"search":[],"price":"x"})", "参数解析失败: search: 需要字符串，收到数组"},
      {"[1]", "参数解析失败: 需要对象，收到数组"},
  };
  for (const auto& c : cases) {
    auto p = read_params<Params>(c.text);
    ASSERT_FALSE(p) << c.text;
    EXPECT_EQ(p.error().message, c.message) << c.text;
  }
}

TEST(ActionParams, StrictReadingOfTextThatIsNotJson) {
  for (const char* text : {"", "{", "{\"a\":}", "nope"}) {
    auto p = read_params<Params>(text);
    ASSERT_FALSE(p) << text;
    // For non-JSON text the message keeps the prefix and adds some detail, but not the JSON
    // library's exception tag.
    EXPECT_TRUE(p.error().message.starts_with("参数解析失败: ")) << p.error().message;
    EXPECT_GT(p.error().message.size(), std::string("参数解析失败: ").size()) << text;
    EXPECT_EQ(p.error().message.find("[json.exception"), std::string::npos) << p.error().message;
  }
  // A second argument replaces the default prefix, and the parser's own "parse error" wording
  // follows it.
  auto p = read_params<Params>("{", "参数错误: ");
  ASSERT_FALSE(p);
  EXPECT_TRUE(p.error().message.starts_with("参数错误: parse error")) << p.error().message;
}

}  // namespace
}  // namespace orlu::industry
