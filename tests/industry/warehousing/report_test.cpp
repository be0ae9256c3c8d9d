// The four warehouse reports over one book with moves, readings, stock and
// lease bills in two warehouses across a date range.
#include "industry/warehousing/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "industry/warehousing/location_fixture.h"

namespace orlu::testing {
namespace {

// Fixture whose SetUp fills one book that every test reads: three products, a chilled and a plain
// zone in wh1_ and one zone in wh2_, five stock rows, six moves, eight readings, three leases and
// four bills. The expected figures in the tests are sums over exactly these rows.
class WarehouseReport : public LocationTreeTest {
 protected:
  void SetUp() override {
    LocationTreeTest::SetUp();
    // exec returns the new row's id, and later inserts use that id as the product key.
    p1_ = exec("INSERT INTO product (code, name) VALUES ('P1', '苹果')");
    p2_ = exec("INSERT INTO product (code, name) VALUES ('P2', '香蕉')");
    p3_ = exec("INSERT INTO product (code, name) VALUES ('P3', '橙子')");
    cold_ = node(0, "zone", "冷藏区");
    // Only the cold zone gets a temp_zone, which TempCompliance reports back as chilled.
    exec("UPDATE wh_location SET temp_zone = 'chilled' WHERE id = ?", {cold_});
    dry_ = node(0, "zone", "常温区");
    far_ = node(0, "zone", "二号区", wh2_);

    // Stock: an expired batch, one in five days, one in twenty, and a row at 0.
    stock(wh1_, p1_, cold_, "B1", "date('now','localtime','-1 day')", 5);
    stock(wh1_, p3_, dry_, "B3", "date('now','localtime','+5 day')", 2);
    stock(wh1_, p2_, dry_, "B2", "date('now','localtime','+20 day')", 4);
    stock(wh1_, p2_, cold_, "B0", "date('now','localtime','+1 day')", 0);
    // Stock totals: wh1_ holds 5+2+4+0 = 11 over three products, and adding B9 gives 14 for all
    // warehouses, still over the same three products.
    stock(wh2_, p1_, far_, "B9", "date('now','localtime','+2 day')", 3);

    // Moves in March: the end date counts, a draft never does, April is outside.
    move(wh1_, "putaway", "2026-03-31", 1, p1_, 10);
    // Status 1 marks a confirmed move and 0 a draft. In wh1_'s March window this leaves putaway 10
    // and pick 4 for P1, and relocate 20 for P2.
    move(wh1_, "pick", "2026-03-01", 1, p1_, 4);
    move(wh1_, "putaway", "2026-03-15", 0, p1_, 100);
    move(wh1_, "relocate", "2026-03-20", 1, p2_, 20);
    move(wh1_, "relocate", "2026-04-01", 1, p2_, 7);
    move(wh2_, "putaway", "2026-03-10", 1, p2_, 8);

    // Readings: four in March at the cold zone (one abnormal), one on 1
    // April, two at the dry zone, one in the other warehouse.
    reading(wh1_, cold_, "2026-03-01 00:00:00", 0);
    // In March the cold zone has four readings with one abnormal, which gives 3/4 = 75%. Abnormal
    // readings over all dates number two in wh1_ and three in all.
    reading(wh1_, cold_, "2026-03-15 08:00:00", 1);
    reading(wh1_, cold_, "2026-03-20 12:00:00", 0);
    reading(wh1_, cold_, "2026-03-31 23:59:00", 0);
    reading(wh1_, cold_, "2026-04-01 00:00:00", 1);
    reading(wh1_, dry_, "2026-03-02 09:00:00", 0);
    reading(wh1_, dry_, "2026-03-03 09:00:00", 0);
    reading(wh2_, far_, "2026-03-05 09:00:00", 1);

    // Leases: two active in warehouse 1 and 2, one ended; bills in two
    // months and one of a lease that was deleted.
    const auto a = lease("LA", wh1_, "active");
    const auto b = lease("LB", wh2_, "active");
    lease("LC", wh1_, "terminated");
    // A's two bills sum to 200 with 40 paid. Adding B's 50/50 and the orphan 30/10 gives 280 with
    // 100 paid across all warehouses.
    bill(a, "2026-03-01", 100, 40);
    bill(a, "2026-04-01", 100, 0);
    bill(b, "2026-03-05", 50, 50);
    // Lease id 999 has no wh_lease row, so this bill has no warehouse to match and shows only in
    // all-warehouse figures.
    bill(999, "2026-02-01", 30, 10);
  }

