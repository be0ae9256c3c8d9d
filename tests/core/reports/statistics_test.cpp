/*
 * Checks the grouped statistics reports against raw rows written through ReportTest. Each test
 * fills the tables, asks a report for a date range and a grouping, and compares the JSON answer by
 * the "key" field of its rows: in order with keys and by value with by_key. Unknown groupings or
 * sources are matched by exact letter case and fall back to a default. The last test reads the
 * query plans of the SQL pieces in stats_sql to see that each bounded read uses a date index.
 */
#include "core/reports/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/reports/report_fixture.h"

namespace orlu::core {
namespace {

using testing::json_of;

class StatisticsTest : public testing::ReportTest {
 protected:
  // key -> row of a list answer.
  static std::map<std::string, Json> by_key(const Json& rows) {
    std::map<std::string, Json> out;
    // Rows that share a key collapse to the last one, so use this only where keys are unique.
    for (const auto& r : rows) out[r["key"].get<std::string>()] = r;
    return out;
  }
  static std::vector<std::string> keys(const Json& rows) {
    std::vector<std::string> out;
    // Keeps the report's own row order, which is what the ordering checks compare.
    for (const auto& r : rows) out.push_back(r["key"].get<std::string>());
    return out;
  }
};

TEST_F(StatisticsTest, PayMethodStatsPerMethodOrDay) {
  // The method grouping for March puts the "" and NULL methods together under "(未指定)", with 20 + 5
  // = 25 over two payments. Cash nets 100 received less 30 paid = 70, and a purchase paid in
  // points nets -1. The refund and the April payment are left out.
  payment("sales", 1, 100, "2026-03-01", "cash");
  payment("sales", 2, 20, "2026-03-02", "");
  payment("sales", 3, 5, "2026-03-02", nullptr);
  payment("purchase", 4, 30, "2026-03-02", "cash");
  payment("sales", 5, 7, "2026-03-03", "balance");
  payment("purchase", 6, 1, "2026-03-03", "points");
  payment("refund", 7, 1000, "2026-03-03", "cash");  // neither kind
  payment("sales", 8, 1000, "2026-04-01", "cash");   // after the range

  auto data = json_of(report_pay_method_stats(db(), "2026-03-01", "2026-03-31", "method"));
  EXPECT_EQ(keys(data), (std::vector<std::string>{"(未指定)", "balance", "cash", "points"}));
  auto rows = by_key(data);
  EXPECT_EQ(rows["(未指定)"]["name"], "(未指定)");
  EXPECT_EQ(rows["(未指定)"]["received_cnt"], 2);
  EXPECT_DOUBLE_EQ(rows["(未指定)"]["received_amt"].get<double>(), 25);
  EXPECT_EQ(rows["cash"]["paid_cnt"], 1);
  EXPECT_DOUBLE_EQ(rows["cash"]["net_amt"].get<double>(), 70);
  EXPECT_DOUBLE_EQ(rows["points"]["net_amt"].get<double>(), -1);

  // By day, 2026-03-02 nets 20 + 5 received less 30 paid = -5.
  auto daily = json_of(report_pay_method_stats(db(), "2026-03-01", "2026-03-31", "daily"));
  EXPECT_EQ(keys(daily), (std::vector<std::string>{"2026-03-01", "2026-03-02", "2026-03-03"}));
  EXPECT_DOUBLE_EQ(daily[1]["net_amt"].get<double>(), -5);
  // Letter case matters.
  EXPECT_EQ(keys(json_of(report_pay_method_stats(db(), "2026-03-01", "2026-03-01", "Daily"))),
            (std::vector<std::string>{"cash"}));
}

TEST_F(StatisticsTest, PurchaseStatsInBaseUnitsWithPartyMoney) {
  auto supplier = partner("供应商甲");
  auto p = product("A");
  auto o = purchase("2026-03-10", 240, 0, supplier, 1, 100);
  purchase_line(o, p, 2, 240, 12);  // 2 boxes of 12
  auto o2 = purchase("2026-03-11", 5, 0, 0);
  purchase_line(o2, p, 5, 5, 0);              // factor 0: unconverted
  payment("purchase", o, 100, "2026-05-01");  // paid after the range: still counts per supplier

  // The supplier grouping counts quantity in base units: 2 boxes × 12 = 24, so the average price
  // is 240 / 24 = 10. The debt is the 240 total less the 100 paid = 140. The second order has no
  // supplier and factor 0, so its 5 pieces stay 5 under key "0".
  auto rows = by_key(json_of(report_purchase_stats(db(), "2026-03-01", "2026-03-31", "supplier", "")));
  ASSERT_EQ(rows.size(), 2u);
  const auto& s = rows[std::to_string(supplier)];
  EXPECT_EQ(s["name"], "供应商甲");
  EXPECT_DOUBLE_EQ(s["qty"].get<double>(), 24);
  EXPECT_DOUBLE_EQ(s["avg_price"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(s["paid_amt"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(s["debt_amt"].get<double>(), 140);
  EXPECT_EQ(rows["0"]["name"], "(无供应商)");
  EXPECT_DOUBLE_EQ(rows["0"]["qty"].get<double>(), 5);

  // The product grouping adds both orders, 24 + 5 = 29 pieces, and reports no money paid.
  auto product_rows = json_of(report_purchase_stats(db(), "2026-03-01", "2026-03-31", "product", ""));
  ASSERT_EQ(product_rows.size(), 1u);
  EXPECT_EQ(product_rows[0]["key"], "A");
  EXPECT_EQ(product_rows[0]["order_count"], 2);
  EXPECT_DOUBLE_EQ(product_rows[0]["qty"].get<double>(), 29);
  EXPECT_EQ(product_rows[0]["paid_amt"].get<double>(), 0);
  // Only the supplier grouping has money columns; "customer" is not a purchase grouping.
  auto by_day = json_of(report_purchase_stats(db(), "2026-03-01", "2026-03-31", "customer", ""));
  // Falls back to per-day keys, newest day first.
  EXPECT_EQ(keys(by_day), (std::vector<std::string>{"2026-03-11", "2026-03-10"}));
}

TEST_F(StatisticsTest, SalesStatsGroupings) {
  // A is in category cat and costs 2 a piece in warehouse 1, so o1's ten pieces sold for 300 give
  // a profit of 300 - 20 = 280. o2 is a free draft in warehouse 2, and o3 is a return of -40 with
  // no customer.
  auto cat = exec("INSERT INTO product_category (name) VALUES ('饮料')");
  auto a = product("A", cat);
  auto b = product("B");
  stock(a, 1, 10, 2);
  auto customer = partner("客户甲");
  auto o1 = sale("2026-03-02", 300, 0, customer, 1, 50, 1, "POS-001");
  sale_line(o1, a, 10, 300);  // profit 300 - 20
  salesman(o1, 7, "小王", 50);
  salesman(o1, 8, "小李", 50);
  auto o2 = sale("2026-03-09", 0, 0, 0, 2, 0, 0, "手工");
  sale_line(o2, b, 1, 0);  // a free line
  auto o3 = sale("2026-03-09", -40);
  sale_line(o3, b, -2, -40);
  payment("sales", o1, 50, "2026-04-02");

  struct Case {
    std::string group_by, period;
    std::vector<std::string> keys;
  };
  // An unknown grouping such as "Product" or "time", or an empty one, falls back to time keys in
  // the given period, newest first; week keys read year-Wnn.
  for (const auto& c : std::vector<Case>{
           {"product", "", {"A", "B"}},
           {"category", "", {std::to_string(cat), "0"}},
           {"warehouse", "", {"1", "2"}},
           {"customer", "", {std::to_string(customer), "0"}},
           {"salesman", "", {"7", "8", "0"}},
           {"", "", {"2026-03-09", "2026-03-02"}},
           {"Product", "month", {"2026-03"}},
           {"time", "week", {"2026-W10", "2026-W09"}},
       }) {
    auto data = json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", c.group_by, c.period, ""));
    auto got = keys(data);
    // Members 7 and 8 share o1 evenly and tie, so their order is not checked; the unassigned row
    // "0" must still come last.
    if (c.group_by == "salesman") std::sort(got.begin(), got.end() - 1);
    EXPECT_EQ(got, c.keys) << c.group_by << "/" << c.period;
  }

  // Each member gets half of o1: 150 of 300, 5 of 10 pieces and 140 of 280 profit. Row "0" gathers
  // o2 and o3.
  auto rows = by_key(json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "salesman", "", "")));
  EXPECT_EQ(rows["7"]["name"], "小王");
  EXPECT_DOUBLE_EQ(rows["7"]["amount"].get<double>(), 150);
  EXPECT_DOUBLE_EQ(rows["7"]["qty"].get<double>(), 5);
  EXPECT_DOUBLE_EQ(rows["7"]["profit"].get<double>(), 140);
  EXPECT_EQ(rows["7"]["order_count"], 1);
  EXPECT_EQ(rows["0"]["name"], "(未指派)");
  EXPECT_EQ(rows["0"]["order_count"], 2);

  // o1 had 50 received, which leaves 300 - 50 = 250 owed and a rate of 280 / 300 × 100. Walk-in
  // customers owe o2's 0 plus o3's -40.
  rows = by_key(json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "customer", "", "")));
  EXPECT_EQ(rows["0"]["name"], "(散客)");
  EXPECT_DOUBLE_EQ(rows[std::to_string(customer)]["received_amt"].get<double>(), 50);
  EXPECT_DOUBLE_EQ(rows[std::to_string(customer)]["debt_amt"].get<double>(), 250);
  EXPECT_DOUBLE_EQ(rows[std::to_string(customer)]["profit_rate"].get<double>(), 280.0 / 300 * 100);
  EXPECT_DOUBLE_EQ(rows["0"]["debt_amt"].get<double>(), -40);

  // A free line's group has rate 0; a returns-only group keeps its negative amount.
  rows = by_key(json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "warehouse", "", "")));
  EXPECT_EQ(rows["2"]["profit_rate"].get<double>(), 0);
  EXPECT_EQ(rows["2"]["name"], "(未知仓库)");
  // On 03-09 only o2 and o3 remain. B has no stock cost, so the amount is -40 and the profit is
  // -40, which gives a rate of -40 / -40 × 100 = 100.
  auto returns = by_key(json_of(report_sales_stats(db(), "2026-03-09", "2026-03-09", "customer", "", "")));
  EXPECT_DOUBLE_EQ(returns["0"]["amount"].get<double>(), -40);
  EXPECT_DOUBLE_EQ(returns["0"]["profit_rate"].get<double>(), 100);

