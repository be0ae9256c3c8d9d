/*
 * Tests list_stock_log and list_low_stock. list_stock_log reads stock_log rows newest first with
 * type labels, document numbers, amounts and product and warehouse names. list_low_stock reports
 * products whose stock, summed over warehouses, is below min_stock. SetUp creates one product and
 * one warehouse. journal() inserts log rows for them, with an explicit created_at or the database
 * default. log() calls list_stock_log with filters that default to none. The tests cover labels
 * and amounts, rows whose references are missing, each filter and its date bounds, the 500-row
 * cap, the shortfall ordering and empty books.
 */
#include "core/stock/stock_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::json_of;
using testing::succeeded;

class StockLogTest : public testing::OpenBookTest {
 protected:
  void SetUp() override {
    OpenBookTest::SetUp();
    product_ = exec("INSERT INTO product (code, name, unit) VALUES ('P01', '螺丝', '盒')");
    warehouse_ = exec("INSERT INTO warehouse (name) VALUES ('主仓')");
  }

  // With no stamp the created_at column is left to the database default, which the "today" test
  // relies on.
  std::int64_t journal(const std::string& biz_type, std::int64_t biz_id, int direction, double qty, double price,
                       const std::string& stamp = "") {
    if (stamp.empty()) {
      return exec(
          "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          {biz_type, biz_id, product_, warehouse_, direction, qty, price});
    }
    return exec(
        "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {biz_type, biz_id, product_, warehouse_, direction, qty, price, stamp});
  }

  // A zero product_id and empty strings apply no filter, as the "no filter" case shows.
  Json log(std::int64_t product_id = 0, const std::string& biz_type = "", const std::string& start = "",
           const std::string& end = "") {
    Json rows = json_of(list_stock_log(db(), product_id, biz_type, start, end));
    EXPECT_TRUE(rows.is_array());
    return rows;
  }

  std::int64_t product_ = 0;
  std::int64_t warehouse_ = 0;
};

TEST_F(StockLogTest, RowsCarryLabelsNumbersAndNames) {
  auto po = exec("INSERT INTO purchase_order (order_no, order_date) VALUES ('CG001', '2026-01-02')");
  auto so = exec("INSERT INTO sales_order (order_no, order_date) VALUES ('XS001', '2026-01-02')");
  auto pd = exec("INSERT INTO stock_adjust (order_no, warehouse_id, adjust_date) VALUES ('PD001', ?, '2026-01-02')",
                 {warehouse_});
  auto tr = exec(
      "INSERT INTO stock_transfer (order_no, from_warehouse_id, to_warehouse_id, transfer_date) "
      "VALUES ('DB001', ?, ?, '2026-01-02')",
      {warehouse_, warehouse_});
  journal("purchase", po, 1, 10, 2.5);
  journal("sales", so, -1, -2, 4);  // a sales return
  journal("adjust", pd, 1, 2, 3.5);
  journal("transfer", tr, -1, 1, 2.5);
  journal("assembly", 9, 1, 1, 1);
  journal("sales", 12345, -1, 1, 4);  // its order is gone

  struct Expected {
    const char* biz_type;
    const char* label;
    const char* order_no;
    double amount;
  };
  // Rows are expected in reverse insertion order, newest first. amount is quantity × price, for
  // example 10 × 2.5 = 25, 2 × 3.5 = 7, and -2 × 4 = -8 for the return. A type with no label
  // ("assembly") shows its raw name. A sales row whose order is gone gets an empty order number.
  const Expected expected[] = {
      {"sales", "销售出库", "", 4},       {"assembly", "assembly", "", 1},    {"transfer", "仓库调拨", "DB001", 2.5},
      {"adjust", "库存盘点", "PD001", 7}, {"sales", "销售出库", "XS001", -8}, {"purchase", "采购入库", "CG001", 25},
  };
  auto rows = log();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& row = rows[i];
    EXPECT_EQ(row["biz_type"], expected[i].biz_type);
    EXPECT_EQ(row["biz_type_label"], expected[i].label);
    EXPECT_EQ(row["order_no"], expected[i].order_no);
    EXPECT_DOUBLE_EQ(row["amount"].get<double>(), expected[i].amount);
    EXPECT_EQ(row["product_code"], "P01");
    EXPECT_EQ(row["product_name"], "螺丝");
    EXPECT_EQ(row["unit"], "盒");
    EXPECT_EQ(row["warehouse_name"], "主仓");
    EXPECT_FALSE(row["created_at"].get<std::string>().empty());
    if (i > 0) {
      // Ids must strictly decrease, so the newest-first order is by id.
      EXPECT_LT(row["id"].get<std::int64_t>(), rows[i - 1]["id"].get<std::int64_t>());
    }
  }
  // Row 4 is the sales return; its direction and negative quantity come back as stored.
  EXPECT_EQ(rows[4]["direction"], -1);
  EXPECT_DOUBLE_EQ(rows[4]["quantity"].get<double>(), -2);
}

// The row points at a product 999 and a warehouse 998 that were never created.
TEST_F(StockLogTest, MissingProductAndWarehouseReadAsEmpty) {
  exec(
      "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
      "VALUES ('purchase', 1, 999, 998, 1, 1, 1)");
  auto rows = log();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["product_id"], 999);
  EXPECT_EQ(rows[0]["product_code"], "");
  EXPECT_EQ(rows[0]["product_name"], "");
  EXPECT_EQ(rows[0]["unit"], "");
  EXPECT_EQ(rows[0]["warehouse_name"], "");
  EXPECT_EQ(rows[0]["order_no"], "");
}

