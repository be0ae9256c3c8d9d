/*
 * Tests the dashboard figures and the dashboard extras: recent orders, a seven-day trend and low
 * stock. The fixture's clock is fixed at local noon on 2026-03-15, so "today" and "this month" are
 * known. Rows are inserted as raw SQL through exec, which returns the new id, and small helpers
 * cover partners and orders. Each test reads the Json from dashboard or dashboard_extra and checks
 * the figures that come from the seeded rows.
 */
#include "core/reports/dashboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

// Noon of 2026-03-15 in the machine's local time.
SystemTime local_noon() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  // tm_mon counts from zero, so 2 is March.
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  // -1 lets mktime work out daylight saving. Noon keeps the date clear of any midnight shift.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class DashboardTest : public testing::OpenBookTest {
 protected:
  // Inserts a partner and links it to each type by code through INSERT … SELECT. An unknown code
  // links nothing. Returns the partner id.
  std::int64_t partner(const std::string& name, std::initializer_list<const char*> types, int status = 1) {
    auto id = exec("INSERT INTO partner (name, status) VALUES (?, ?)", {name, status});
    for (const char* type : types) {
      exec("INSERT INTO partner_type_link (partner_id, type_id) SELECT ?, id FROM partner_type WHERE code = ?",
           {id, type});
    }
    return id;
  }
  // audit defaults to 1; the tests pass 0 for a draft.
  std::int64_t purchase(const std::string& no, const std::string& date, double total, std::int64_t supplier = 0,
                        int audit = 1) {
    return exec(
        "INSERT INTO purchase_order (order_no, order_date, total_amount, supplier_id, audit_status) "
        "VALUES (?, ?, ?, ?, ?)",
        {no, date, total, supplier, audit});
  }
  std::int64_t sale(const std::string& no, const std::string& date, double total, std::int64_t customer = 0,
                    int audit = 1) {
    return exec(
        "INSERT INTO sales_order (order_no, order_date, total_amount, customer_id, audit_status) "
        "VALUES (?, ?, ?, ?, ?)",
        {no, date, total, customer, audit});
  }
  Json figures() { return testing::json_of(dashboard(db())); }
  Json extra() { return testing::json_of(dashboard_extra(db())); }

  // Makes the dashboard's now local_noon, which the expected dates in every test rely on.
  ScopedClock clock_{[] { return local_noon(); }};
};

TEST_F(DashboardTest, StockValueCountsPositiveRowsOnly) {
  auto kept = exec("INSERT INTO product (code, name) VALUES ('A', 'a')");
  // A binned product's stock is still valued, but the product is left out of product_count.
  auto binned = exec("INSERT INTO product (code, name, deleted_at) VALUES ('B', 'b', '2026-01-01 10:00:00')");
  exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, 1, 10, 2.5)", {kept});
  exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, 2, -4, 3)", {kept});
  exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, 1, 2, 5)", {binned});
  // Stock of a missing product is still valued.
  exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (999, 1, 1, 1)");
  exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, 3, 0, 9)", {kept});
  auto data = figures();
  // The zero-quantity row adds nothing either way.
  EXPECT_DOUBLE_EQ(data["stock_value"].get<double>(), 36);  // 25 + 10 + 1; the -12 is left out
  EXPECT_EQ(data["product_count"], 1);
}

TEST_F(DashboardTest, CountsAndOrderAmounts) {
  // Status 0 takes the product out of the count. NUL, whose deleted_at is NULL, still counts.
  exec("INSERT INTO product (code, name, status) VALUES ('OFF', 'off', 0)");
  exec("INSERT INTO product (code, name, deleted_at) VALUES ('NUL', 'nul', NULL)");
  exec("INSERT INTO product (code, name) VALUES ('ON', 'on')");
  partner("c1", {"customer"});
  partner("both", {"customer", "supplier"});
  partner("s1", {"supplier"});
  partner("s2", {"supplier"});
  // An inactive partner is left out of both counts even though it has both types.
  partner("off", {"customer", "supplier"}, 0);
  partner("none", {});

  purchase("P1", "2026-03-15", 100);
  purchase("P2", "2026-03-15", 20.5, 0, 0);  // a draft counts too
  purchase("P3", "2026-03-01", 7);
  purchase("P4", "2026-02-28", 1000);
  sale("S1", "2026-03-15", 30, 0, 0);
  sale("S2", "2026-03-31", 4.25);
  sale("S3", "2025-03-15", 500);

  auto data = figures();
  // product_count 2 comes from NUL and ON.
  EXPECT_EQ(data["product_count"], 2);
  EXPECT_EQ(data["customer_count"], 2);
  EXPECT_EQ(data["supplier_count"], 3);
  // Today's purchases are 100 plus the 20.5 draft.
  EXPECT_DOUBLE_EQ(data["today_purchase"].get<double>(), 120.5);
  EXPECT_DOUBLE_EQ(data["today_sales"].get<double>(), 30);
  // The month takes 100, 20.5 and 7. The February order is left out.
  EXPECT_DOUBLE_EQ(data["month_purchase"].get<double>(), 127.5);
  // S2 is dated after today but still falls in this month, while S3 is from the year before.
  EXPECT_DOUBLE_EQ(data["month_sales"].get<double>(), 34.25);
  std::vector<std::string> keys;
  for (const auto& [key, value] : data.items()) keys.push_back(key);
  // Fixes the key order as well as the values.
  EXPECT_EQ(keys, (std::vector<std::string>{"product_count", "customer_count", "supplier_count", "stock_value",
                                            "today_purchase", "today_sales", "month_purchase", "month_sales"}));
}

