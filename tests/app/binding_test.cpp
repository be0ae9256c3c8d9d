/*
 * Exercises BindingTable, which maps operation names to bound functions. call decodes a JSON
 * argument array into each function's typed parameters, runs the function and encodes its return
 * as JSON. call_text produces the same answer as text, and call_async runs a call and hands its
 * outcome to a callback. The cases pin down several behaviours: defaults for missing or null
 * arguments, failures reported as error texts rather than thrown, whole-number checks, argument
 * counts, and how PsiResult and typed results become the success/message/data envelope. Each test
 * builds its own table, so no binding is shared between tests.
 */
#include "app/binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/psi_result.h"

namespace orlu {
namespace {

// The Echo cases use this struct, whose fields ORLU_JSON_FIELDS lists. They show that an unknown
// key such as extra is dropped, a null field takes its default, and fields absent from the input
// still appear in the answer with their default values.
struct Record {
  std::int64_t id = 0;
  std::string name;
  double amount = 0;
  std::vector<std::string> tags;
};
ORLU_JSON_FIELDS(Record, id, name, amount, tags)

BindingTable make_table() {
  // The five bindings cover the return shapes the tests need: a plain value, a reflected struct, a
  // PsiResult envelope, a function that throws, and a void function whose answer is JSON null.
  BindingTable t;
  t.bind("Add", [](std::int64_t a, std::int64_t b) { return a + b; });
  t.bind("Echo", [](Record r) { return r; });
  t.bind("Greet", [](std::string who) { return PsiResult::ok("你好 " + who); });
  // The exception's text is expected to reach CallOutcome::error unchanged; the failure test
  // searches for it.
  t.bind("Fail", []() -> Json { throw std::runtime_error("保存失败：磁盘已满"); });
  t.bind("Nothing", [] {});
  return t;
}

TEST(BindingTable, DecodesArgumentsAndEncodesAnswers) {
  auto t = make_table();
  struct Case {
    const char* name;
    Json args;
    Json want;
  };
  // A null argument list counts as empty, so Add still yields 0+0=0. An object in place of the
  // array is refused, as the failure test shows.
  const Case cases[] = {
      {"Add", Json::parse("[2, 40]"), 42},
      {"Add", Json::parse("[2]"), 2},        // a missing argument takes its default
      {"Add", Json::parse("[null, 5]"), 5},  // so does null
      {"Add", Json(), 0},                    // no argument array at all
      {"Echo", Json::parse(R"([{"id": 7, "name": "螺丝", "extra": 1}])"),
       Json::parse(R"({"id": 7, "name": "螺丝", "amount": 0.0, "tags": []})")},
      {"Echo", Json::parse(R"([{"id": 7, "name": null}])"),
       Json::parse(R"({"id": 7, "name": "", "amount": 0.0, "tags": []})")},
      {"Greet", Json::parse(R"(["小王"])"), Json::parse(R"({"success": true, "message": "你好 小王"})")},
      {"Nothing", Json::array(), Json()},
  };
  for (const auto& c : cases) {
    auto out = t.call(c.name, c.args);
    // ASSERT ends the test at the first failing case, so a decoding error shows its own text
    // instead of a cascade of value mismatches.
    ASSERT_TRUE(out.ok) << c.name << " " << c.args.dump() << ": " << out.error;
    EXPECT_EQ(out.value, c.want) << c.name << " " << c.args.dump();
  }
}

TEST(BindingTable, FailuresBecomeTextsNotCrashes) {
  auto t = make_table();
  struct Case {
    const char* name;
    Json args;
    const char* contains;
  };
  // The 1-based argument position is part of the text. Echo's bad id sits inside its first
  // argument, so the message names argument 1. An array where a Record object is expected fails
  // the same way.
  const Case cases[] = {
      {"Missing", Json::array(), "未知的调用: Missing"},
      {"Add", Json::parse(R"(["two", 2])"), "调用 Add 的第 1 个参数无效"},
      {"Echo", Json::parse(R"([{"id": "seven"}])"), "调用 Echo 的第 1 个参数无效"},
      {"Echo", Json::parse("[[1,2]]"), "调用 Echo 的第 1 个参数无效"},
      {"Add", Json::parse(R"({"a": 1})"), "参数必须是数组"},
      {"Fail", Json::array(), "保存失败：磁盘已满"},
  };
  for (const auto& c : cases) {
    auto out = t.call(c.name, c.args);
    EXPECT_FALSE(out.ok) << c.name;
    // Only a substring is checked, because the texts can carry detail after their fixed lead; the
    // whole-number test shows one such suffix.
    EXPECT_NE(out.error.find(c.contains), std::string::npos) << c.name << ": " << out.error;
  }
}

// Each Slow call raises inside, records the highest count seen in peak, then sleeps 200 ms. Two
// calls therefore overlap only if call_async runs them at the same time.
TEST(BindingTable, AsyncCallsRunConcurrently) {
  BindingTable t;
  std::atomic<int> inside{0};
  std::atomic<int> peak{0};
  t.bind("Slow", [&] {
    int now = ++inside;
    int seen = peak.load();
    // On failure, compare_exchange_weak reloads seen. The loop retries until peak holds at least
    // now, and a spurious failure simply loops again.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    --inside;
  });
  // The promises let the test wait for both callbacks before reading peak. The callbacks capture a
  // and b by reference, so both must fire before the test returns.
  std::promise<void> a, b;
  t.call_async("Slow", Json::array(), [&](CallOutcome) { a.set_value(); });
  t.call_async("Slow", Json::array(), [&](CallOutcome) { b.set_value(); });
  a.get_future().wait();
  b.get_future().wait();
  // Both were inside at once: the second did not wait for the first.
  EXPECT_EQ(peak.load(), 2);
}

// The dumps show the key order success, message, data. An empty array and 0 are kept as data; only
// a null data is dropped.
TEST(PsiResult, DataIsLeftOutOnlyWhenNull) {
  EXPECT_EQ(Json(PsiResult::failure("订单不存在")).dump(), R"({"success":false,"message":"订单不存在"})");
  EXPECT_EQ(Json(PsiResult::ok("已删除", Json::array())).dump(), R"({"success":true,"message":"已删除","data":[]})");
  EXPECT_EQ(Json(PsiResult::ok("ok", 0)).dump(), R"({"success":true,"message":"ok","data":0})");
}

// Add's first parameter is an int64, so a JSON number passes only when it is whole and fits that
// range. 3.0 and -2.0 pass, while 2.5 and ±1e308 fail with the same text.
TEST(BindingTable, WholeNumberParametersTakeOnlyWholeNumbersInRange) {
  auto t = make_table();
  struct Case {
    Json first;
    bool ok;
  };
  // 9223372036854775808.0 is 2^63, one past the largest int64, so it is refused. Its negative
  // equals the smallest int64 exactly and is accepted, and adding 1 to it stays in range.
  const Case cases[] = {
      {3, true},
      {3.0, true},
      {-2.0, true},
      {2.5, false},
      {1e308, false},
      {-1e308, false},
      {9223372036854775808.0, false},
      {-9223372036854775808.0, true},
  };
  for (const Case& c : cases) {
    CallOutcome out = t.call("Add", Json::array({c.first, 1}));
    EXPECT_EQ(out.ok, c.ok) << c.first.dump() << ": " << out.error;
    if (!c.ok) {
      EXPECT_EQ(out.error, "调用 Add 的第 1 个参数无效: 不是有效的整数");
    }
  }
}

// Trailing nulls beyond the parameter count are ignored, so [1,2,null,null] still calls Add. A
// third non-null value is refused with a text naming the maximum of 2. Nothing takes no
// parameters, so a single 0 is already too many.
TEST(BindingTable, ExtraArgumentsAreRefusedButTrailingEmptyPlacesAreNot) {
  auto t = make_table();
  EXPECT_TRUE(t.call("Add", Json::array({1, 2, nullptr, nullptr})).ok);
  CallOutcome out = t.call("Add", Json::array({1, 2, 3}));
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, "调用 Add 的参数过多：最多 2 个");
  EXPECT_FALSE(t.call("Nothing", Json::array({0})).ok);
}

}  // namespace
}  // namespace orlu

