/*
 * Membership levels and the points rule, exercised against a fresh book. A new book lists three
 * seeded levels and a default rule without writing any setting rows. Stored rule values that do
 * not parse or fall out of range fall back one by one. Saves are validated, levels are matched to
 * spending by threshold with sort order breaking ties, and level edits or deletes re-level members
 * who are not locked. The fixture reads ids straight from SQL and writes raw settings so that
 * invalid stored values can be set up.
 */
#include "pos/vip_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::json_of;

class VipLevels : public testing::OrderBookTest {
 protected:
  // Lists through vip_level_list, records a failure, and answers an empty vector so the caller's
  // own checks still run.
  std::vector<PsiVipLevel> levels() {
    auto r = vip_level_list();
    EXPECT_TRUE(testing::succeeded(r));
    return r ? *r : std::vector<PsiVipLevel>{};
  }
  std::int64_t level_id(const std::string& name) {
    return scalar("SELECT id FROM vip_level WHERE name = ?", {name}).as_int();
  }
  std::int64_t member_level(std::int64_t member) {
    return scalar("SELECT level_id FROM vip_member WHERE id = ?", {member}).as_int();
  }
  // An id of 0 saves a new level; passing an existing id updates that level, as the rename and
  // threshold tests do.
  Result<PsiVipLevel> save(const std::string& name, double discount, std::int64_t id = 0, double threshold = 0) {
    PsiVipLevel level;
    level.id = id;
    level.name = name;
    level.discount = discount;
    level.threshold = threshold;
    return vip_level_save(level);
  }
  // Writes the setting row directly, bypassing vip_point_rule_save validation, so the fallback
  // test can store text that the save would refuse.
  void set_rule(const char* key, const char* value) {
    exec("INSERT OR REPLACE INTO vip_setting (key, value) VALUES (?, ?)", {key, value});
  }
};

TEST_F(VipLevels, NewBookHasTheDefaultLevelsAndRule) {
  auto list = levels();
  ASSERT_EQ(list.size(), 3u);
  struct Expected {
    const char* name;
    double threshold;
    double discount;
  };
  // Listed in this order; discount is on the 1-100 scale named in the level save error, so 100 is
  // full price.
  const Expected expected[] = {{"普通", 0, 100}, {"银卡", 1000, 95}, {"金卡", 5000, 90}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].name, expected[i].name);
    EXPECT_DOUBLE_EQ(list[i].threshold, expected[i].threshold);
    EXPECT_DOUBLE_EQ(list[i].discount, expected[i].discount);
    EXPECT_DOUBLE_EQ(list[i].point_rate, 1);
    EXPECT_EQ(list[i].members, 0);
  }
  // The default rule of 100 points per yuan and a 50 percent cap is answered while vip_setting is
  // still empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_setting"), 0);
  EXPECT_EQ(json_of(vip_point_rule_get()), Json({{"points_per_yuan", 100}, {"max_deduct_pct", 50}}));

  // Members are counted per level, frozen ones included.
  const std::int64_t frozen = add_member("甲");
  // Status 0 marks the member frozen; it is still counted under the gold level.
  exec("UPDATE vip_member SET level_id = ?, status = 0 WHERE id = ?", {level_id("金卡"), frozen});
  EXPECT_EQ(levels()[2].members, 1);
}

TEST_F(VipLevels, StoredRuleFallsBackOnBadValues) {
  struct Case {
    const char* points;
    const char* pct;
    int want_points;
    int want_pct;
  };
  // Each value falls back on its own. Points must be a positive whole number, so "abc", "0", "-5"
  // and "12x" read 100. The cap must lie in 0..100, so "101", "-1" and " 5" (leading space) read
  // 50, while "0" and "100" are kept.
  const Case cases[] = {
      {"abc", "101", 100, 50}, {"0", "-1", 100, 50}, {"-5", "0", 100, 0}, {"7", "100", 7, 100}, {"12x", " 5", 100, 50},
  };
  for (const auto& c : cases) {
    set_rule("points_per_yuan", c.points);
    set_rule("max_deduct_pct", c.pct);
    // Read through psiVipGetPointRule on the database handle, which answers the rule struct
    // directly rather than a result.
    auto rule = psiVipGetPointRule(db());
    EXPECT_EQ(rule.points_per_yuan, c.want_points) << c.points;
    EXPECT_EQ(rule.max_deduct_pct, c.want_pct) << c.pct;
  }
}

