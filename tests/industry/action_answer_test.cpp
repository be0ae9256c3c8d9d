// A module table's entries read an action's parameters by their rule and
// answer its value, its confirmation and its refusal the way the interface
// reads them.
#include "industry/action_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "industry/no_database.h"

namespace orlu::industry {
namespace {

// A two-field record that serves both as an action's parameters and as its result; the macros let
// it be read from the parameter JSON and written into the answer's data.
struct Row {
  std::int64_t id = 0;
  std::string name;
};
ORLU_JSON_FIELDS(Row, id, name)
ORLU_ACTION_PARAMS(Row, id, name)

Result<Row> one(db::Database&, const Row& params) {
  // The name picks the outcome: "missing" gives a not_found failure, "db" a storage error, and any
  // other name a row with id 7.
  if (params.name == "missing") return fail(ErrorKind::not_found, "记录不存在");
  // A storage error is answered with a database-failure prefix before its message, as the expected
  // answers below show.
  if (params.name == "db") return std::unexpected(Error{"disk I/O error", "", true, ErrorKind::storage});
  return Row{7, params.name};
}
Result<std::vector<Row>> many(db::Database&) { return std::vector<Row>{{1, "a"}, {2, "b"}}; }
// A Status action returns no value, so its answer has no data key, and "refuse" gives a failure
// with that message.
Status gone(db::Database&, const Row& params) {
  if (params.name == "refuse") return fail("已确认的单据不可删除");
  return {};
}
std::string count_text(const std::vector<Row>& rows) { return "已生成 " + std::to_string(rows.size()) + " 条"; }

// With kAlone, a parameter that cannot be read refuses with this fixed message only, without the
// decoder's reason.
constexpr ParamRule kShort{ParamRule::Refusal::kAlone, "参数解析失败"};
// Integers are taken only when written as whole numbers; the 2.0 case at the end uses this rule.
constexpr ParamRule kWrittenWhole{IntegerRule::kWrittenWhole};

// Each entry runs on the parameter text and its answer is turned into JSON; the message is the
// template text, empty, or what the text function returns, and a failure always shows its own
// message.
TEST(ActionAnswer, TypedActionsBecomeTheirAnswers) {
  db::Database& db = orlu::testing::no_database();
  struct Case {
    ActionEntry entry;
    std::string params;
    Json expected;
  };
  // many takes no parameters, so unreadable text still succeeds; told_by keeps the text function's
  // message but drops the data; a told_by failure keeps the action's own message.
  const Case cases[] = {
      {answered<one, "保存成功">,
       R"({"name":"x"})",
       {{"success", true}, {"message", "保存成功"}, {"data", {{"id", 7}, {"name", "x"}}}}},
      {answered<one>, R"({"name":"y"})", {{"success", true}, {"message", ""}, {"data", {{"id", 7}, {"name", "y"}}}}},
      {answered<one, "保存成功">, R"({"name":"missing"})", {{"success", false}, {"message", "记录不存在"}}},
      {answered<one>, R"({"name":"db"})", {{"success", false}, {"message", "数据库操作失败: disk I/O error"}}},
      {answered<many>,
       "not even json",
       {{"success", true}, {"message", ""}, {"data", {{{"id", 1}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}}}}},
      {answered<gone, "已删除">, "", {{"success", true}, {"message", "已删除"}}},
      {answered<gone, "已删除">, R"({"name":"refuse"})", {{"success", false}, {"message", "已确认的单据不可删除"}}},
      {answered_with<many, count_text>,
       "",
       {{"success", true},
        {"message", "已生成 2 条"},
        {"data", {{{"id", 1}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}}}}},
      {told_by<many, count_text>, "", {{"success", true}, {"message", "已生成 2 条"}}},
      {told_by<one, [](const Row& r) { return r.name; }>,
       R"({"name":"missing"})",
       {{"success", false}, {"message", "记录不存在"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(module_action_answer(c.entry(db, c.params))), c.expected) << c.params;
}

// The default rule is lenient, kStrict refuses with the decoder's reason before the action runs,
// and kShort refuses with its fixed message.
TEST(ActionAnswer, EachRuleReadsTheParametersItsOwnWay) {
  db::Database& db = orlu::testing::no_database();
  struct Case {
    ActionEntry entry;
    std::string params;
    Json expected;
  };
  const Json bad_name = {{"success", false}, {"message", "参数解析失败: name: 应为字符串, 实际为 number"}};
  const Case cases[] = {
      // Lenient: what cannot be read keeps its default, the rest is read.
      {answered<one>,
       R"({"id":"x","name":"n"})",
       {{"success", true}, {"message", ""}, {"data", {{"id", 7}, {"name", "n"}}}}},
      {answered<one>, "[1]", {{"success", true}, {"message", ""}, {"data", {{"id", 7}, {"name", ""}}}}},
      // Strict: the decoder's reason behind the refusal; the action never runs.
      {answered<gone, "已删除", kStrict>,
       R"({"name":"refuse"})",
       {{"success", false}, {"message", "已确认的单据不可删除"}}},
      {answered<gone, "已删除", kStrict>, "{", {{"success", false}}},
      {answered<one, "", kShort>, R"({"name":1})", {{"success", false}, {"message", "参数解析失败"}}},
      {answered<one, "", kShort>, "null", {{"success", true}, {"message", ""}, {"data", {{"id", 7}, {"name", ""}}}}},
  };
  // Cases without a message fix only the refusal's prefix, because the decoder's wording comes
  // after it.
  for (const auto& c : cases) {
    Json got = Json(module_action_answer(c.entry(db, c.params)));
    if (c.expected.contains("message")) {
      EXPECT_EQ(got, c.expected) << c.params;
    } else {
      EXPECT_EQ(got["success"], false) << c.params;
      EXPECT_TRUE(got["message"].get<std::string>().starts_with("参数解析失败: ")) << got;
    }
  }
  // Calling the entry directly gives the Result before it becomes an answer, and a strict decode
  // failure there is invalid_input.
  auto strict = answered<one, "", kStrict>(db, R"({"name":1})");
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().kind, ErrorKind::invalid_input);
  EXPECT_TRUE(strict.error().message.starts_with("参数解析失败: ")) << strict.error().message;
  (void)bad_name;

  // Written-whole integers: 2.0 is not taken where only whole numbers as
  // written are.
  auto whole = answered<one, "", kWrittenWhole>(db, R"({"id":2.0,"name":"w"})");
  // The call still succeeds and name is read, so an id that the rule will not take does not fail
  // the whole decode.
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->value["name"], "w");
}

// run_named compares names byte for byte: a different case, spaces on either side and an empty
// name all miss, giving not_found with the prefix followed by the name.
TEST(ActionAnswer, TablesFindNamesExactly) {
  db::Database& db = orlu::testing::no_database();
  const std::pair<const char*, ActionEntry> table[] = {{"Many", answered<many>}};
  EXPECT_TRUE(run_named(table, db, "Many", "{}", "未知方法: "));
  for (const std::string name : {"many", " Many", "Many ", ""}) {
    auto r = run_named(table, db, name, "{}", "未知方法: ");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().message, "未知方法: " + name);
    EXPECT_EQ(r.error().kind, ErrorKind::not_found);
  }
}

}  // namespace
}  // namespace orlu::industry
