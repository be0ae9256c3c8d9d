/*
 * Checks the stock reports: negative-profit orders, unsold products, turnover from the stock_log
 * journal, and stock cost totals. Tests write stock rows with a cost price, sales lines and
 * journal entries, then compare the JSON rows. The unsold test takes its dates from the database's
 * own clock through day(), so they stay relative to the run. The last test checks the query plans
 * of the bounded statements in stock_report_sql.
 */
#include "core/reports/stock_reports.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/reports/report_fixture.h"

namespace orlu::core {
namespace {

using testing::json_of;

class StockReportsTest : public testing::ReportTest {
 protected:
  // Today's local date moved by `days`, as the database reckons it.
  std::string day(int days) {
    // The offset becomes a SQLite date modifier, so day(-100) is the local date 100 days ago, as
    // text.
    return scalar("SELECT date('now', 'localtime', ?)", {std::to_string(days) + " days"}).as_text();
  }
  // direction is the sign of the move, 1 into stock and -1 out; biz_id is always 1.
  void journal(std::int64_t product_id, std::int64_t warehouse, const std::string& biz_type, int direction, double qty,
               const std::string& at) {
    exec(
        "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, created_at) "
        "VALUES (?, 1, ?, ?, ?, ?, ?)",
        {biz_type, product_id, warehouse, direction, qty, at});
  }
  static std::map<std::string, Json> by_key(const Json& rows, const char* key = "key") {
    std::map<std::string, Json> out;
    // Numeric keys are turned into their JSON text, so an id of 5 becomes "5".
    for (const auto& r : rows) out[r[key].is_string() ? r[key].get<std::string>() : r[key].dump()] = r;
    return out;
  }
};

TEST_F(StockReportsTest, NegativeProfitOrdersSumTheirLines) {
  auto a = product("A");
  auto b = product("B");
  stock(a, 1, 10, 10);
  auto customer = partner("客户甲");
  // Profit is the amount of the lines less quantity × the stock cost of 10, so loss gives (15 -
  // 20) + (12 - 10) = -3 on an amount of 15 + 12 = 27.
  auto loss = sale("2026-03-01", 9999, 0, customer);  // stored total is not used
  sale_line(loss, a, 2, 15);                          // 15 - 20
  sale_line(loss, a, 1, 12);                          // 12 - 10: sum -3
  auto mixed = sale("2026-03-02", 0, 0, 0, 1, 0, 0);
  sale_line(mixed, a, 1, 5);   // -5
  sale_line(mixed, a, 1, 20);  // +10: sum 5, not listed
  auto no_cost = sale("2026-03-03", 0, 0, 555);
  sale_line(no_cost, b, 3, 1);  // no stock row: profit = amount
  auto worse = sale("2026-03-04", 0, 0, 555, 1, 0, 0);
  sale_line(worse, a, 4, 0, 0);  // draft, free line, factor 0: -40
  sale("2026-03-05", 0);         // no lines

  // Only loss and worse sum below zero, and they come out worst first: -40 before -3.
  auto data = json_of(report_neg_profit_orders(db(), "2026-03-01", "2026-03-31"));
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0]["order_id"], worse);
  EXPECT_EQ(data[0]["customer_name"], "(散客)");
  EXPECT_DOUBLE_EQ(data[0]["profit"].get<double>(), -40);
  EXPECT_EQ(data[1]["order_id"], loss);
  EXPECT_EQ(data[1]["customer_name"], "客户甲");
  EXPECT_EQ(data[1]["order_date"], "2026-03-01");
  EXPECT_DOUBLE_EQ(data[1]["amount"].get<double>(), 27);
  EXPECT_DOUBLE_EQ(data[1]["profit"].get<double>(), -3);
  // Between 03-02 and 03-03 only mixed and no_cost remain, and both are above zero, so the answer
  // is an empty array.
  EXPECT_EQ(json_of(report_neg_profit_orders(db(), "2026-03-02", "2026-03-03")), Json::array());
}