  // expire_sql is spliced into the statement rather than bound, so the database's date() computes
  // the expiry against the local day of each run.
  void stock(std::int64_t wh, std::int64_t product, std::int64_t loc, const std::string& batch,
             const std::string& expire_sql, double qty) {
    exec(
        "INSERT INTO wh_location_stock (product_id, warehouse_id, location_id, batch_no, expire_date, quantity) "
        "VALUES (?, ?, ?, ?, " +
            expire_sql + ", ?)",
        {product, wh, loc, batch, qty});
  }
  void move(std::int64_t wh, const std::string& type, const std::string& date, int status, std::int64_t product,
            double qty) {
    // order_no is 'MV' plus the count of earlier moves, so each move gets its own number: the
    // first is MV0, the second MV1.
    const auto id = exec(
        "INSERT INTO wh_move (order_no, warehouse_id, move_type, move_date, status) VALUES ("
        "'MV' || (SELECT COUNT(*) FROM wh_move), ?, ?, ?, ?)",
        {wh, type, date, status});
    exec("INSERT INTO wh_move_item (move_id, product_id, quantity) VALUES (?, ?, ?)", {id, product, qty});
  }
  void reading(std::int64_t wh, std::int64_t loc, const std::string& at, int abnormal) {
    exec("INSERT INTO wh_temp_log (warehouse_id, location_id, recorded_at, is_abnormal) VALUES (?, ?, ?, ?)",
         {wh, loc, at, abnormal});
  }
  std::int64_t lease(const std::string& no, std::int64_t wh, const std::string& status) {
    return exec("INSERT INTO wh_lease (lease_no, warehouse_id, status) VALUES (?, ?, ?)", {no, wh, status});
  }
  void bill(std::int64_t lease_id, const std::string& start, double amount, double paid) {
    exec("INSERT INTO wh_lease_bill (lease_id, period_start, amount, paid_amount) VALUES (?, ?, ?, ?)",
         {lease_id, start, amount, paid});
  }
  // Runs a report, checks that it succeeded with an empty message, and returns only its data.
  Json report(const std::string& name, const Json& params) {
    auto r = action(name, params);
    EXPECT_TRUE(r.success) << name << ": " << r.message;
    EXPECT_EQ(r.message, "");
    return r.data;
  }
  // The March 2026 window for one warehouse, with a 30-day horizon for the figures that take days.
  static Json window(std::int64_t wh) {
    return {{"warehouse_id", wh}, {"start_date", "2026-03-01"}, {"end_date", "2026-03-31"}, {"days", 30}};
  }

