// The commission of a sales order: bases, shares, fixed amounts, running
// tiers, rule matching, recomputation and claw-back.
#include "industry/commission/calc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/commission/commission_fixture.h"

namespace orlu::industry::commission {
namespace {

// Every test starts with one product and two active participants, members 7 and 8, so an order
// needs only its lines and its salesmen.
class Calc : public testing::CommissionTest {
 protected:
  void SetUp() override {
    CommissionTest::SetUp();
    product_ = add_product("笔");
    staff(7, "小王");
    staff(8, "小李");
  }
  // Runs CalcOrder directly rather than through an action, reports its error message on failure,
  // and answers all of the order's rows in id order so that whole lists can be compared.
  std::vector<Rec> calc(std::int64_t order_id) {
    auto done = CalcOrder(db(), order_id);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message);
    return records(order_id);
  }
  std::int64_t product_ = 0;
};

TEST_F(Calc, ExamplesOfBasesSharesAndFixedAmounts) {
  struct Case {
    std::string name;
    Json rule;
    std::vector<Line> lines;
    std::vector<Salesman> salesmen;
    double total, paid;
    std::vector<Rec> want;
  };
  // A paid base is the line's part of what was paid: 100 of a 200 total with 50 paid gives 25, and
  // 10% of that is 2.5. A total of 0 gives base 0 instead of a division. fixed_per_qty pays 2 per
  // unit on 3 units, 6, which a 50% share halves to 3, while the base 90 is halved to 45.
  const std::vector<Case> cases = {
      {"paid share of the line",
       {{"base_type", "paid"}, {"rate", 10}},
       {{product_, 1, 100}},
       {{7, "小王", 100}},
       200,
       50,
       {{7, 25, 10, 2.5, 0}}},
      {"paid with a total of 0",
       {{"base_type", "paid"}, {"rate", 10}},
       {{product_, 1, 100}},
       {{7, "小王", 100}},
       0,
       50,
       {{7, 0, 10, 0, 0}}},
      {"two salesmen",
       {{"rate", 5}},
       {{product_, 1, 100}},
       {{7, "小王", 60}, {8, "小李", 40}},
       -1,
       0,
       {{7, 60, 5, 3, 0}, {8, 40, 5, 2, 0}}},
      {"fixed per quantity",
       {{"calc_type", "fixed_per_qty"}, {"rate", 2}},
       {{product_, 3, 90}},
       {{7, "小王", 50}},
       -1,
       0,
       {{7, 45, 2, 3, 0}}},
      {"a share of 0 counts as 100", {{"rate", 5}}, {{product_, 1, 100}}, {{7, "小王", 0}}, -1, 0, {{7, 100, 5, 5, 0}}},
      {"a return line", {{"rate", 5}}, {{product_, -1, -100}}, {{7, "小王", 100}}, -1, 0, {{7, -100, 5, -5, 0}}},
      {"no participant row, or status 0",
       {{"rate", 5}},
       {{product_, 1, 100}},
       {{9, "外人", 50}, {10, "停", 50}},
       -1,
       0,
       {}},
  };
  // Member 10 is written inactive, and member 9 has no participant row, so the last case sees both
  // kinds of salesman skipped.
  staff(10, "停", 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the current case's rule may match, but the rows of earlier cases stay, so the check
    // below finds the single negative base of the return case.
    exec("DELETE FROM commission_rule");
    rule(c.rule);
    EXPECT_EQ(calc(order(c.lines, c.salesmen, c.total, c.paid)), c.want);
  }
  EXPECT_EQ(scalar("SELECT biz_type FROM commission_record WHERE base_amount < 0").as_text(), "sales_return");
}

// Warehouse 1 is the one every fixture order uses. The sale of 100, less 2 units at cost 30,
// leaves a profit base of 40, and 10% of that pays 4.
TEST_F(Calc, ProfitBaseUsesTheCurrentCostOfTheOrdersWarehouse) {
  set_stock(product_, 1, 10, 30);
  rule({{"base_type", "profit"}, {"rate", 10}});
  EXPECT_EQ(calc(order({{product_, 2, 100}}, {{7, "小王", 100}})), (std::vector<Rec>{{7, 40, 10, 4, 0}}));
}

TEST_F(Calc, RunningTiersFollowTheCumulativeBaseOfThePeriod) {
  // The tiers are given out of order; sorted, they read 1000 at 2 and 5000 at 3, with 1 below
  // them. The tier is chosen by the month's running base, and that base includes the line itself.
  const auto tiered = rule({{"rate", 1}, {"tiers", R"([{"threshold":5000,"rate":3},{"threshold":1000,"rate":2}])"}});
  const auto earlier = order({{product_, 1, 900}}, {{7, "小王", 100}}, -1, 0, "2024-03-02");
  EXPECT_EQ(calc(earlier), (std::vector<Rec>{{7, 900, 1, 9, 0}}));
  // Outside the month of the order: not counted.
  order({{product_, 1, 5000}}, {{7, "小王", 100}}, -1, 0, "2024-02-28");
  // The February order is calculated, so its 5000 sits in the table, yet it stays out of March's
  // running base.
  calc(earlier + 1);

  // 900 earlier in March plus this 200 makes 1100, past 1000, so the line pays 2% of 200, which is
  // 4.
  EXPECT_EQ(calc(order({{product_, 1, 200}}, {{7, "小王", 100}})), (std::vector<Rec>{{7, 200, 2, 4, 0}}));
  // The next line of the same calculation sees the line before it.
  const auto second = order({{product_, 1, 3700}, {product_, 1, 200}}, {{7, "小王", 100}});
  EXPECT_EQ(calc(second), (std::vector<Rec>{{7, 3700, 2, 74, 0}, {7, 200, 3, 6, 0}}))
      << "900 + 200 before, 3700 reaches 4800 at rate 2, then 200 reaches 5000";
  // Recomputing removes the order's own open rows before reading the base.
  EXPECT_EQ(calc(second), (std::vector<Rec>{{7, 3700, 2, 74, 0}, {7, 200, 3, 6, 0}}));
  // Five rows carry the tiered rule: the early March order, the February order, the 200 order and
  // the two lines of the second order. So recomputing added none.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM commission_record WHERE rule_id = ?", {tiered}).as_int(), 5);
}

// Member 7 has a member rule and takes rate 4 on both lines, although the product rule has a
// higher priority. Member 8's own rules are inactive or ended on 2024-03-14, before the order
// date. He therefore takes the product rule on the pen and the all-products rule on the other
// product, which has no category.
TEST_F(Calc, AMemberRuleBeatsAProductRuleOfHigherPriority) {
  const auto category = exec("INSERT INTO product_category (name) VALUES ('文具')");
  exec("UPDATE product SET category_id = ? WHERE id = ?", {category, product_});
  const auto other = add_product("本");
  rule({{"rate", 1}, {"priority", 9}});
  rule({{"rate", 2}, {"scope_type", "category"}, {"scope_id", category}});
  rule({{"rate", 3}, {"scope_type", "product"}, {"scope_id", product_}, {"priority", 9}});
  rule({{"rate", 4}, {"staff_scope", "member"}, {"staff_member_id", 7}});
  rule({{"rate", 5}, {"staff_scope", "member"}, {"staff_member_id", 99}});
  rule({{"rate", 6}, {"status", 0}, {"staff_scope", "member"}, {"staff_member_id", 8}});
  rule({{"rate", 7}, {"effective_to", "2024-03-14"}, {"staff_scope", "member"}, {"staff_member_id", 8}});
  const auto id = order({{product_, 1, 100}, {other, 1, 100}}, {{7, "小王", 50}, {8, "小李", 50}});
  EXPECT_EQ(calc(id), (std::vector<Rec>{{7, 50, 4, 2, 0}, {7, 50, 4, 2, 0}, {8, 50, 3, 1.5, 0}, {8, 50, 1, 0.5, 0}}));
  // With the product and member rules gone, the pen falls to the category rule, saved without a
  // priority, ahead of the all-products rule of priority 9.
  exec("DELETE FROM commission_rule WHERE rate IN (3, 4)");
  EXPECT_EQ(calc(id), (std::vector<Rec>{{7, 50, 2, 1, 0}, {7, 50, 1, 0.5, 0}, {8, 50, 2, 1, 0}, {8, 50, 1, 0.5, 0}}))
      << "a category rule beats an all-products rule";
}

// A settled row is added by hand and the order is unapproved. Recomputing then removes the open 5%
// row and writes nothing new, leaving the settled row alone.
TEST_F(Calc, RecomputingAnUnapprovedOrderOnlyDeletesItsOpenRecords) {
  rule({{"rate", 5}});
  const auto id = order({{product_, 1, 100}}, {{7, "小王", 100}});
  calc(id);
  exec(
      "INSERT INTO commission_record (order_id, order_no, member_id, amount, status, biz_date) "
      "VALUES (?, 'x', 7, 1, 1, '2024-03-01')",
      {id});
  exec("UPDATE sales_order SET audit_status = 0 WHERE id = ?", {id});
  EXPECT_EQ(calc(id), (std::vector<Rec>{{7, 0, 0, 1, 1}}));
  EXPECT_EQ(CalcOrder(db(), 999).error().message, "订单不存在");
  EXPECT_EQ(action("RecalcOrderCommission", Json::object()).message, "缺少订单 ID");
  EXPECT_EQ(action("RecalcOrderCommission", Json{{"order_id", 999}}).message, "订单不存在");
  EXPECT_EQ(action("RecalcOrderCommission", Json{{"order_id", id}}).message, "重算完成");
}

// The refused write of member 8's row leaves both earlier rows in place, so the deletion of open
// rows is undone together with the failed insert.
TEST_F(Calc, AFailedRecomputationKeepsTheEarlierRecords) {
  rule({{"rate", 5}});
  const auto id = order({{product_, 1, 100}}, {{7, "小王", 50}, {8, "小李", 50}});
  calc(id);
  // The second salesman's row cannot be written.
  exec(
      "CREATE TRIGGER refuse_li BEFORE INSERT ON commission_record WHEN NEW.member_id = 8 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  exec("UPDATE sales_order_item SET amount = 300 WHERE order_id = ?", {id});
  auto done = CalcOrder(db(), id);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(records(id), (std::vector<Rec>{{7, 50, 5, 2.5, 0}, {8, 50, 5, 2.5, 0}}));
}

// Lines of 100 and 50 at 10% pay 10 and 5. Once the first is settled, unapproval deletes the open
// 5 and adds an open -10 dated today, 2024-03-20, so the order nets 0.
TEST_F(Calc, UnapprovalClawsBackSettledRecordsAndReapprovalDoesNotPayTwice) {
  rule({{"rate", 10}});
  std::vector<std::int64_t> lines;
  const auto id = order({{product_, 1, 100}, {product_, 1, 50}}, {{7, "小王", 100}}, -1, 0, "2024-03-15", &lines);
  calc(id);
  // The first line's commission is settled.
  exec("UPDATE commission_record SET status = 1, settle_id = 1 WHERE item_id = ?", {lines[0]});
  exec("UPDATE sales_order SET audit_status = 0 WHERE id = ?", {id});
  OnUnapprove(db(), id);
  EXPECT_EQ(records(id), (std::vector<Rec>{{7, 100, 10, 10, 1}, {7, -100, 10, -10, 0}}));
  EXPECT_EQ(scalar("SELECT biz_date FROM commission_record WHERE status = 0").as_text(), "2024-03-20");
  EXPECT_EQ(order_total(id), 0);

  exec("UPDATE sales_order SET audit_status = 1 WHERE id = ?", {id});
  EXPECT_EQ(calc(id), (std::vector<Rec>{{7, 100, 10, 10, 1}, {7, 50, 10, 5, 0}}))
      << "the settled line keeps its settled record and gets no second one";
  EXPECT_EQ(order_total(id), 15);

  // Once the claw-back itself is settled, the line is paid nothing and earns again.
  exec("UPDATE sales_order SET audit_status = 0 WHERE id = ?", {id});
  OnUnapprove(db(), id);
  exec("UPDATE commission_record SET status = 1, settle_id = 2 WHERE status = 0");
  exec("UPDATE sales_order SET audit_status = 1 WHERE id = ?", {id});
  calc(id);
  EXPECT_EQ(order_total(id), 15);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE status = 0"), 2);

  // Deletion removes the open 10 and 5 and writes two open rows taken from the settled pair, which
  // together net 0.
  OnDelete(db(), id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE status = 0"), 2) << "copies of the settled pair";
  EXPECT_EQ(order_total(id), 0);
}

}  // namespace
}  // namespace orlu::industry::commission