TEST_F(StockReportsTest, UnsoldProductsUseNinetyDaysBelowOne) {
  auto old_sale = product("OLD");
  auto never = product("NEVER");
  auto recent = product("RECENT");
  auto zero_sum = product("ZERO");
  auto binned = product("BIN", 0, "2026-01-01 10:00:00");
  auto mid = product("MID");
  // Each of these holds 2 pieces at cost 5 in warehouse 1, worth 10.
  for (auto p : {old_sale, never, recent, binned, mid}) stock(p, 1, 2, 5);
  stock(never, 2, 1, 100);  // more cost: listed first
  // ZERO's holdings net to 10 - 10 = 0 pieces, which keeps it off the list.
  stock(zero_sum, 1, 10, 1);
  stock(zero_sum, 2, -10, 1);
  auto line = [&](std::int64_t p, int days_back, int audit = 1) {
    auto o = sale(day(-days_back), 0, 0, 0, 1, 0, audit);
    sale_line(o, p, 1, 1);
  };
  line(old_sale, 200);
  line(old_sale, 100);
  line(recent, 5, 0);  // a draft counts as a sale
  line(mid, 60);

  // An argument of 0, -5 or 90 each means a 90-day window. MID, last sold 60 days ago, and RECENT
  // stay off, and BIN is recycled. NEVER ranks first with 3 pieces worth 2 × 5 + 1 × 100 = 110.
  for (std::int64_t days : {0, -5, 90}) {
    auto data = json_of(report_unsold_products(db(), days));
    std::vector<std::string> codes;
    for (const auto& r : data) codes.push_back(r["product_code"].get<std::string>());
    EXPECT_EQ(codes, (std::vector<std::string>{"NEVER", "OLD"})) << days;
    EXPECT_EQ(data[0]["last_sale_date"], "");
    EXPECT_DOUBLE_EQ(data[0]["stock_qty"].get<double>(), 3);
    EXPECT_DOUBLE_EQ(data[0]["cost_amount"].get<double>(), 110);
    EXPECT_EQ(data[0]["category_name"], "(未分类)");
    EXPECT_EQ(data[1]["last_sale_date"], day(-100));
  }
  // A 30-day window also lists MID, whose last sale is 60 days old.
  auto month = json_of(report_unsold_products(db(), 30));
  EXPECT_EQ(month.size(), 3u);
}

