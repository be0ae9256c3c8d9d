/*
 * Tests the seam through which sales orders and reports get member names and member figures. SetUp
 * seeds member 王五 with a 200 recharge and ties a 60 sale on 2026-03-10 to them.
 * ScopedMemberFigures installs readers for its lifetime: an empty set makes the core answer as for
 * a book without members, and a recording set shows, through the wanted bitmask, which figures
 * each report requests. The last test drops vip_member to show that a failing name read fails the
 * order read.
 */
#include "core/members/member_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/orders/sales_orders.h"
#include "core/reports/daily_reports.h"
#include "core/reports/report_fixture.h"
#include "core/reports/statistics.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::error_text;
using testing::json_of;

class MemberFiguresTest : public testing::WithOrders<testing::ReportTest> {
 protected:
  void SetUp() override {
    // The WithOrders setup runs first, so sale() and the order tables exist before the member rows
    // are added.
    WithOrders::SetUp();
    member_ = exec("INSERT INTO vip_member (member_no, name, created_at) VALUES ('M1', '王五', '2026-03-10 09:00:00')");
    exec(
        "INSERT INTO vip_balance_log (member_id, biz_type, amount, balance_after, created_at) VALUES "
        "(?, 'recharge', 200, 200, '2026-03-10 10:00:00')",
        {member_});
    order_ = sale("2026-03-10", 60);
    exec("UPDATE sales_order SET member_id = ? WHERE id = ?", {member_, order_});
  }

  std::int64_t member_ = 0;
  std::int64_t order_ = 0;
};

TEST_F(MemberFiguresTest, OrdersAndReportsReadTheMembershipThroughTheSeam) {
  // As the application wires it: the point of sale answers.
  auto got = get_sales_order(db(), order_);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->vip_member_name, "王五");
  auto stats = json_of(report_vip_stats(db(), "2026-03-01", "2026-03-31"));
  EXPECT_EQ(stats["new_members"], 1);
  EXPECT_DOUBLE_EQ(stats["recharge_amt"].get<double>(), 200);
  EXPECT_EQ(json_of(report_biz_daily(db(), "2026-03-10"))["new_members"], 1);

  // Without readers the core answers as for a book without members; what it
  // reads from its own orders stays.
  ScopedMemberFigures none{{}};
  got = get_sales_order(db(), order_);
  ASSERT_TRUE(got) << got.error().message;
  // The member id comes from the order row itself, so it survives while the name goes blank.
  EXPECT_EQ(got->vip_member_id, member_);
  EXPECT_EQ(got->vip_member_name, "");
  auto list = list_sales_orders(db(), "");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().vip_member_name, "");
  stats = json_of(report_vip_stats(db(), "2026-03-01", "2026-03-31"));
  EXPECT_EQ(stats["new_members"], 0);
  EXPECT_EQ(stats["recharge_amt"].get<double>(), 0);
  // Active members and member sales are counted from the orders' member_id: one member and 60 in
  // sales.
  EXPECT_EQ(stats["active_members"], 1);
  EXPECT_DOUBLE_EQ(stats["member_sales_amt"].get<double>(), 60);
  auto day = json_of(report_biz_daily(db(), "2026-03-10"));
  EXPECT_EQ(day["new_members"], 0);
  EXPECT_EQ(day["recharge_amt"].get<double>(), 0);
  EXPECT_EQ(day["sales_count"], 1);
}

TEST_F(MemberFiguresTest, EachReportAsksForTheFiguresItShows) {
  std::vector<unsigned> asked;
  MemberFigures recording;
  // The reader returns fixed figures, so each report field shows which position it took: new
  // members 7, recharge 8, points used 11.
  recording.activity = [&asked](db::Queryer&, const std::string&, const std::string&, unsigned wanted) {
    asked.push_back(wanted);
    return MemberActivity{7, 8, 9, 10, 11};
  };
  ScopedMemberFigures scoped{recording};
  auto day = json_of(report_biz_daily(db(), "2026-03-10"));
  EXPECT_EQ(day["new_members"], 7);
  EXPECT_EQ(day["recharge_amt"].get<double>(), 8);
  auto stats = json_of(report_vip_stats(db(), "2026-03-01", "2026-03-31"));
  EXPECT_EQ(stats["points_used"], 11);
  // The daily report asks only for new members and recharge, while the member statistics ask for
  // every figure.
  EXPECT_EQ(asked, (std::vector<unsigned>{member_figure::kNewMembers | member_figure::kRecharge, member_figure::kAll}));
}

TEST_F(MemberFiguresTest, AMemberNameThatCannotBeReadFailsTheRead) {
  // With the default readers active, the member name lookup hits the missing table.
  exec("DROP TABLE vip_member");
  auto list = list_sales_orders(db(), "");
  EXPECT_FALSE(list);
  EXPECT_EQ(error_text(list), "数据库操作失败: no such table: vip_member");
  EXPECT_EQ(error_text(get_sales_order(db(), order_)), "数据库操作失败: no such table: vip_member");
}

}  // namespace
}  // namespace orlu::core