namespace orlu {
namespace {

// A typed result becomes the envelope at the table: its value as data, its
// error's text (with the database's lead) as the message, and an argument
// it cannot take as its own failure.
TEST(BindingTable, TypedResultsBecomeTheEnvelopeAtTheTable) {
  BindingTable t;
  // fail builds an error of the given kind and text. The storage error here is built directly as
  // an Error, and its text gains the database lead seen in the expected message.
  t.bind("Find", [](std::int64_t id) -> Result<Record> {
    if (id == 0) return fail(ErrorKind::not_found, "记录不存在");
    if (id < 0) return std::unexpected(Error{"disk I/O error", "", true, ErrorKind::storage});
    return Record{id, "甲", 1.5, {}};
  });
  t.bind("Touch", [](std::int64_t id) -> Status {
    if (id == 0) return fail(ErrorKind::invalid_input, "编号无效");
    return {};
  });
  struct Case {
    const char* name;
    Json args;
    Json answer;
  };
  // A success without a message gives an empty message string, and a Status success has no data
  // key. The not_found and invalid_input texts pass through unchanged, while the storage text is
  // prefixed.
  const Case cases[] = {
      {"Find",
       Json::array({7}),
       {{"success", true},
        {"message", ""},
        {"data", {{"id", 7}, {"name", "甲"}, {"amount", 1.5}, {"tags", Json::array()}}}}},
      {"Find", Json::array({0}), {{"success", false}, {"message", "记录不存在"}}},
      {"Find", Json::array({-1}), {{"success", false}, {"message", "数据库操作失败: disk I/O error"}}},
      {"Touch", Json::array({3}), {{"success", true}, {"message", ""}}},
      {"Touch", Json::array({0}), {{"success", false}, {"message", "编号无效"}}},
  };
  for (const auto& c : cases) {
    auto out = t.call(c.name, c.args);
    // A typed failure still gives out.ok true, because the failure is carried inside the envelope,
    // not in CallOutcome.
    ASSERT_TRUE(out.ok) << c.name << " " << c.args;
    EXPECT_EQ(out.value, c.answer) << c.name << " " << c.args;
  }
  // For a Result-returning binding, an argument that cannot be decoded also ends up in the
  // envelope with success false. Compare the plain Add binding, where a decoding failure makes
  // out.ok false.
  auto wrong = t.call("Find", Json::array({"七"}));
  ASSERT_TRUE(wrong.ok);
  EXPECT_EQ(wrong.value["success"], false);
  EXPECT_FALSE(wrong.value["message"].get<std::string>().empty());
}

}  // namespace
}  // namespace orlu