  // Ids of the products and zones, set in SetUp and used in the expected rows.
  std::int64_t p1_ = 0, p2_ = 0, p3_ = 0;
  std::int64_t cold_ = 0, dry_ = 0, far_ = 0;
};

TEST_F(WarehouseReport, OverviewFiguresPerWarehouseAndForAll) {
  struct Case {
    Json params;
    Json expected;
  };
  // With 30 days, wh1_ counts B1, B3 and B2, so the B0 row at quantity 0 stays out of
  // expiring_count. temp_alert_count counts abnormal readings on any date, here 15 March and 1
  // April. With 7 days only B1 and B3 remain. The third case needs B2 to reach 4, so the horizon
  // used without days covers at least twenty days.
  const Case cases[] = {
      // Rows at 0 count in sku_count; the expired batch counts as expiring.
      {{{"warehouse_id", wh1_}, {"days", 30}},
       {{"sku_count", 3},
        {"total_qty", 11.0},
        {"expiring_count", 3},
        {"temp_alert_count", 2},
        {"active_lease_count", 1},
        {"lease_bill_total", 200.0},
        {"lease_bill_paid", 40.0},
        {"lease_bill_unpaid", 160.0}}},
      // Seven days narrow only the expiring figure.
      {{{"warehouse_id", wh1_}, {"days", 7}},
       {{"sku_count", 3},
        {"total_qty", 11.0},
        {"expiring_count", 2},
        {"temp_alert_count", 2},
        {"active_lease_count", 1},
        {"lease_bill_total", 200.0},
        {"lease_bill_paid", 40.0},
        {"lease_bill_unpaid", 160.0}}},
      // All warehouses: the bill of the deleted lease counts too.
      {Json::object(),
       {{"sku_count", 3},
        {"total_qty", 14.0},
        {"expiring_count", 4},
        {"temp_alert_count", 3},
        {"active_lease_count", 2},
        {"lease_bill_total", 280.0},
        {"lease_bill_paid", 100.0},
        {"lease_bill_unpaid", 180.0}}},
  };
  // Whole objects are compared, so an extra or missing key fails a case just as a wrong figure
  // does.
  for (const auto& c : cases) EXPECT_EQ(report("WarehouseOverview", c.params), c.expected) << c.params;
}

TEST_F(WarehouseReport, OverviewNeverFailsAndCapsTheAlertsAtAThousand) {
  // 1005 abnormal readings plus the fixture's one in wh2_ make 1006, which the report gives as
  // 1000.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1005) "
      "INSERT INTO wh_temp_log (warehouse_id, location_id, recorded_at, is_abnormal) "
      "SELECT ?, ?, '2026-05-01 00:00:00', 1 FROM n",
      {wh2_, far_});
  EXPECT_EQ(report("WarehouseOverview", {{"warehouse_id", wh2_}})["temp_alert_count"], 1000);

  // Unreadable parameters and missing tables leave the figures at 0.
  exec("DROP TABLE wh_lease_bill");
  exec("DROP TABLE wh_temp_log");
  // Text that is not JSON still gives a successful report. sku_count stays 3 because
  // wh_location_stock is untouched.
  const Json all = report("WarehouseOverview", std::string("not json"));
  EXPECT_EQ(all["temp_alert_count"], 0);
  EXPECT_EQ(all["lease_bill_total"], 0.0);
  EXPECT_EQ(all["sku_count"], 3);
}

TEST_F(WarehouseReport, TurnoverCountsConfirmedMovesWithinTheWindow) {
  // Only status-1 moves dated 1 to 31 March count: the 31 March putaway is in, while the 15 March
  // draft and the 1 April relocate are out.
  const Json rows = report("StockTurnover", window(wh1_));
  ASSERT_EQ(rows.size(), 2u) << rows;
  EXPECT_EQ(rows[0], (Json{{"product_id", p2_},
                           {"product_name", "香蕉"},
                           {"product_code", "P2"},
                           {"putaway_qty", 0.0},
                           {"pick_qty", 0.0},
                           {"relocate_qty", 20.0}}));
  EXPECT_EQ(rows[1], (Json{{"product_id", p1_},
                           {"product_name", "苹果"},
                           {"product_code", "P1"},
                           {"putaway_qty", 10.0},
                           {"pick_qty", 4.0},
                           {"relocate_qty", 0.0}}));
  // Without a warehouse and window every confirmed move counts.
  const Json all = report("StockTurnover", Json::object());
  // Over all dates and warehouses, P2 gains wh2_'s putaway of 8 and the April relocate, 20+7 = 27.
  // P2's row comes first in both calls.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["product_id"], p2_);
  EXPECT_EQ(all[0]["putaway_qty"], 8.0);
  EXPECT_EQ(all[0]["relocate_qty"], 27.0);
}

TEST_F(WarehouseReport, ComplianceTakesWholeDaysOfTheWindow) {
  // Readings are grouped per location. The reading at 23:59 on 31 March falls inside, because
  // whole days of the window count.
  const Json rows = report("TempCompliance", window(wh1_));
  ASSERT_EQ(rows.size(), 2u) << rows;
  EXPECT_EQ(rows[0], (Json{{"location_id", cold_},
                           {"location_name", "冷藏区"},
                           {"temp_zone", "chilled"},
                           {"total", 4},
                           {"abnormal", 1},
                           {"comply_rate", 75.0}}));
  EXPECT_EQ(rows[1]["location_id"], dry_);
  EXPECT_EQ(rows[1]["comply_rate"], 100.0);
  // The day after the window is outside; 1 April alone holds one abnormal reading.
  Json april = window(wh1_);
  april["start_date"] = "2026-04-01";
  april["end_date"] = "2026-04-01";
  const Json next = report("TempCompliance", april);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0]["comply_rate"], 0.0);
  // With no window or warehouse, every location with readings lists: cold, dry and far.
  EXPECT_EQ(report("TempCompliance", Json::object()).size(), 3u);
}

