// A module table's entries answer a typed action's value, its message and its
// failure the way the interface reads them.
#include "industry/action_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/no_database.h"

namespace orlu::industry {
namespace {

struct Row {
  std::int64_t id = 0;
  std::string name;
};
ORLU_JSON_FIELDS(Row, id, name)

Result<Row> one(db::Database&, const std::string& params) {
  if (params == "missing") return fail(ErrorKind::not_found, "记录不存在");
  if (params == "db") return std::unexpected(Error{"disk I/O error", "", true, ErrorKind::storage});
  return Row{7, params};
}
Result<std::vector<Row>> many(db::Database&, const std::string&) { return std::vector<Row>{{1, "a"}, {2, "b"}}; }
Status gone(db::Database&, const std::string& params) {
  if (params == "refuse") return fail("已确认的单据不可删除");
  return {};
}
std::string count_text(const std::vector<Row>& rows) { return "已生成 " + std::to_string(rows.size()) + " 条"; }

// A dispatcher of its own may pass other arguments.
Result<int> doubled(int n) { return n * 2; }

TEST(ActionAnswer, TypedActionsBecomeTheirAnswers) {
  db::Database& db = orlu::testing::no_database();
  struct Case {
    ActionResult (*entry)(db::Database&, const std::string&);
    std::string params;
    Json expected;
  };
  const Case cases[] = {
      {answered<one, "保存成功">,
       "x",
       {{"success", true}, {"message", "保存成功"}, {"data", {{"id", 7}, {"name", "x"}}}}},
      {answered<one>, "y", {{"success", true}, {"message", ""}, {"data", {{"id", 7}, {"name", "y"}}}}},
      {answered<one, "保存成功">, "missing", {{"success", false}, {"message", "记录不存在"}}},
      {answered<one>, "db", {{"success", false}, {"message", "数据库操作失败: disk I/O error"}}},
      {answered<many>,
       "",
       {{"success", true}, {"message", ""}, {"data", {{{"id", 1}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}}}}},
      {answered<gone, "已删除">, "", {{"success", true}, {"message", "已删除"}}},
      {answered<gone, "已删除">, "refuse", {{"success", false}, {"message", "已确认的单据不可删除"}}},
      {answered_with<many, count_text>,
       "",
       {{"success", true},
        {"message", "已生成 2 条"},
        {"data", {{{"id", 1}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}}}}},
      {told_by<many, count_text>, "", {{"success", true}, {"message", "已生成 2 条"}}},
      {told_by<one, [](const Row& r) { return r.name; }>, "missing", {{"success", false}, {"message", "记录不存在"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.entry(db, c.params)), c.expected) << c.params;

  EXPECT_EQ(Json(answered<doubled, "好">(21)), (Json{{"success", true}, {"message", "好"}, {"data", 42}}));
}

}  // namespace
}  // namespace orlu::industry
