// Commission rules, the settlement-cycle settings and the participants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/commission/commission_fixture.h"
#include "industry/commission/config.h"
#include "industry/commission/rules.h"

namespace orlu::industry::commission {
namespace {

using testing::CommissionTest;

// Each case breaks one field of an otherwise valid rule and compares only the message prefix,
// since some messages end in parser detail. A name of only spaces counts as empty.
TEST_F(CommissionTest, SavingARuleChecksItsFieldsInOrder) {
  const Json valid = {{"name", "基础"},      {"base_type", "amount"}, {"calc_type", "percent"},
                      {"scope_type", "all"}, {"staff_scope", "all"},  {"rate", 3}};
  // A rate sent as the string 3 fails at parsing rather than at validation. A product or category
  // scope needs a positive scope id, so 0 and -1 are both refused.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"name", "  "}}, "方案名称不能为空"},
      {{{"base_type", "gross"}}, "提成基数无效"},
      {{{"calc_type", "fixed"}}, "提成方式无效"},
      {{{"scope_type", "brand"}}, "适用范围无效"},
      {{{"scope_type", "product"}, {"scope_id", 0}}, "请选择适用的分类/商品"},
      {{{"scope_type", "category"}, {"scope_id", -1}}, "请选择适用的分类/商品"},
      {{{"staff_scope", "member"}}, "请选择适用的员工"},
      {{{"tiers", "{}"}}, "阶梯配置无效: "},
      {{{"tiers", "[{\"threshold\":\"x\"}]"}}, "阶梯配置无效: "},
      {{{"rate", "3"}}, "参数解析失败: "},
  };
  for (const auto& [change, message] : cases) {
    Json rule = valid;
    rule.update(change);
    PsiResult r = action("SaveCommissionRule", rule);
    EXPECT_FALSE(r.success) << change;
    EXPECT_EQ(r.message.substr(0, message.size()), message) << change << " " << r.message;
  }
  // Params that are not JSON fail at parsing, and none of the refused rules reached the table.
  EXPECT_EQ(action("SaveCommissionRule", "not json").message.rfind("参数解析失败: ", 0), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_rule"), 0);

  // Accepted: all products with scope id 0, an empty tier list, another staff scope.
  for (const Json& change : {Json{{"scope_id", 0}}, Json{{"tiers", "[]"}}, Json{{"staff_scope", "team"}}}) {
    // Scope id 0 is fine with the all scope, an empty tier list is valid, and a staff scope other
    // than all or member needs no member.
    Json rule = valid;
    rule.update(change);
    PsiResult r = action("SaveCommissionRule", rule);
    EXPECT_TRUE(r.success) << change << r.message;
    EXPECT_EQ(r.message, "保存成功");
  }
}

// Fields are stored as sent, so the name stays untrimmed, although a blank name is refused. The
// list sorts by priority descending; at equal priority the later id comes first, as third before
// first shows.
TEST_F(CommissionTest, RulesAreStoredAsSentAndListedByPriority) {
  EXPECT_EQ(action("ListCommissionRules").data, Json::array());
  PsiResult saved = action("SaveCommissionRule", Json{{"name", " 甲 "},
                                                      {"base_type", "profit"},
                                                      {"calc_type", "percent"},
                                                      {"scope_type", "all"},
                                                      {"staff_scope", "all"},
                                                      {"rate", 2.5},
                                                      {"tiers", "[{\"threshold\":1000,\"rate\":3}]"},
                                                      {"priority", 1}});
  ASSERT_TRUE(saved.success) << saved.message;
  const auto first = saved.data["id"].get<std::int64_t>();
  const auto second = rule({{"name", "乙"}, {"priority", 5}});
  const auto third = rule({{"name", "丙"}, {"priority", 1}});

  Json list = action("ListCommissionRules").data;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], second);
  EXPECT_EQ(list[1]["id"], third);
  EXPECT_EQ(list[2]["id"], first);
  EXPECT_EQ(list[2]["name"], " 甲 ") << "stored untrimmed";
  EXPECT_EQ(list[2]["status"], 0) << "a rule saved without status is inactive";
  EXPECT_EQ(list[2]["rate"], 2.5);
  EXPECT_EQ(list[2]["tiers"], "[{\"threshold\":1000,\"rate\":3}]");
  EXPECT_EQ(list[2].size(), 16u);