TEST_F(VipLevels, SavingThePointRule) {
  // Points of 0 are refused, and the cap is checked at both ends; 100 itself is accepted below.
  EXPECT_EQ(error_text(vip_point_rule_save(0, 10)), "抵现比例必须大于 0");
  EXPECT_EQ(error_text(vip_point_rule_save(10, 101)), "抵扣上限须在 0-100 之间");
  EXPECT_EQ(error_text(vip_point_rule_save(10, -1)), "抵扣上限须在 0-100 之间");
  EXPECT_TRUE(testing::succeeded(vip_point_rule_save(20, 100)));
  EXPECT_EQ(json_of(vip_point_rule_get()), Json({{"points_per_yuan", 20}, {"max_deduct_pct", 100}}));
  EXPECT_TRUE(testing::succeeded(vip_point_rule_save(30, 40)));
  EXPECT_EQ(json_of(vip_point_rule_get()), Json({{"points_per_yuan", 30}, {"max_deduct_pct", 40}}));

  // A write that fails is reported, and neither value is kept.
  exec(
      "CREATE TRIGGER refuse_cap BEFORE UPDATE ON vip_setting WHEN NEW.key = 'max_deduct_pct' "
      "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
  EXPECT_EQ(error_text(vip_point_rule_save(60, 70)), "数据库操作失败: 磁盘已满");
  EXPECT_EQ(json_of(vip_point_rule_get()), Json({{"points_per_yuan", 30}, {"max_deduct_pct", 40}}));
}

TEST_F(VipLevels, LevelSaveRules) {
  struct Case {
    double discount;
    bool ok;
  };
  // 0, negative values and values above 100 are refused with one message, while 0.5 and 100 pass.
  // The counter gives every name a distinct value so the name rules do not interfere.
  const Case cases[] = {{0, false}, {100.5, false}, {-3, false}, {0.5, true}, {100, true}};
  int n = 0;
  for (const auto& c : cases) {
    auto r = save("等级" + std::to_string(++n), c.discount);
    EXPECT_EQ(r.has_value(), c.ok) << c.discount;
    EXPECT_EQ(error_text(r), c.ok ? "" : "折扣需在 1-100 之间（95=95折）");
  }
  // Names are trimmed before the empty and duplicate checks, so a name of blanks and tabs is empty
  // and " 银卡 " collides with the seeded level.
  EXPECT_EQ(error_text(save(" \t", 90)), "等级名称不能为空");
  EXPECT_EQ(error_text(save("银卡", 90)), "等级名称已存在");
  EXPECT_EQ(error_text(save(" 银卡 ", 90)), "等级名称已存在");

  // Renaming a level to its own name passes; the name is trimmed.
  const std::int64_t silver = level_id("银卡");
  // The trailing ideographic space is trimmed too. Saving under silver's own id excludes that
  // level from the duplicate check.
  auto renamed = save(" 银卡　", 92, silver, 1000);
  ASSERT_TRUE(testing::succeeded(renamed));
  EXPECT_EQ(renamed->name, "银卡");
  EXPECT_EQ(renamed->id, silver);
  EXPECT_DOUBLE_EQ(scalar("SELECT discount FROM vip_level WHERE id = ?", {silver}).as_double(), 92);

  PsiVipLevel added;
  added.name = " 钻石 ";
  added.threshold = 20000;
  added.discount = 85;
  added.point_rate = 2;
  added.color = "#000";
  added.sort_order = 9;
  // The members value passed in is echoed back in the result but not stored; the listing recounts
  // members from vip_member.
  added.members = 42;
  auto r = vip_level_save(added);
  ASSERT_TRUE(testing::succeeded(r));
  EXPECT_EQ(r->id, level_id("钻石"));
  EXPECT_EQ(r->members, 42);  // as passed in
  EXPECT_EQ(levels().back().name, "钻石");
  EXPECT_EQ(levels().back().members, 0);
}

TEST_F(VipLevels, AutomaticLevel) {
  const std::int64_t base = level_id("普通");
  const std::int64_t silver = level_id("银卡");
  struct Case {
    double total;
    std::int64_t level;
  };
  // Thresholds are inclusive: 1000 reaches silver while 999.99 stays at the base level. A negative
  // total matches no level and answers 0.
  const Case cases[] = {{999.99, base}, {1000, silver}, {4999, silver}, {5000, level_id("金卡")}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(vipAutoLevel(db(), c.total), c.level) << c.total;

  // Equal thresholds: the lower sort order wins.
  exec("UPDATE vip_level SET sort_order = 5 WHERE id = ?", {silver});
  const std::int64_t platinum = exec("INSERT INTO vip_level (name, threshold, sort_order) VALUES ('铂金', 1000, 2)");
  EXPECT_EQ(vipAutoLevel(db(), 1500), platinum);
}

TEST_F(VipLevels, LevelChangesMoveUnlockedMembers) {
  const std::int64_t free_member = add_member("甲", 800);
  const std::int64_t locked = add_member("乙", 800);
  const std::int64_t right = add_member("丙", 50);
  exec("UPDATE vip_member SET level_locked = 1, level_id = ? WHERE id = ?", {level_id("金卡"), locked});
  // This member already sits at its automatic level; updated_at set to 'old' shows that a save
  // leaves unchanged members unwritten.
  exec("UPDATE vip_member SET level_id = ?, updated_at = 'old' WHERE id = ?", {level_id("普通"), right});

  // Lowering the silver threshold moves the unlocked member only.
  ASSERT_TRUE(testing::succeeded(save("银卡", 95, level_id("银卡"), 500)));
  EXPECT_EQ(member_level(free_member), level_id("银卡"));
  EXPECT_EQ(member_level(locked), level_id("金卡"));
  EXPECT_EQ(scalar("SELECT updated_at FROM vip_member WHERE id = ?", {right}).as_text(), "old");

  // Deleting a level frees its locked members at their automatic level.
  EXPECT_TRUE(testing::succeeded(vip_level_delete(level_id("金卡"))));
  EXPECT_EQ(member_level(locked), level_id("银卡"));
  EXPECT_EQ(scalar("SELECT level_locked FROM vip_member WHERE id = ?", {locked}).as_int(), 0);
}

TEST_F(VipLevels, DeletingEveryLevelSeedsTheDefaultsAgain) {
  const std::int64_t member = add_member("甲", 2000);
  // After every level is deleted, members are left with level 0. The next listing seeds the three
  // defaults again.
  for (const auto& level : levels()) ASSERT_TRUE(testing::succeeded(vip_level_delete(level.id)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_level"), 0);
  EXPECT_EQ(member_level(member), 0);
  EXPECT_EQ(levels().size(), 3u);  // the next membership call seeds them
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_level"), 3);
}

}  // namespace
}  // namespace orlu::pos
