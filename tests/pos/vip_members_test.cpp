#include "pos/vip_members.h"

#include <gtest/gtest.h>

#include "support/order_fixture.h"

namespace orlu::pos {
namespace {

class VipMembers : public testing::OrderBookTest {
 protected:
  std::int64_t order(std::int64_t member, double paid, const db::Value& audit, int status = 1) {
    return exec(
        "INSERT INTO sales_order (order_no, order_date, member_id, paid_amount, audit_status, status) "
        "VALUES (?, '2026-01-01', ?, ?, ?, ?)",
        {"SO-" + std::to_string(++serial_), member, paid, audit, status});
  }
  double total(std::int64_t member) {
    return scalar("SELECT total_spent FROM vip_member WHERE id = ?", {member}).as_double();
  }
  std::string level(std::int64_t member) {
    return scalar(
               "SELECT COALESCE(l.name, '') FROM vip_member m LEFT JOIN vip_level l ON l.id = m.level_id "
               "WHERE m.id = ?",
               {member})
        .as_text();
  }
  int serial_ = 0;
};

TEST_F(VipMembers, TotalIsThePaidAmountOfApprovedActiveOrders) {
  const std::int64_t member = add_member("甲", 77);
  const std::int64_t other = add_member("乙");
  order(member, 300, 1);
  order(member, 700.5, 1);
  order(member, 1000, 1, 0);        // inactive
  order(member, 500, 0);            // not approved
  order(member, 400, db::Value());  // NULL counts as not approved
  order(other, 9000, 1);
  const std::int64_t last = order(member, 0, 1);

  psiVipRecalcOrderMember(db(), last);
  EXPECT_DOUBLE_EQ(total(member), 1000.5);
  EXPECT_EQ(level(member), "银卡");
  EXPECT_DOUBLE_EQ(total(other), 0);  // untouched

  // A tie on the threshold goes to the lower sort order.
  exec("INSERT INTO vip_level (name, threshold, sort_order) VALUES ('铂金', 1000, 0)");
  vipRecalcMember(db(), member);
  EXPECT_EQ(level(member), "铂金");

  // A locked level stays; the total still follows.
  exec("UPDATE vip_member SET level_locked = 1, level_id = 0 WHERE id = ?", {member});
  order(member, 5000, 1);
  vipRecalcMember(db(), member);
  EXPECT_DOUBLE_EQ(total(member), 6000.5);
  EXPECT_EQ(level(member), "");

  // Below every threshold: no level.
  exec("UPDATE vip_level SET threshold = threshold + 1");
  vipRecalcMember(db(), other);
  EXPECT_DOUBLE_EQ(total(other), 9000);
  EXPECT_EQ(level(other), "金卡");
  exec("DELETE FROM sales_order WHERE member_id = ?", {other});
  vipRecalcMember(db(), other);
  EXPECT_EQ(level(other), "");

  // No member, or no order: nothing happens.
  psiVipRecalcOrderMember(db(), 9999);
  vipRecalcMember(db(), 0);
  EXPECT_DOUBLE_EQ(total(member), 6000.5);
}

}  // namespace
}  // namespace orlu::pos