  // Updating an id that no row has changes nothing and still answers success.
  EXPECT_TRUE(
      action(
          "SaveCommissionRule",
          Json{{"id", 999}, {"name", "无"}, {"base_type", "amount"}, {"calc_type", "percent"}, {"scope_type", "all"}})
          .success);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_rule"), 3);

  // An id of 0 counts as missing. Deleting the same id twice answers the same success, so deletion
  // does not check that a row existed.
  EXPECT_EQ(action("DeleteCommissionRule", Json{{"id", 0}}).message, "缺少 ID");
  EXPECT_EQ(action("DeleteCommissionRule", Json{{"id", second}}).message, "已删除");
  EXPECT_EQ(action("DeleteCommissionRule", Json{{"id", second}}).message, "已删除");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_rule"), 2);
}

// parseTiers sorts by threshold ascending. tier_rate_at gives the base rate 1 below the first
// threshold and each tier's rate from its threshold on, so 1000 itself pays 2. A JSON object
// instead of an array is refused.
TEST_F(CommissionTest, TiersAreSortedAndReachedThresholdsSetTheRate) {
  auto tiers = parseTiers("[{\"threshold\":5000,\"rate\":3},{\"threshold\":1000,\"rate\":2}]");
  ASSERT_TRUE(tiers.has_value());
  ASSERT_EQ(tiers->size(), 2u);
  EXPECT_EQ((*tiers)[0].threshold, 1000);
  const std::vector<std::pair<double, double>> cases = {{0, 1}, {999.99, 1}, {1000, 2}, {4999, 2}, {5000, 3}};
  for (const auto& [base, rate] : cases) EXPECT_EQ(tier_rate_at(1, *tiers, base), rate) << base;
  EXPECT_FALSE(parseTiers("{}").has_value());
}

// year is refused like day, and custom needs more than 0 days. Stored values read back as strings,
// so a saved 7 answers as "7".
TEST_F(CommissionTest, ConfigDefaultsAndSaving) {
  EXPECT_EQ(action("GetCommissionConfig").data, (Json{{"settle_cycle", "month"}, {"settle_cycle_days", "30"}}));
  EXPECT_EQ(action("SaveCommissionConfig", Json{{"settle_cycle", "year"}}).message, "结算周期无效");
  EXPECT_EQ(action("SaveCommissionConfig", Json{{"settle_cycle", "custom"}, {"settle_cycle_days", 0}}).message,
            "自定义周期天数必须大于0");
  EXPECT_EQ(action("SaveCommissionConfig", "[").message.rfind("参数解析失败: ", 0), 0u);
  EXPECT_EQ(action("SaveCommissionConfig", Json{{"settle_cycle", "custom"}, {"settle_cycle_days", 7}}).message,
            "保存成功");
  EXPECT_EQ(action("GetCommissionConfig").data, (Json{{"settle_cycle", "custom"}, {"settle_cycle_days", "7"}}));
  // Days of 0 leave the stored days as they were.
  EXPECT_TRUE(action("SaveCommissionConfig", Json{{"settle_cycle", "month"}, {"settle_cycle_days", 0}}).success);
  EXPECT_EQ(action("GetCommissionConfig").data, (Json{{"settle_cycle", "month"}, {"settle_cycle_days", "7"}}));
  // An empty stored cycle reads back as the month default.
  exec("UPDATE commission_config SET value = '' WHERE key = 'settle_cycle'");
  EXPECT_EQ(action("GetCommissionConfig").data["settle_cycle"], "month");
}