TEST_F(StockReportsTest, TurnoverOfTheExample) {
  auto p = product("A");
  stock(p, 1, 20, 5);
  journal(p, 1, "purchase", 1, 30, "2026-03-02 09:00:00");
  journal(p, 1, "sales", -1, 10, "2026-03-03 09:00:00");
  journal(p, 1, "sales", -1, 99, "2026-02-28 09:00:00");  // before the range
  auto sold_out = product("B");
  stock(sold_out, 1, 0, 7);
  journal(sold_out, 1, "sales", -1, 4, "2026-03-31 23:00:00");
  journal(sold_out, 1, "sales", 1, 1, "2026-03-31 23:30:00");  // an undone sale counts back
  auto idle = product("C");
  stock(idle, 1, 0, 1);  // nothing on hand, nothing sold: left out

  // A ends at 20 on hand after 30 in and 10 out in March, so it began at 20 - (30 - 10) = 0. The
  // February sale lies outside the range.
  auto data = json_of(report_stock_turnover(db(), "2026-03-01", "2026-03-31", "product"));
  ASSERT_EQ(data.size(), 2u);
  const auto& a = data[0];
  EXPECT_EQ(a["key"], std::to_string(p));
  EXPECT_EQ(a["name"], "name-A");
  EXPECT_DOUBLE_EQ(a["begin_qty"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(a["end_qty"].get<double>(), 20);
  // A's expected average stock cost of 50 and its outbound cost of 10 × 5 = 50 give a turnover of
  // 50 / 50 = 1.
  EXPECT_DOUBLE_EQ(a["avg_stock_cost"].get<double>(), 50);
  EXPECT_DOUBLE_EQ(a["outbound_qty"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(a["outbound_cost"].get<double>(), 50);
  EXPECT_DOUBLE_EQ(a["turnover"].get<double>(), 1);
  const auto& b = data[1];
  // B sold 4 and took 1 back, so 3 went out at cost 7, which is 21. Its expected average stock
  // cost is 0, and its turnover is 0 rather than a quotient.
  EXPECT_DOUBLE_EQ(b["outbound_qty"].get<double>(), 3);
  EXPECT_DOUBLE_EQ(b["outbound_cost"].get<double>(), 21);
  EXPECT_EQ(b["avg_stock_cost"].get<double>(), 0);
  EXPECT_EQ(b["turnover"].get<double>(), 0);
}

TEST_F(StockReportsTest, TurnoverByCategoryCountsEveryProductOfTheCategory) {
  auto cat = exec("INSERT INTO product_category (name) VALUES ('饮料')");
  auto a = product("A", cat);
  auto binned = product("BIN", cat, "2026-01-01 10:00:00");
  auto none = product("N");
  stock(a, 1, 10, 2);
  stock(binned, 1, 100, 2);  // not on hand of the group, but its journal counts
  stock(none, 1, 4, 1);
  journal(a, 1, "sales", -1, 2, "2026-03-05 10:00:00");
  journal(binned, 1, "sales", -1, 3, "2026-03-05 10:00:00");
  // The category's end quantity counts only A, which is 10, but its outbound adds the recycled
  // BIN: 2 + 3 = 5. Its begin is then 10 + 5 = 15.
  auto rows = by_key(json_of(report_stock_turnover(db(), "2026-03-01", "2026-03-31", "category")));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[std::to_string(cat)]["name"], "饮料");
  EXPECT_DOUBLE_EQ(rows[std::to_string(cat)]["end_qty"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(rows[std::to_string(cat)]["outbound_qty"].get<double>(), 5);
  EXPECT_DOUBLE_EQ(rows[std::to_string(cat)]["begin_qty"].get<double>(), 15);
  EXPECT_EQ(rows["0"]["name"], "(未分类)");
  EXPECT_DOUBLE_EQ(rows["0"]["end_qty"].get<double>(), 4);
  // Any other grouping is per product; recycled products never show.
  EXPECT_EQ(json_of(report_stock_turnover(db(), "2026-03-01", "2026-03-31", "Category")).size(), 2u);
}

TEST_F(StockReportsTest, StockCostByWarehouseOrCategory) {
  auto cat = exec("INSERT INTO product_category (name) VALUES ('饮料')");
  auto a = product("A", cat);
  auto binned = product("BIN", cat, "2026-01-01 10:00:00");
  stock(a, 1, 10, 2);
  stock(a, 2, -10, 2);
  stock(binned, 1, 5, 1);
  stock(4242, 3, 1, 1);  // no product row
  // Warehouse 1 holds 10 × 2 + 5 × 1 = 25, recycled BIN included. The rows come 25 first, then
  // warehouse 3's 1, then warehouse 2's -20.
  auto warehouses = json_of(report_stock_cost(db(), "warehouse"));
  ASSERT_EQ(warehouses.size(), 3u);
  EXPECT_EQ(warehouses[0]["key"], "1");
  EXPECT_DOUBLE_EQ(warehouses[0]["cost_amount"].get<double>(), 25);
  EXPECT_EQ(warehouses[1]["key"], "3");
  EXPECT_EQ(warehouses[1]["name"], "(未知仓库)");
  EXPECT_EQ(warehouses[2]["key"], "2");
  EXPECT_DOUBLE_EQ(warehouses[2]["qty"].get<double>(), -10);
  // By category, the recycled BIN and the row without a product drop out, which leaves cat with 10
  // - 10 = 0 pieces.
  auto categories = json_of(report_stock_cost(db(), "category"));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0]["name"], "饮料");
  EXPECT_DOUBLE_EQ(categories[0]["qty"].get<double>(), 0);
  EXPECT_EQ(json_of(report_stock_cost(db(), "")).size(), 3u);

  exec("DROP TABLE warehouse");
  auto failed = report_stock_cost(db(), "warehouse");
  EXPECT_FALSE(failed);
  EXPECT_EQ(testing::error_text(failed), "数据库操作失败: no such table: warehouse");
}

TEST_F(StockReportsTest, BoundedReadsUseTheirIndexes) {
  // kUnsoldProducts is planned with a date modifier as its one parameter.
  const auto neg = plan(stock_report_sql::kNegProfitOrders, {"2026-03-01", "2026-03-31"});
  EXPECT_NE(neg.find("idx_sales_order_date"), std::string::npos) << neg;
  EXPECT_EQ(neg.find("SCAN i"), std::string::npos) << neg;
  const auto unsold = plan(stock_report_sql::kUnsoldProducts, {"-90 days"});
  EXPECT_NE(unsold.find("idx_sales_item_product"), std::string::npos) << unsold;
  EXPECT_EQ(unsold.find("SCAN i"), std::string::npos) << unsold;
  // Turnover must find the journal rows in range through the created index rather than by scanning
  // stock_log.
  for (auto sql : {stock_report_sql::kTurnoverByProduct, stock_report_sql::kTurnoverByCategory}) {
    const auto text = plan(sql, {"2026-03-01", "2026-03-31"});
    EXPECT_NE(text.find("idx_stock_log_created"), std::string::npos) << text;
    EXPECT_EQ(text.find("SCAN stock_log"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orlu::core