TEST_F(StockLogTest, FiltersByProductKindAndStampDate) {
  auto other = exec("INSERT INTO product (code, name) VALUES ('P02', '螺母')");
  // These stamps straddle midnight so both date bounds can be checked at the exact second.
  journal("purchase", 1, 1, 1, 1, "2026-01-01 23:59:59");
  journal("purchase", 2, 1, 1, 1, "2026-01-02 00:00:00");
  journal("sales", 3, -1, 1, 1, "2026-01-02 18:30:00");
  journal("sales", 4, -1, 1, 1, "2026-01-03 08:00:00");
  exec(
      "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price, created_at) "
      "VALUES ('purchase', 5, ?, ?, 1, 1, 1, '2026-01-02 09:00:00')",
      {other, warehouse_});

  struct Case {
    const char* name;
    std::int64_t product_id;
    std::string biz_type, start, end;
    std::vector<std::int64_t> biz_ids;
  };
  // The end date covers its whole day, so the 18:30 row counts. A negative product id applies no
  // filter, like 0.
  const Case cases[] = {
      {"no filter", 0, "", "", "", {5, 4, 3, 2, 1}},
      {"product", product_, "", "", "", {4, 3, 2, 1}},
      {"other product", other, "", "", "", {5}},
      {"negative product id means all", -1, "", "", "", {5, 4, 3, 2, 1}},
      {"kind", 0, "sales", "", "", {4, 3}},
      {"unknown kind", 0, "nothing", "", "", {}},
      {"start date inclusive", 0, "", "2026-01-02", "", {5, 4, 3, 2}},
      {"end date inclusive of the whole day", 0, "", "", "2026-01-02", {5, 3, 2, 1}},
      {"one day", product_, "", "2026-01-02", "2026-01-02", {3, 2}},
      {"all filters", product_, "purchase", "2026-01-02", "2026-01-03", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = log(c.product_id, c.biz_type, c.start, c.end);
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(row["biz_id"].get<std::int64_t>());
    EXPECT_EQ(ids, c.biz_ids);
  }
}

TEST_F(StockLogTest, TodayIncludesRowsStampedNow) {
  journal("purchase", 1, 1, 1, 1, "2000-01-01 10:00:00");
  journal("purchase", 2, 1, 1, 1);  // stamped by the database now
  // The database computes "today" in local time, the same clock its default stamp used.
  auto today = scalar("SELECT date('now', 'localtime')").as_text();
  auto rows = log(0, "", today, today);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["biz_id"], 2);
  EXPECT_EQ(log(0, "", "", today).size(), 2u);
}

