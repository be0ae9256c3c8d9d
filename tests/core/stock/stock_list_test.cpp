/*
 * Tests list_stock, which returns stock rows joined with their product and warehouse as a JSON
 * array. The fixture opens a book and adds two warehouses. Its helpers insert products and stock
 * rows directly by SQL. listed() flattens the result into "product@warehouse" strings. The tests
 * fix which rows appear: zero quantities are dropped, negatives are kept, and rows whose product
 * or warehouse is missing are kept. They also fix the order by product name, how the keyword
 * matches code or name, and that keyword text is bound as data rather than SQL.
 */
#include "core/stock/stock_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::json_of;
using testing::succeeded;

class StockListTest : public testing::OpenBookTest {
 protected:
  void SetUp() override {
    OpenBookTest::SetUp();
    main_ = exec("INSERT INTO warehouse (name) VALUES ('主仓')");
    shop_ = exec("INSERT INTO warehouse (name) VALUES ('门店')");
  }

  // Every product gets the same spec and unit, so the negative-row test can check those fields
  // against fixed values.
  std::int64_t product(const std::string& code, const std::string& name) {
    return exec("INSERT INTO product (code, name, spec, unit) VALUES (?, ?, '10支', '盒')", {code, name});
  }
  void stock(std::int64_t product_id, std::int64_t warehouse_id, double qty, double cost) {
    exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, ?)",
         {product_id, warehouse_id, qty, cost});
  }
  // A row whose product or warehouse is missing flattens with an empty part, such as "b中性笔@" or
  // "@主仓".
  std::vector<std::string> listed(const std::string& keyword) {
    Json data = json_of(list_stock(db(), keyword));
    EXPECT_TRUE(data.is_array());
    std::vector<std::string> rows;
    for (const auto& row : data) {
      rows.push_back(row["product_name"].get<std::string>() + "@" + row["warehouse_name"].get<std::string>());
    }
    return rows;
  }

  std::int64_t main_ = 0;
  std::int64_t shop_ = 0;
};

TEST_F(StockListTest, LeavesOutZeroRowsAndKeepsNegativeOnes) {
  auto pen = product("B-01", "b笔");
  // The "a" name sorts before the "b" name, so ink leads the list even though it was inserted
  // second.
  auto ink = product("A-01", "a墨水");
  stock(pen, main_, 5, 2);
  stock(pen, shop_, -2, 2);
  // This zero-quantity row is the one left out, so four stock rows list as three.
  stock(ink, main_, 0, 3);
  stock(ink, shop_, 1.5, 4);

  auto r = list_stock(db(), "");
  ASSERT_TRUE(succeeded(r));
  Json data = json_of(r);
  ASSERT_EQ(data.size(), 3u) << data.dump();
  EXPECT_EQ(data[0]["product_name"], "a墨水");
  // stock_value is quantity times cost: ink at the shop is 1.5 × 4 = 6.
  EXPECT_DOUBLE_EQ(data[0]["stock_value"].get<double>(), 6);
  Json negative;
  for (const auto& row : data) {
    if (row["quantity"].get<double>() < 0) negative = row;
  }
  ASSERT_TRUE(negative.is_object());
  EXPECT_EQ(negative["product_id"], pen);
  EXPECT_EQ(negative["product_code"], "B-01");
  EXPECT_EQ(negative["spec"], "10支");
  EXPECT_EQ(negative["unit"], "盒");
  EXPECT_EQ(negative["warehouse_id"], shop_);
  EXPECT_EQ(negative["warehouse_name"], "门店");
  EXPECT_DOUBLE_EQ(negative["cost_price"].get<double>(), 2);
  // A negative quantity gives a negative value: -2 × 2 = -4.
  EXPECT_DOUBLE_EQ(negative["stock_value"].get<double>(), -4);
}

TEST_F(StockListTest, KeywordMatchesCodeOrNameLiterally) {
  auto pen = product("PEN-1", "b中性笔");
  auto ink = product("INK_2", "a墨水");
  auto gone = product("OLD-9", "c旧货");
  // This product is disabled, deleted and untracked, yet the empty keyword still lists its stock
  // as "c旧货@门店".
  exec("UPDATE product SET status = 0, deleted_at = '2026-01-01 10:00:00', track_stock = 0 WHERE id = ?", {gone});
  stock(pen, main_, 3, 1);
  stock(ink, main_, 2, 1);
  stock(gone, shop_, 1, 1);
  stock(999, main_, 4, 1);  // its product is gone
  stock(pen, 998, 1, 1);    // its warehouse is gone

  struct Case {
    std::string keyword;
    std::vector<std::string> rows;
  };
  // Rows are listed in expected name order. The orphan with an empty product name sorts first.
  const Case cases[] = {
      {"", {"@主仓", "a墨水@主仓", "b中性笔@主仓", "b中性笔@", "c旧货@门店"}},
      {"笔", {"b中性笔@主仓", "b中性笔@"}},
      {"pen", {"b中性笔@主仓", "b中性笔@"}},  // codes match regardless of case
      {"K_", {"a墨水@主仓"}},                 // "_" and "%" match only themselves
      {"E_", {}},
      {"%", {}},
      {"旧", {"c旧货@门店"}},
      {"没有", {}},
      {" 笔", {}},  // not trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    auto rows = listed(c.keyword);
    // By product name; rows of one product name come in the database's order.
    std::vector<std::string> names, want_names;
    // Names are compared in order, while whole rows are compared only after sorting. Two rows
    // sharing a product name may come in either order.
    for (const auto& row : rows) names.push_back(row.substr(0, row.find('@')));
    for (const auto& row : c.rows) want_names.push_back(row.substr(0, row.find('@')));
    EXPECT_EQ(names, want_names);
    auto want = c.rows;
    std::sort(rows.begin(), rows.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want);
  }
}

// The quote and SQL text in the keyword must match the name literally. The second listing shows
// the stock table still has its row.
TEST_F(StockListTest, KeywordSpecialCharactersStayData) {
  auto pen = product("P'1", "笔'); DROP TABLE stock; --");
  stock(pen, main_, 1, 1);
  EXPECT_EQ(listed("'); DROP TABLE stock; --").size(), 1u);
  EXPECT_EQ(listed("").size(), 1u);
}

}  // namespace
}  // namespace orlu::core
