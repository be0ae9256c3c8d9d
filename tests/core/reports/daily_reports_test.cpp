/*
 * Tests the daily sales and purchase reports, the one-day business summary, and the query plans of
 * the SQL pieces in daily_sql. Each test seeds rows through the ReportTest fixture helpers, turns
 * a report result into Json with json_of, and checks day rows by key. The day rows come newest
 * first. A day gets a row from either its orders or its payments. Filters arrive as the last two
 * arguments, with 0 meaning no filter.
 */
#include "core/reports/daily_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/reports/report_fixture.h"

namespace orlu::core {
namespace {

using testing::json_of;

class DailyReportsTest : public testing::ReportTest {
 protected:
  // Collects each row's date in report order, so a test can compare the whole day order in one
  // check.
  std::vector<std::string> dates(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["date"].get<std::string>());
    return out;
  }
};

TEST_F(DailyReportsTest, SalesDailySplitsReturnsAndFiguresProfitAtTodaysCost) {
  auto p = product("A");
  auto q = product("B");
  stock(p, 1, 5, 4);  // cost 4 in warehouse 1; no stock row of B
  auto o = sale("2026-03-10", 70, 0, 0, 1, 20);
  sale_line(o, p, 2, 100, 0);                       // factor 0 counts as 1: profit 100 - 8
  sale_line(o, p, -1, -30);                         // profit -30 + 4
  auto o2 = sale("2026-03-12", 10, 0, 0, 1, 0, 0);  // a draft
  sale_line(o2, q, 1, 10);                          // no stock row: profit = amount
  // Dated after the range end, so no 2026-03-20 row appears.
  sale("2026-03-20", 1);
  payment("sales", o, 50, "2026-03-15");
  auto before = sale("2026-02-01", 80);
  payment("sales", before, 50, "2026-03-11");  // an order dated before the range
  payment("sales", 9999, 5, "2026-03-11");     // its order is gone
  payment("purchase", o, 7, "2026-03-11");

  // 03-15 and 03-11 get rows only from payments. A payment counts on its own date, whatever its
  // order's date.
  auto data = json_of(report_sales_daily(db(), "2026-03-01", "2026-03-15", 0, 0));
  EXPECT_EQ(dates(data), (std::vector<std::string>{"2026-03-15", "2026-03-12", "2026-03-11", "2026-03-10"}));
  // The oldest day comes last, so data[3] is 03-10.
  const auto& day = data[3];
  EXPECT_EQ(day["order_count"], 1);
  EXPECT_DOUBLE_EQ(day["sales_amt"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(day["return_amt"].get<double>(), 30);
  EXPECT_DOUBLE_EQ(day["net_amt"].get<double>(), 70);
  // 92 is 100 less 2 units at cost 4. -26 is the -30 return plus the cost 4 of the unit coming
  // back.
  EXPECT_DOUBLE_EQ(day["profit"].get<double>(), 92 - 26);
  EXPECT_DOUBLE_EQ(day["debt_amt"].get<double>(), 50);
  EXPECT_EQ(day["received_amt"].get<double>(), 0);
  // Only the payment on the February order counts here. The orphaned 9999 payment and the purchase
  // payment add nothing.
  EXPECT_DOUBLE_EQ(data[2]["received_amt"].get<double>(), 50);
  EXPECT_EQ(data[2]["order_count"], 0);
  // The draft still counts. With no stock row for B, its cost is 0, so profit is the full 10.
  EXPECT_DOUBLE_EQ(data[1]["profit"].get<double>(), 10);
  // The 03-15 payment belongs to o.
  EXPECT_DOUBLE_EQ(data[0]["received_amt"].get<double>(), 50);

  // A dearer cost now lowers the profit of earlier days.
  stock(p, 1, 5, 10);
  data = json_of(report_sales_daily(db(), "2026-03-10", "2026-03-10", 0, 0));
  ASSERT_EQ(data.size(), 1u);
  // Profit is figured at today's cost: 100 less 2 × 10 gives 80, and -30 plus 10 gives -20.
  EXPECT_DOUBLE_EQ(data[0]["profit"].get<double>(), 80 - 20);

  // Empty ends: no end matches nothing; no start has no lower limit.
  EXPECT_EQ(json_of(report_sales_daily(db(), "2026-03-01", "", 0, 0)), Json::array());
  // The 03-11 payment day falls past the 03-10 end, while the February order now comes in.
  EXPECT_EQ(dates(json_of(report_sales_daily(db(), "", "2026-03-10", 0, 0))),
            (std::vector<std::string>{"2026-03-10", "2026-02-01"}));
}

TEST_F(DailyReportsTest, SalesDailyFiltersByWarehouseAndSalesman) {
  // The expected figures put this order in warehouse 2 and the other in warehouse 1.
  auto shared = sale("2026-03-10", 300, 0, 0, 2);
  sale_line(shared, product("A"), 1, 300);
  salesman(shared, 7, "小王", 40);
  salesman(shared, 8, "小李", 60);
  auto other = sale("2026-03-10", 5, 0, 0, 1);
  payment("sales", shared, 100, "2026-03-11");
  payment("sales", other, 5, "2026-03-11");

  // Gives the two filters and the net and received amounts expected when summed over all March
  // rows.
  struct Case {
    std::int64_t warehouse, salesman;
    double net, received;
  };
  // -1 behaves like no warehouse filter here. {1, 7} shows that both filters must match at once.
  for (const auto& c : std::vector<Case>{{0, 0, 305, 105},
                                         {2, 0, 300, 100},
                                         {1, 0, 5, 5},
                                         {0, 7, 300, 100},
                                         {-1, 8, 300, 100},
                                         {1, 7, 0, 0},
                                         {0, 9, 0, 0}}) {
    auto data = json_of(report_sales_daily(db(), "2026-03-01", "2026-03-31", c.warehouse, c.salesman));
    double net = 0, received = 0;
    for (const auto& d : data) {
      net += d["net_amt"].get<double>();
      received += d["received_amt"].get<double>();
    }
    EXPECT_DOUBLE_EQ(net, c.net) << c.warehouse << "/" << c.salesman;
    EXPECT_DOUBLE_EQ(received, c.received) << c.warehouse << "/" << c.salesman;
  }
  // The whole order counts for a 40 percent salesman.
  auto data = json_of(report_sales_daily(db(), "2026-03-10", "2026-03-10", 0, 7));
  ASSERT_EQ(data.size(), 1u);
  // The full 300 is reported, not the salesman's 40 percent share.
  EXPECT_DOUBLE_EQ(data[0]["sales_amt"].get<double>(), 300);
}

TEST_F(DailyReportsTest, PurchaseDailyFiltersBySupplier) {
  auto supplier = partner("供应商");
  // The debt of 50 matches the net 90 less the 40 given here.
  auto o = purchase("2026-03-10", 90, 0, supplier, 1, 40);
  purchase_line(o, product("A"), 1, 100);
  purchase_line(o, product("B"), 1, -10);
  auto other = purchase("2026-03-11", 5, 0, 0, 2);
  payment("purchase", o, 40, "2026-03-12");
  payment("purchase", other, 5, "2026-03-12");
  // A sales payment on a purchase order's id is not counted as paid.
  payment("sales", o, 1, "2026-03-12");

  // The supplier filter leaves out the other order and its 03-11 row. That leaves the order day
  // 03-10 and the payment day 03-12.
  auto data = json_of(report_purchase_daily(db(), "2026-03-01", "2026-03-31", 0, supplier));
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0]["date"], "2026-03-12");
  EXPECT_DOUBLE_EQ(data[0]["paid_amt"].get<double>(), 40);
  EXPECT_EQ(data[1]["order_count"], 1);
  EXPECT_DOUBLE_EQ(data[1]["purchase_amt"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(data[1]["return_amt"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(data[1]["net_amt"].get<double>(), 90);
  EXPECT_DOUBLE_EQ(data[1]["debt_amt"].get<double>(), 50);
  EXPECT_FALSE(data[1].contains("profit"));
  // Warehouse 2 keeps only the other order: its order day 03-11 and its payment day 03-12.
  EXPECT_EQ(json_of(report_purchase_daily(db(), "2026-03-01", "2026-03-31", 2, 0)).size(), 2u);

  exec("DROP TABLE purchase_order_item");
  // A missing table makes the whole report fail instead of returning rows. The error text is
  // SQLite's message after a fixed prefix.
  auto failed = report_purchase_daily(db(), "2026-03-01", "2026-03-31", 0, 0);
  EXPECT_FALSE(failed);
  EXPECT_EQ(testing::error_text(failed), "数据库操作失败: no such table: purchase_order_item");
}

TEST_F(DailyReportsTest, BizDailySummarisesOneDay) {
  auto p = product("A");
  stock(p, 1, 1, 2);
  auto s = sale("2026-03-10", 70);
  sale_line(s, p, 5, 100);
  sale_line(s, p, -1, -30);
  sale("2026-03-11", 1000);
  purchase("2026-03-10", 40);
  // Unlike in the daily sales report, a payment whose order is gone still counts in the summary.
  payment("sales", 9999, 12, "2026-03-10");  // its order is gone: still counted
  payment("purchase", 1, 8, "2026-03-10");
  exec(
      "INSERT INTO vip_member (member_no, name, created_at) VALUES ('M1', 'a', '2026-03-10 09:00:00'), "
      "('M2', 'b', '2026-03-11 09:00:00')");
  // Only the recharge adds to recharge_amt; the -50 consume is ignored. Timestamps are matched by
  // their date part.
  exec(
      "INSERT INTO vip_balance_log (member_id, biz_type, amount, balance_after, created_at) VALUES "
      "(1, 'recharge', 200, 200, '2026-03-10 10:00:00'), (1, 'consume', -50, 150, '2026-03-10 11:00:00')");

  auto d = json_of(report_biz_daily(db(), "2026-03-10"));
  EXPECT_EQ(d["date"], "2026-03-10");
  EXPECT_EQ(d["sales_count"], 1);
  EXPECT_DOUBLE_EQ(d["sales_amt"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(d["sales_return_amt"].get<double>(), 30);
  EXPECT_DOUBLE_EQ(d["sales_net_amt"].get<double>(), 70);
  // 100 less 5 units at cost 2 gives 90, and -30 plus 2 gives -28, so profit is 62.
  EXPECT_DOUBLE_EQ(d["profit"].get<double>(), 70 - 8);
  EXPECT_EQ(d["purchase_count"], 1);
  EXPECT_DOUBLE_EQ(d["purchase_net_amt"].get<double>(), 40);
  EXPECT_DOUBLE_EQ(d["received_amt"].get<double>(), 12);
  EXPECT_DOUBLE_EQ(d["paid_amt"].get<double>(), 8);
  EXPECT_EQ(d["new_members"], 1);
  EXPECT_DOUBLE_EQ(d["recharge_amt"].get<double>(), 200);

  // An empty date gives a summary of zeros, not a failure.
  auto empty = json_of(report_biz_daily(db(), ""));
  EXPECT_EQ(empty["date"], "");
  EXPECT_EQ(empty["sales_count"], 0);
  EXPECT_EQ(empty["new_members"], 0);
  // A failing figure stays 0.
  exec("DROP TABLE vip_member");
  EXPECT_EQ(json_of(report_biz_daily(db(), "2026-03-10"))["new_members"], 0);
}

TEST_F(DailyReportsTest, DailyReadsUseTheirDateIndexes) {
  // Joins the range with both filters, so the parameters grow to four: the two dates, then the
  // warehouse and the salesman.
  const std::string all_filters = std::string(daily_sql::kOrderRange) + std::string(daily_sql::kWarehouseFilter) +
                                  std::string(daily_sql::kSalesmanFilter);
  for (const auto& [where, params] :
       {std::pair{std::string(daily_sql::kOrderRange), db::Params{"2026-03-01", "2026-03-31"}},
        std::pair{all_filters, db::Params{"2026-03-01", "2026-03-31", 1, 2}}}) {
    // Each sales head with each WHERE form must use the order date index. None may fully scan the
    // table aliased i.
    for (auto head : {daily_sql::kSalesOrders, daily_sql::kSalesLines}) {
      const auto text = plan(std::string(head) + where + std::string(daily_sql::kGroupByDay), params);
      EXPECT_NE(text.find("idx_sales_order_date"), std::string::npos) << text;
      EXPECT_EQ(text.find("SCAN i"), std::string::npos) << text;
    }
  }
  for (auto head : {daily_sql::kPurchaseOrders, daily_sql::kPurchaseLines}) {
    const auto text =
        plan(std::string(head) + std::string(daily_sql::kOrderRange) + std::string(daily_sql::kGroupByDay),
             {"2026-03-01", "2026-03-31"});
    EXPECT_NE(text.find("idx_purchase_order_date"), std::string::npos) << text;
  }
  for (auto sql : {daily_sql::kSalesPayments, daily_sql::kPurchasePayments}) {
    const auto text = plan(std::string(sql) + std::string(daily_sql::kGroupByPayDay), {"2026-03-01", "2026-03-31"});
    EXPECT_NE(text.find("idx_payment_record_date"), std::string::npos) << text;
  }
  // The one-day queries take a single date; the payments query also takes the business type.
  EXPECT_NE(plan(daily_sql::kDaySalesLines, {"2026-03-01"}).find("idx_sales_order_date"), std::string::npos);
  EXPECT_NE(plan(daily_sql::kDayPayments, {"2026-03-01", "sales"}).find("idx_payment_record_date"), std::string::npos);
}

}  // namespace
}  // namespace orlu::core