TEST_F(StockLogTest, KeepsTheNewest500) {
  // A recursive CTE inserts 520 rows with biz_id 1 to 520.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 520) "
      "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
      "SELECT 'purchase', i, ?, ?, 1, 1, 1 FROM n",
      {product_, warehouse_});
  auto rows = log();
  ASSERT_EQ(rows.size(), 500u);
  // The 500 newest are biz_id 520 down to 21.
  EXPECT_EQ(rows.front()["biz_id"], 520);
  EXPECT_EQ(rows.back()["biz_id"], 21);
}

TEST_F(StockLogTest, LowStockListsShortfallsLargestFirst) {
  // Each call makes a new warehouse, so one product's stock is split across warehouses and must be
  // summed.
  auto stock = [&](std::int64_t product, double qty) {
    auto w = exec("INSERT INTO warehouse (name) VALUES ('仓')");
    exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, 1)", {product, w, qty});
  };
  // With extra, the named column is set to 0. F is therefore untracked and G disabled, and neither
  // is listed despite zero stock.
  auto product = [&](const char* code, double min, const char* extra = "") {
    return exec(std::string("INSERT INTO product (code, name, unit, min_stock") + (*extra ? ", " : "") + extra +
                    ") VALUES (?, ?, '个', ?" + (*extra ? ", ?" : "") + ")",
                *extra ? db::Params{code, code, min, 0} : db::Params{code, code, min});
  };
  auto split_low = product("A", 10);  // 4 + 3 = 7 of 10
  stock(split_low, 4);
  stock(split_low, 3);
  auto split_ok = product("B", 10);  // 6 + 4 = 10: equal is not low
  stock(split_ok, 6);
  stock(split_ok, 4);
  auto none = product("C", 5);      // no stock rows
  auto negative = product("D", 1);  // -3 of 1
  stock(negative, -3);
  product("E", 0);  // no minimum
  stock(product("F", 5, "track_stock"), 0);
  stock(product("G", 5, "status"), 0);
  exec("UPDATE product SET deleted_at = '2026-01-01 10:00:00' WHERE id = ?", {product("H", 5)});
  exec("UPDATE product SET track_stock = NULL, min_stock = 2 WHERE id = ?", {product_});  // null tracks stock

  auto r = list_low_stock(db());
  ASSERT_TRUE(succeeded(r));
  Json data = json_of(r);
  struct Expected {
    std::int64_t id;
    double current, min, gap;
  };
  // Sorted by gap = min_stock − current, largest first: 5 − 0 = 5, 1 − (−3) = 4, 10 − 7 = 3, 2 − 0
  // = 2. B (10 of 10), E (no minimum) and the deleted H are left out. Products with no stock rows
  // count as 0.
  const Expected expected[] = {{none, 0, 5, 5}, {negative, -3, 1, 4}, {split_low, 7, 10, 3}, {product_, 0, 2, 2}};
  ASSERT_EQ(data.size(), std::size(expected)) << data.dump();
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(data[i]["product_id"], expected[i].id);
    EXPECT_DOUBLE_EQ(data[i]["current_qty"].get<double>(), expected[i].current);
    EXPECT_DOUBLE_EQ(data[i]["min_stock"].get<double>(), expected[i].min);
    EXPECT_DOUBLE_EQ(data[i]["gap"].get<double>(), expected[i].gap);
  }
  EXPECT_EQ(data[2]["product_code"], "A");
  EXPECT_EQ(data[2]["product_name"], "A");
  EXPECT_EQ(data[2]["unit"], "个");
}

TEST_F(StockLogTest, EmptyBookGivesEmptyLists) {
  // Both functions must return an empty array, not null, on a book with no rows.
  for (const Json& rows : {json_of(list_stock_log(db(), 0, "", "", "")), json_of(list_low_stock(db()))}) {
    EXPECT_EQ(rows, Json::array());
  }
}

}  // namespace
}  // namespace orlu::core
