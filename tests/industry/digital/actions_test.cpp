// The digital module's dispatch: exact names, the four ways of reading
// parameters, the id check, and what the current industry shows.
#include "industry/digital/actions.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "industry/action_entry.h"
#include "industry/digital/digital_fixture.h"
#include "industry/no_database.h"
#include "industry/registry.h"

namespace orlu::industry::digital {
namespace {

struct EchoParams {
  std::int64_t id = 0;
  std::string name;
  double qty = 0;
};
ORLU_ACTION_PARAMS(EchoParams, id, name, qty)

int runs = 0;

// Answers what it read, or the reading's refusal.
Result<ActionOutcome> echo(const ActionCall& call) {
  ++runs;
  auto p = call.read<EchoParams>({.id = -1, .name = "default", .qty = -1});
  if (!p) return std::unexpected(p.error());
  return ActionOutcome{"", Json{{"id", p->id}, {"name", p->name}, {"qty", p->qty}, {"checked_id", call.id}}};
}

constexpr DigitalAction kTestActions[] = {
    {"Lenient", ParamDecoding::kLenient, false, echo},   {"Strict", ParamDecoding::kStrict, false, echo},
    {"Short", ParamDecoding::kStrictShort, false, echo}, {"None", ParamDecoding::kNone, false, echo},
    {"NeedsId", ParamDecoding::kLenient, true, echo},    {"NotBuilt", ParamDecoding::kLenient, false, nullptr},
};

PsiResult call(const std::string& action, const std::string& params) {
  return module_action_answer(dispatch(kTestActions, orlu::testing::no_database(), action, params));
}

TEST(DigitalDispatch, NamesMatchWholeAndByteForByte) {
  reset_registry_for_tests();
  register_builtin_modules();
  for (const std::string name :
       {"listbomtemplates", " ListBomTemplates", "ListBomTemplates ", "digital.ListBomTemplates", "", "NoSuchAction"}) {
    Json answer = module_action_answer(Get("digital")->HandleAction(orlu::testing::no_database(), name, "{}"));
    EXPECT_EQ(answer, (Json{{"success", false}, {"message", "未知方法: " + name}})) << "[" << name << "]";
  }
  reset_registry_for_tests();

  EXPECT_TRUE(call("Lenient", "{}").success);
  for (const std::string name : {"lenient", "Lenient ", "NotBuilt", "Lenient\n"}) {
    EXPECT_EQ(call(name, "{}").message, "未知方法: " + name);
  }
}

TEST(DigitalDispatch, TheTableHoldsThirtySixDistinctActions) {
  auto table = action_table();
  ASSERT_EQ(table.size(), 36u);
  std::set<std::string_view> names;
  std::size_t with_id = 0;
  for (const auto& a : table) {
    names.insert(a.name);
    if (a.needs_id) {
      ++with_id;
      // The id is read leniently, so the action's own reading must be too.
      EXPECT_EQ(a.decoding, ParamDecoding::kLenient) << a.name;
    }
  }
  EXPECT_EQ(names.size(), 36u);
  EXPECT_EQ(with_id, 11u);
}

TEST(DigitalDispatch, EachActionReadsItsParametersItsOwnWay) {
  struct Case {
    std::string action, params;
    bool success;
    std::string message;  // the refusal; for strict errors its prefix
    Json data;
  };
  const Json zero_read = {{"id", -1}, {"name", "default"}, {"qty", -1.0}, {"checked_id", 0}};
  const std::vector<Case> cases = {
      {"Lenient",
       R"({"id":3,"name":"a","qty":2.5})",
       true,
       "",
       {{"id", 3}, {"name", "a"}, {"qty", 2.5}, {"checked_id", 0}}},
      // A value of the wrong type keeps its default; the rest is read.
      {"Lenient",
       R"({"name":5,"qty":2})",
       true,
       "",
       {{"id", -1}, {"name", "default"}, {"qty", 2.0}, {"checked_id", 0}}},
      {"Lenient", "not json", true, "", zero_read},
      {"Strict", R"({"name":"b"})", true, "", {{"id", -1}, {"name", "b"}, {"qty", -1.0}, {"checked_id", 0}}},
      {"Strict", "not json", false, "参数解析失败: ", nullptr},
      {"Strict", R"({"name":5})", false, "参数解析失败: ", nullptr},
      {"Short", "not json", false, "参数解析失败", nullptr},
      {"Short", R"({"qty":"2"})", false, "参数解析失败", nullptr},
      {"Short", R"({"qty":2})", true, "", {{"id", -1}, {"name", "default"}, {"qty", 2.0}, {"checked_id", 0}}},
      {"None", "not json", true, "", zero_read},
      {"None", R"({"name":"ignored"})", true, "", zero_read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + c.params);
    auto answer = call(c.action, c.params);
    EXPECT_EQ(answer.success, c.success);
    if (c.success) {
      EXPECT_EQ(answer.data, c.data);
    } else if (c.action == "Strict") {
      // The decoder's own text follows the prefix.
      EXPECT_TRUE(answer.message.starts_with(c.message)) << answer.message;
      EXPECT_GT(answer.message.size(), c.message.size());
    } else {
      EXPECT_EQ(answer.message, c.message);
    }
  }
}

TEST(DigitalDispatch, AnIdOfZeroIsRefusedBeforeTheActionRuns) {
  for (const std::string params : {"{}", R"({"id":0})", R"({"id":"5"})", R"({"id":null})", "not json", ""}) {
    runs = 0;
    auto answer = call("NeedsId", params);
    EXPECT_EQ(Json(answer), (Json{{"success", false}, {"message", "无效ID"}})) << params;
    EXPECT_EQ(runs, 0) << params;
  }
  auto answer = call("NeedsId", R"({"id":7,"name":"x"})");
  ASSERT_TRUE(answer.success);
  EXPECT_EQ(answer.data["checked_id"], 7);
  EXPECT_EQ(answer.data["name"], "x");
}

class DigitalIndustry : public orlu::testing::DigitalBookTest {};

TEST_F(DigitalIndustry, CurrentIndustryShowsTheDigitalAttributesAndMenus) {
  auto answer = current_industry(BookView{.db = db_handle(), .industry = "digital"});
  ASSERT_TRUE(answer) << answer.error().message;
  const Json data = *answer;
  EXPECT_EQ(data["industry_type"], "digital");
  EXPECT_EQ(data["industry_name"], "3C数码");
  EXPECT_EQ(data["industry_icon"], "Monitor");
  EXPECT_EQ(data["product_mode"], "flat");
  ASSERT_EQ(data["product_attrs"].size(), 15u);
  for (const auto& attr : data["product_attrs"]) EXPECT_EQ(attr["required"], false) << attr;
  EXPECT_EQ(data["product_attrs"][5], Json({{"key", "memory_type"},
                                            {"label", "内存类型"},
                                            {"type", "select"},
                                            {"required", false},
                                            {"options", R"(["DDR5","DDR4","DDR3",""])"}}));

  std::vector<std::string> keys;
  for (const auto& item : data["menus"]) keys.push_back(item["key"].get<std::string>());
  ASSERT_GE(keys.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 11),
            (std::vector<std::string>{"assembly", "disassembly", "peer_transfer", "repair", "exchange", "trade_in",
                                      "sn_tracking", "warranty_reminder", "peer_statement", "digital_report",
                                      "price_trend"}));
  EXPECT_EQ(data["menus"][10], Json({{"key", "price_trend"},
                                     {"label", "价格走势"},
                                     {"icon", "TrendingUp"},
                                     {"group", "统计分析"},
                                     {"sort", 81}}));
}

TEST_F(DigitalIndustry, ActionsReachTheModuleThroughTheEntry) {
  const BookView book{.db = db_handle(), .industry = "digital"};
  EXPECT_EQ(Json(module_action_answer(run_action(book, " ListBomTemplates", "{}"))),
            (Json{{"success", false}, {"message", "未知方法:  ListBomTemplates"}}));
  EXPECT_EQ(Json(module_action_answer(run_action(book, "digital.listbomtemplates", "{}"))),
            (Json{{"success", false}, {"message", "未知方法: listbomtemplates"}}));
}

}  // namespace
}  // namespace orlu::industry::digital