// The window compares the readings' dates (their first ten characters) with
// its bounds, whatever the bounds look like.
TEST_F(WarehouseReport, ComplianceWindowsOfOtherShapesCompareTheDates) {
  struct Case {
    const char* start;
    const char* end;
    std::int64_t cold_total;
  };
  // A start with a time, 2026-03-15 09:00, drops the 15 March reading and leaves 20 and 31 March.
  // An end with a time still keeps 23:59 on 31 March. An empty end sets no upper bound, so 31
  // March and 1 April give 2.
  for (const Case& c : {Case{"2026-03", "2026-03-31", 4}, Case{"2026-03-15 09:00", "2026-03-31", 2},
                        Case{"2026-03-01", "2026-03-31 12:00", 4}, Case{"2026-03-01", "2026-04", 4},
                        Case{"", "2026-03-15", 2}, Case{"2026-03-31", "", 2}}) {
    SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
    Json params = window(wh1_);
    params["start_date"] = c.start;
    params["end_date"] = c.end;
    const Json rows = report("TempCompliance", params);
    ASSERT_FALSE(rows.empty()) << rows;
    EXPECT_EQ(rows[0]["location_id"], cold_);
    EXPECT_EQ(rows[0]["total"], c.cold_total);
  }
}

TEST_F(WarehouseReport, LeaseRevenueByMonthDropsBillsOfDeletedLeasesPerWarehouse) {
  // wh1_ has only lease A's bills, one per month. The orphan bill has no lease, so it never
  // matches a warehouse.
  const Json per_wh = report("LeaseRevenue", Json{{"warehouse_id", wh1_}});
  EXPECT_EQ(per_wh, (Json::array({Json{{"month", "2026-03"}, {"amount", 100.0}, {"paid", 40.0}, {"unpaid", 60.0}},
                                  Json{{"month", "2026-04"}, {"amount", 100.0}, {"paid", 0.0}, {"unpaid", 100.0}}})));
  // warehouse_id 0 selects every warehouse. The end date drops April but keeps February's orphan
  // bill. March sums A and B: 100+50 with 40+50 paid.
  const Json all = report("LeaseRevenue", Json{{"warehouse_id", 0}, {"end_date", "2026-03-31"}});
  EXPECT_EQ(all, (Json::array({Json{{"month", "2026-02"}, {"amount", 30.0}, {"paid", 10.0}, {"unpaid", 20.0}},
                               Json{{"month", "2026-03"}, {"amount", 150.0}, {"paid", 90.0}, {"unpaid", 60.0}}})));
}

TEST_F(WarehouseReport, ListReportsFailWithTheDatabaseText) {
  exec("DROP TABLE wh_temp_log");
  // Unlike WarehouseOverview, a list report with a missing table fails, carries the database text
  // naming the table, and returns null data.
  auto r = action("TempCompliance", Json::object());
  EXPECT_FALSE(r.success);
  EXPECT_NE(r.message.find("wh_temp_log"), std::string::npos) << r.message;
  EXPECT_TRUE(r.data.is_null());
}

}  // namespace
}  // namespace orlu::testing