// 2024-03-15 is a Friday, so its week runs from Monday the 11th to Sunday the 17th. Quarters
// follow the calendar quarters, and months keep February 29 of 2024.
TEST_F(CommissionTest, PeriodRangeOfEachCycle) {
  struct Case {
    std::string cycle, days, date, from, to;
  };
  // With custom days, 30 days give 2024-02-24 to 2024-03-24 for 2024-03-15, and 7 days give
  // 2024-03-09 to 2024-03-15. Days that are not a number act as 30, and a date that cannot be read
  // falls back to today.
  const std::vector<Case> cases = {
      {"week", "", "2024-03-15", "2024-03-11", "2024-03-17"},
      {"week", "", "2024-03-17", "2024-03-11", "2024-03-17"},  // a Sunday ends its week
      {"week", "", "2024-03-18", "2024-03-18", "2024-03-24"},
      {"month", "", "2024-03-15", "2024-03-01", "2024-03-31"},
      {"month", "", "2024-02-29", "2024-02-01", "2024-02-29"},
      {"", "", "2024-03-15", "2024-03-01", "2024-03-31"},  // no setting: month
      {"quarter", "", "2024-03-15", "2024-01-01", "2024-03-31"},
      {"quarter", "", "2024-11-30", "2024-10-01", "2024-12-31"},
      {"custom", "30", "2024-03-15", "2024-02-24", "2024-03-24"},
      {"custom", "7", "2024-03-15", "2024-03-09", "2024-03-15"},
      {"custom", "abc", "2024-03-15", "2024-02-24", "2024-03-24"},  // not a number: 30
      {"month", "", "not a date", "2024-03-01", "2024-03-31"},      // today, 2024-03-20
  };
  for (const auto& c : cases) {
    // The config is cleared for each case, so an unset cycle or day count is truly absent and not
    // left over from the case before.
    exec("DELETE FROM commission_config");
    if (!c.cycle.empty()) exec("INSERT INTO commission_config (key, value) VALUES ('settle_cycle', ?)", {c.cycle});
    if (!c.days.empty()) exec("INSERT INTO commission_config (key, value) VALUES ('settle_cycle_days', ?)", {c.days});
    const Period p = periodRange(db(), c.date);
    EXPECT_EQ(p.from, c.from) << c.cycle << " " << c.date;
    EXPECT_EQ(p.to, c.to) << c.cycle << " " << c.date;
  }
}

// Saving keeps one row per member id. A negative id is skipped, status 5 is stored as 1, and
// members left out of a later list are set to status 0 rather than deleted.
TEST_F(CommissionTest, SavingStaffReplacesTheParticipantList) {
  EXPECT_EQ(action("ListCommissionStaff").data, Json::array());
  Json staff = Json::array({{{"member_id", 3}, {"member_name", "甲"}, {"status", 5}, {"remark", "r"}},
                            {{"member_id", 4}, {"member_name", "乙"}, {"status", 0}},
                            {{"member_id", -1}, {"member_name", "负"}, {"status", 1}}});
  EXPECT_EQ(action("SaveCommissionStaff", Json{{"staff", staff}}).message, "保存成功");
  Json list = action("ListCommissionStaff").data;
  ASSERT_EQ(list.size(), 2u) << "a negative member id is skipped";
  EXPECT_EQ(list[0],
            (Json{{"id", list[0]["id"]}, {"member_id", 3}, {"member_name", "甲"}, {"status", 1}, {"remark", "r"}}));
  EXPECT_EQ(list[1]["status"], 0);

  // The member left out stays with status 0; a listed one is renamed in place.
  EXPECT_TRUE(action("SaveCommissionStaff",
                     Json{{"staff", Json::array({{{"member_id", 4}, {"member_name", "乙2"}, {"status", 1}}})}})
                  .success);
  list = action("ListCommissionStaff").data;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["status"], 0);
  EXPECT_EQ(list[1]["member_name"], "乙2");
  EXPECT_EQ(list[1]["status"], 1);

  // An empty list deactivates everyone, while a staff field that is not an array fails at parsing.
  EXPECT_TRUE(action("SaveCommissionStaff", Json{{"staff", Json::array()}}).success);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_staff WHERE status = 1"), 0);
  EXPECT_EQ(action("SaveCommissionStaff", Json{{"staff", "x"}}).message.rfind("参数解析失败: ", 0), 0u);
}

// Action names match exactly: the singular ListCommissionRule is not ListCommissionRules, so it
// answers the in-development message with its name.
TEST_F(CommissionTest, OtherActionNamesAreNotHandled) {
  EXPECT_EQ(action("ListCommissionRule").message, "功能开发中: ListCommissionRule");
}

}  // namespace
}  // namespace orlu::industry::commission