TEST_F(DashboardTest, EmptyBookGivesZerosSevenPointsAndEmptyLists) {
  auto data = figures();
  for (const char* key : {"today_purchase", "today_sales", "month_purchase", "month_sales", "stock_value"}) {
    EXPECT_EQ(data[key].get<double>(), 0) << key;
  }
  auto ext = extra();
  EXPECT_EQ(ext["recent_orders"], Json::array());
  EXPECT_EQ(ext["low_stock"], Json::array());
  // The trend always has seven points, ending at today and running oldest first, even with no
  // orders.
  ASSERT_EQ(ext["trend"].size(), 7u);
  const char* dates[] = {"2026-03-09", "2026-03-10", "2026-03-11", "2026-03-12",
                         "2026-03-13", "2026-03-14", "2026-03-15"};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(ext["trend"][i]["date"], dates[i]);
    EXPECT_EQ(ext["trend"][i]["purchase"].get<double>(), 0);
    EXPECT_EQ(ext["trend"][i]["sales"].get<double>(), 0);
  }
}

TEST_F(DashboardTest, RecentOrdersAndTrend) {
  auto supplier = partner("供应商甲", {"supplier"});
  auto customer = partner("客户乙", {"customer"});
  // Ids: purchases 1..5, sales 1..5.
  purchase("P1", "2026-03-08", 1000, supplier);  // before the trend
  purchase("P2", "2026-03-09", 10, supplier);
  purchase("P3", "2026-03-12", 20, 0);
  // A missing partner gives an empty party_name, the same as supplier 0.
  purchase("P4", "2026-03-12", 5, 777);        // its partner is gone
  purchase("P5", "2026-03-20", 99, supplier);  // after today: recent, not in the trend
  sale("S1", "2026-03-10", 3, customer);
  sale("S2", "2026-03-12", 4, customer);
  sale("S3", "2026-03-15", 6.5, customer, 0);  // a draft of today
  sale("S4", "2026-03-01", 1, customer);
  sale("S5", "2026-02-01", 1, customer);
  exec("INSERT INTO product (code, name, min_stock) VALUES ('LOW', 'low', 3)");

  auto ext = extra();
  std::vector<std::string> recent;
  for (const auto& o : ext["recent_orders"]) {
    recent.push_back(o["order_no"].get<std::string>() + "/" + o["biz_type"].get<std::string>() + "/" +
                     o["party_name"].get<std::string>());
  }
  // Orders come by date, newest first, with the two types mixed. On 03-12 the ids 4, 3 and 2 come
  // in that order. S4 and S5 are not in the list.
  EXPECT_EQ(recent, (std::vector<std::string>{"P5/purchase/供应商甲", "S3/sales/客户乙", "P4/purchase/", "P3/purchase/",
                                              "S2/sales/客户乙", "S1/sales/客户乙", "P2/purchase/供应商甲",
                                              "P1/purchase/供应商甲"}));
  EXPECT_EQ(ext["recent_orders"][0]["order_date"], "2026-03-20");
  EXPECT_DOUBLE_EQ(ext["recent_orders"][0]["total_amount"].get<double>(), 99);
  // The id is the purchase id of P5, not a position in the list.
  EXPECT_EQ(ext["recent_orders"][0]["id"], 5);

  struct Point {
    const char* date;
    double purchase, sales;
  };
  // 03-12 sums P3 and P4 (20 + 5), even though P4's partner is gone. The draft S3 counts on 03-15.
  const Point points[] = {{"2026-03-09", 10, 0}, {"2026-03-10", 0, 3}, {"2026-03-11", 0, 0},  {"2026-03-12", 25, 4},
                          {"2026-03-13", 0, 0},  {"2026-03-14", 0, 0}, {"2026-03-15", 0, 6.5}};
  ASSERT_EQ(ext["trend"].size(), std::size(points));
  for (std::size_t i = 0; i < std::size(points); ++i) {
    SCOPED_TRACE(points[i].date);
    EXPECT_EQ(ext["trend"][i]["date"], points[i].date);
    EXPECT_DOUBLE_EQ(ext["trend"][i]["purchase"].get<double>(), points[i].purchase);
    EXPECT_DOUBLE_EQ(ext["trend"][i]["sales"].get<double>(), points[i].sales);
  }
  ASSERT_EQ(ext["low_stock"].size(), 1u);
  EXPECT_EQ(ext["low_stock"][0]["product_code"], "LOW");
  // A product with no stock row counts as 0 on hand, so the gap equals its min_stock of 3.
  EXPECT_DOUBLE_EQ(ext["low_stock"][0]["gap"].get<double>(), 3);
}

// Insert order gives sales ids 1, 2, 3 and purchase ids 1, 2, all on one date.
TEST_F(DashboardTest, SameDateOrdersComeByIdDescending) {
  sale("S1", "2026-03-15", 1);
  purchase("P1", "2026-03-15", 1);
  purchase("P2", "2026-03-15", 1);
  sale("S2", "2026-03-15", 1);
  sale("S3", "2026-03-15", 1);
  Json ext = extra();
  std::vector<std::string> recent;
  for (const auto& o : ext["recent_orders"]) recent.push_back(o["order_no"].get<std::string>());
  // Sales ids 3, 2, 1 and purchase ids 2, 1 interleave by number; equal ids in either order.
  ASSERT_EQ(recent.size(), 5u);
  EXPECT_EQ(recent[0], "S3");
  EXPECT_EQ(std::set<std::string>(recent.begin() + 1, recent.begin() + 3), (std::set<std::string>{"S2", "P2"}));
  EXPECT_EQ(std::set<std::string>(recent.begin() + 3, recent.end()), (std::set<std::string>{"S1", "P1"}));
}

}  // namespace
}  // namespace orlu::core