  // Sources.
  EXPECT_EQ(keys(json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "", "", "pos"))),
            (std::vector<std::string>{"2026-03-02"}));
  // "pos" keeps o1, whose remark is "POS-001", and "manual" keeps only orders without a customer.
  // An unknown source such as "POS" filters nothing, so both days remain.
  auto manual = json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "customer", "", "manual"));
  EXPECT_EQ(keys(manual), (std::vector<std::string>{"0"}));
  EXPECT_EQ(keys(json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "", "", "POS"))).size(), 2u);

  auto category_rows = by_key(json_of(report_sales_stats(db(), "2026-03-01", "2026-03-31", "category", "", "")));
  EXPECT_EQ(category_rows[std::to_string(cat)]["name"], "饮料");
  EXPECT_EQ(category_rows["0"]["name"], "(未分类)");

  // With a table gone the report fails, and its error text carries the database's message behind a
  // fixed prefix.
  exec("DROP TABLE sales_order_item");
  auto failed = report_sales_stats(db(), "2026-03-01", "2026-03-31", "product", "", "");
  EXPECT_FALSE(failed);
  EXPECT_EQ(testing::error_text(failed), "数据库操作失败: no such table: sales_order_item");
}

TEST_F(StatisticsTest, VipStats) {
  // M1 joins in March and M2 in February, so one new member counts.
  exec(
      "INSERT INTO vip_member (member_no, name, created_at) VALUES ('M1', 'a', '2026-03-10 09:00:00'), "
      "('M2', 'b', '2026-02-11 09:00:00')");
  // The consume at 03-31 23:59:59 falls inside the range and the recharge at 04-01 00:00:00 does
  // not. So recharge is 200, and consume is reported as a positive 50.
  exec(
      "INSERT INTO vip_balance_log (member_id, biz_type, amount, balance_after, created_at) VALUES "
      "(1, 'recharge', 200, 200, '2026-03-10 10:00:00'), (1, 'consume', -50, 150, '2026-03-31 23:59:59'), "
      "(1, 'recharge', 999, 0, '2026-04-01 00:00:00')");
  exec(
      "INSERT INTO vip_point_log (member_id, biz_type, points, points_after, created_at) VALUES "
      "(1, 'earn', 30, 30, '2026-03-10 10:00:00'), (1, 'use', -10, 20, '2026-03-11 10:00:00')");
  auto m1 = sale("2026-03-10", 60);
  exec("UPDATE sales_order SET member_id = 1 WHERE id = ?", {m1});
  sale("2026-03-11", 40);

  // One member bought 60 of the 100 sold, so member_share is 60 per cent.
  auto s = json_of(report_vip_stats(db(), "2026-03-01", "2026-03-31"));
  EXPECT_EQ(s["date_from"], "2026-03-01");
  EXPECT_EQ(s["new_members"], 1);
  EXPECT_DOUBLE_EQ(s["recharge_amt"].get<double>(), 200);
  EXPECT_DOUBLE_EQ(s["balance_consume"].get<double>(), 50);
  EXPECT_EQ(s["points_earned"], 30);
  EXPECT_EQ(s["points_used"], 10);
  EXPECT_EQ(s["active_members"], 1);
  EXPECT_DOUBLE_EQ(s["member_sales_amt"].get<double>(), 60);
  EXPECT_DOUBLE_EQ(s["total_sales_amt"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(s["member_share"].get<double>(), 60);

  // With no sales at all, the total and the share both come back 0.
  auto none = json_of(report_vip_stats(db(), "2020-01-01", "2020-01-31"));
  EXPECT_EQ(none["member_share"].get<double>(), 0);
  EXPECT_EQ(none["total_sales_amt"].get<double>(), 0);
  // A missing points table gives 0 points instead of failing the whole report.
  exec("DROP TABLE vip_point_log");
  EXPECT_EQ(json_of(report_vip_stats(db(), "2026-03-01", "2026-03-31"))["points_earned"], 0);
}

TEST_F(StatisticsTest, GroupedReadsUseTheDateIndexes) {
  const db::Params range{"2026-03-01", "2026-03-31"};
  for (const char* group_by : {"product", "category", "warehouse", "customer", "supplier", "salesman", ""}) {
    for (bool sales : {false, true}) {
      // Every grouping, on both the purchase and the sales side, must read orders through the
      // order-date index and never scan the table aliased i.
      const auto text = plan(stats_sql::grouped_lines_sql(sales, group_by, "week", stats_sql::kPosSource), range);
      EXPECT_NE(text.find(sales ? "idx_sales_order_date" : "idx_purchase_order_date"), std::string::npos)
          << group_by << "\n"
          << text;
      EXPECT_EQ(text.find("SCAN i"), std::string::npos) << text;
    }
  }
  for (auto sql : {stats_sql::kSupplierPaid, stats_sql::kSupplierDebt}) {
    EXPECT_NE(plan(sql, range).find("idx_purchase_order_date"), std::string::npos) << plan(sql, range);
  }
  for (auto sql : {stats_sql::kCustomerReceived, stats_sql::kCustomerDebt}) {
    // The customer money pieces are planned only with kGroupByCustomer appended.
    const auto text = plan(std::string(sql) + std::string(stats_sql::kGroupByCustomer), range);
    EXPECT_NE(text.find("idx_sales_order_date"), std::string::npos) << text;
  }
  // kPayStatsTail needs a leading select list, and a by-date head is enough to plan it.
  const auto pay = plan(std::string("SELECT pay_date AS k") + std::string(stats_sql::kPayStatsTail), range);
  EXPECT_NE(pay.find("idx_payment_record_date"), std::string::npos) << pay;
  for (auto sql : {stats_sql::kVipSales, stats_sql::kVipActiveMembers}) {
    EXPECT_NE(plan(sql, range).find("idx_sales_order_date"), std::string::npos) << plan(sql, range);
  }
}

}  // namespace
}  // namespace orlu::core