namespace orlu {
namespace {

// The fields hold values that are hard to write as JSON text: an optional string, doubles that may
// be NaN or infinite, and strings with quotes, backslashes, control bytes, a NUL and bytes that
// are not UTF-8.
struct AwkwardRow {
  std::int64_t id = 0;
  std::string name;
  double amount = 0;
  std::optional<std::string> note;
  std::vector<double> figures;
};
ORLU_JSON_FIELDS(AwkwardRow, id, name, amount, note, figures)

// A typed list is written to text row by row for a transport: the text is
// byte for byte what the JSON value of the same answer dumps to, whatever
// the rows hold.
TEST(BindingTable, ListAnswersWrittenAsTextMatchTheirJsonValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The second name passes an explicit length of 20 so that the NUL and the character after it are
  // kept. The two CJK words take 6 bytes each, the four escapes 4 bytes, the NUL 1 byte and the
  // last character 3 bytes: 6+4+6+1+3=20.
  const std::vector<AwkwardRow> rows = {
      {1, R"(引号 "甲" 与 \ 反斜杠)", 0.1, "备注", {1e308, -1e-308, -0.0}},
      {std::numeric_limits<std::int64_t>::max(),
       std::string("控制\x01\x1f\n\t字符\0尾", 20),
       nan,
       std::nullopt,
       {nan, inf}},
      {std::numeric_limits<std::int64_t>::min(), "\xff\xfe 不是 UTF-8", -inf, "", {}},
      {0, "", 123456789012345.67, "😀 </script>", {0.30000000000000004}},
  };
  BindingTable t;
  // Rows returns the first n rows, capped at the list length. A negative n fails with a quoted
  // message, so escaping in the message text is compared as well.
  t.bind("Rows", [&rows](std::int64_t n) -> Result<std::vector<AwkwardRow>> {
    if (n < 0) return fail(ErrorKind::invalid_input, "数量 \"无效\"");
    return std::vector<AwkwardRow>(rows.begin(), rows.begin() + std::min<std::int64_t>(n, std::ssize(rows)));
  });
  // Said builds its Answer through envelope_answer, with a message holding quotes and a newline.
  t.bind("Said",
         [&rows]() -> Answer { return envelope_answer(Result<std::vector<AwkwardRow>>(rows), "共 \"4\" 条\n"); });
  // A long list whose first rows are short and later ones long, so the text
  // sized from its first rows still has to grow.
  t.bind("Many", [&rows](std::int64_t n) -> Result<std::vector<AwkwardRow>> {
    std::vector<AwkwardRow> many;
    for (std::int64_t i = 0; i < n; ++i) {
      // Row i cycles through the four rows, and its name grows by one x per hundred rows, so row
      // 2999 of 3000 gets 29 extra bytes.
      AwkwardRow row = rows[static_cast<std::size_t>(i) % rows.size()];
      row.name += std::string(static_cast<std::size_t>(i / 100), 'x');
      many.push_back(std::move(row));
    }
    return many;
  });
  struct Case {
    const char* name;
    Json args;
  };
  const Case cases[] = {
      {"Rows", Json::array({4})},   {"Rows", Json::array({1})},    {"Rows", Json::array({0})},
      {"Rows", Json::array({-1})},  {"Rows", Json::array({"四"})}, {"Said", Json::array()},
      {"Many", Json::array({513})}, {"Many", Json::array({3000})},
  };
  // Every case runs through both call and call_text. The text must equal to_text of the tree
  // answer, and call_text leaves value null, so its answer comes only as text.
  for (const auto& c : cases) {
    CallOutcome tree = t.call(c.name, c.args);
    CallOutcome text = t.call_text(c.name, c.args);
    ASSERT_TRUE(tree.ok && text.ok) << c.name << " " << c.args;
    EXPECT_EQ(text.text, to_text(tree.value)) << c.name << " " << c.args;
    EXPECT_TRUE(text.value.is_null());
  }
  EXPECT_EQ(t.call_text("Rows", Json::array({0})).text, R"({"success":true,"message":"","data":[]})");
  const Json four = t.call("Rows", Json::array({4})).value;
  EXPECT_EQ(four["data"].size(), 4u);
  // Row 1's amount is NaN, and the parsed text holds null in its place, so non-finite doubles are
  // written as null.
  EXPECT_EQ(Json::parse(t.call_text("Rows", Json::array({4})).text)["data"][1]["amount"], nullptr);

  // The window's asynchronous calls take the answer as text too.
  std::promise<CallOutcome> async;
  // call_async also delivers text, matching the tree answer to the same call.
  t.call_async("Rows", Json::array({4}), [&](CallOutcome o) { async.set_value(std::move(o)); });
  EXPECT_EQ(async.get_future().get().text, to_text(four));
}

}  // namespace
}  // namespace orlu
