/*
 * Tests the stock ledger of one book. psiUpdateStockE books a signed movement on a product and
 * warehouse pair at a moving-average cost. psiReverseStock takes a document out by deleting its
 * journal rows in stock_log, removing its movement from each pair it touched and, as the cases
 * show, replaying the cost from the journal that remains. Each ledger case clears stock and
 * stock_log and runs its steps inside one transaction, checking the stock row along the way.
 * Further tests cover nine-decimal rounding with ledger_quantity, the indexes used by the journal
 * reads, the choice of default warehouse, base-unit conversion and daily order numbers from
 * psiNextOrderNo under a fixed clock.
 */
#include "core/stock/stock_ledger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/clock.h"
#include "core/documents/numbering.h"
#include "support/book_fixture.h"

namespace orlu::core {
namespace {

using namespace std::chrono;

class StockLedgerTest : public testing::OpenBookTest {};

constexpr std::int64_t kProduct = 7;
constexpr std::int64_t kWarehouse = 1;

// One step of a ledger case, on the pair (kProduct, kWarehouse).
struct Step {
  // Each kind selects one action in the loop below; fields a kind does not use stay 0 or empty.
  enum Kind { kBook, kLine, kJournalOnly, kRaw, kUndo, kExpect, kExpectNoRow } kind;
  std::string biz;  // kLine, kJournalOnly, kUndo
  std::int64_t biz_id = 0;
  double moved = 0;   // signed movement booked (kBook, kLine), quantity delta (kRaw), quantity (kExpect)
  double price = 0;   // cost booked (kBook, kLine), cost (kExpect)
  int direction = 0;  // journal row (kLine, kJournalOnly)
  double logged = 0;  // journal quantity (kLine, kJournalOnly)
};

// A direct booking with no journal row, so a later undo cannot see it.
Step book(double moved, double cost) { return {Step::kBook, "", 0, moved, cost}; }
// A purchase-like line: into stock and journalled with direction 1.
Step in(std::string biz, std::int64_t id, double qty, double price) {
  return {Step::kLine, std::move(biz), id, qty, price, 1, qty};
}
// A sales line: out of stock, journalled with direction -1.
Step out(std::string biz, std::int64_t id, double qty, double price) {
  return {Step::kLine, std::move(biz), id, -qty, price, -1, qty};
}
// A sales return line: into stock, journalled with direction -1 and the negative quantity.
Step ret(std::string biz, std::int64_t id, double qty, double price) {
  return {Step::kLine, std::move(biz), id, qty, price, -1, -qty};
}
// A journal row with no stock movement, for a pair that may have no stock row at all.
Step journal_only(std::string biz, std::int64_t id, int direction, double qty, double price) {
  return {Step::kJournalOnly, std::move(biz), id, 0, price, direction, qty};
}
// Stock that arrives without journal rows.
Step raw(double delta) { return {Step::kRaw, "", 0, delta}; }
Step undo(std::string biz, std::int64_t id) { return {Step::kUndo, std::move(biz), id}; }
Step expect(double quantity, double cost) { return {Step::kExpect, "", 0, quantity, cost}; }
Step no_row() { return {Step::kExpectNoRow}; }

struct LedgerCase {
  const char* name;
  std::vector<Step> steps;
};

TEST_F(StockLedgerTest, MovementsUndoAndReplay) {
  // Worked live figures: 10 at 2.5 and 10 at 3.5 average to 20 at 3; -5 at 10 plus 10 at 12 gives
  // (-50 + 120) / 5 = 14; a return of 2 at 5 onto 10 at 2 gives (20 + 10) / 12 = 2.5.
  const LedgerCase cases[] = {
      {"first inflow creates the row", {book(10, 2.5), expect(10, 2.5)}},
      {"inflow averages the cost", {book(10, 2.5), book(10, 3.5), expect(20, 3)}},
      {"outflow keeps the cost, stock may go below 0", {book(20, 3), book(-25, 7), expect(-5, 3)}},
      {"inflow that leaves stock at or below 0 keeps the cost", {book(-5, 10), book(3, 12), expect(-2, 10)}},
      {"inflow onto negative stock weighs the old cost negatively", {book(-5, 10), book(10, 12), expect(5, 14)}},
      {"first outflow creates a negative row at its cost", {book(-4, 6), expect(-4, 6)}},
      {"zero movement keeps everything", {book(10, 2), book(0, 9), expect(10, 2)}},
      {"undo takes the document out and replays the cost",
       {in("purchase", 1, 10, 2), in("purchase", 2, 10, 4), expect(20, 3), undo("purchase", 2), expect(10, 2)}},
      {"undo with unjournalled stock keeps the cost",
       {in("purchase", 1, 10, 2), in("purchase", 2, 10, 4), raw(0.5), undo("purchase", 2), expect(10.5, 3)}},
      {"a document naming the pair twice is undone whole",
       {in("purchase", 1, 10, 2), out("sales", 5, 3, 2), out("sales", 5, 4, 2), expect(3, 2), undo("sales", 5),
        expect(10, 2)}},
      {"a return line is averaged in live and taken out again by the undo",
       {in("purchase", 1, 10, 2), ret("sales", 6, 2, 5), expect(12, 2.5), undo("sales", 6), expect(10, 2)}},
      {"the replay starts from 0 and weighs inflows onto negative stock",
       {in("purchase", 1, 10, 2), out("sales", 2, 4, 2), in("purchase", 3, 6, 5), expect(12, 3.5), undo("purchase", 1),
        expect(2, 15)}},
      {"a pair without a stock row is left without one",
       {journal_only("adjust", 4, 1, 3, 2), undo("adjust", 4), no_row()}},
      {"undoing a document without journal rows changes nothing", {book(10, 2), undo("sales", 99), expect(10, 2)}},
  };

  // Undo figures: removing purchase 1 replays from 0 at cost 0, so the sale leaves -4 at cost 0
  // and then 6 at 5 gives (0 + 30) / 2 = 15. With raw stock the remaining journal explains 10
  // while the row holds 10.5, so the cost 3 stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty ledger and runs in its own transaction, committed at the end.
    exec("DELETE FROM stock");
    exec("DELETE FROM stock_log");
    auto tx = db().begin();
    ASSERT_TRUE(tx);
    for (const auto& s : c.steps) {
      switch (s.kind) {
        case Step::kBook:
          ASSERT_TRUE(psiUpdateStockE(*tx, kProduct, kWarehouse, s.moved, s.price));
          break;
        case Step::kLine:
          ASSERT_TRUE(psiUpdateStockE(*tx, kProduct, kWarehouse, s.moved, s.price));
          // A journalled line books the movement and then writes its journal row exactly as
          // kJournalOnly does.
          [[fallthrough]];
        case Step::kJournalOnly:
          ASSERT_TRUE(
              tx->Exec("INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {s.biz, s.biz_id, kProduct, kWarehouse, s.direction, s.logged, s.price}));
          break;
        case Step::kRaw:
          // Bypasses the ledger so the stock row holds quantity that the journal does not explain.
          ASSERT_TRUE(tx->Exec("UPDATE stock SET quantity = quantity + ? WHERE product_id = ? AND warehouse_id = ?",
                               {s.moved, kProduct, kWarehouse}));
          break;
        case Step::kUndo: {
          // The undo must also delete every journal row of that document.
          ASSERT_TRUE(psiReverseStock(*tx, s.biz, s.biz_id));
          auto left =
              tx->QueryRow("SELECT COUNT(*) FROM stock_log WHERE biz_type = ? AND biz_id = ?", {s.biz, s.biz_id});
          ASSERT_TRUE(left && *left);
          EXPECT_EQ((*left)->get_int(0), 0) << "journal rows left after the undo";
          break;
        }
        case Step::kExpect:
        case Step::kExpectNoRow: {
          auto row = tx->QueryRow("SELECT quantity, cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                                  {kProduct, kWarehouse});
          ASSERT_TRUE(row);
          if (s.kind == Step::kExpectNoRow) {
            // The query succeeds but returns no row.
            EXPECT_FALSE(*row);
            break;
          }
          ASSERT_TRUE(*row);
          EXPECT_NEAR((*row)->get_double(0), s.moved, 1e-9);
          EXPECT_NEAR((*row)->get_double(1), s.price, 1e-9);
          break;
        }
      }
    }
    ASSERT_TRUE(tx->commit());
  }
}

TEST_F(StockLedgerTest, TwoPairsAreKeptApartAndEveryPairIsRecomputed) {
  auto tx = db().begin();
  ASSERT_TRUE(tx);
  // Books one purchase line on any pair and journals it under the given purchase id.
  auto line = [&](std::int64_t biz_id, std::int64_t product, std::int64_t warehouse, double qty, double price) {
    ASSERT_TRUE(psiUpdateStockE(*tx, product, warehouse, qty, price));
    ASSERT_TRUE(
        tx->Exec("INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
                 "VALUES ('purchase', ?, ?, ?, 1, ?, ?)",
                 {biz_id, product, warehouse, qty, price}));
  };
  line(1, 7, 1, 10, 2);
  line(1, 8, 1, 4, 1);
  line(2, 7, 1, 10, 4);
  line(2, 8, 1, 4, 3);
  line(2, 7, 2, 5, 9);
  // Purchase 2 touched three pairs; each is recomputed from its own remaining journal rows.
  ASSERT_TRUE(psiReverseStock(*tx, "purchase", 2));
  auto pair = [&](std::int64_t product, std::int64_t warehouse) {
    auto row = tx->QueryRow("SELECT quantity, cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                            {product, warehouse});
    return row && *row ? std::pair{(*row)->get_double(0), (*row)->get_double(1)} : std::pair{-1.0, -1.0};
  };
  // Product 7 in warehouse 1 keeps only purchase 1's 10 at 2, and product 8 only its 4 at 1.
  EXPECT_EQ(pair(7, 1), (std::pair{10.0, 2.0}));
  EXPECT_EQ(pair(8, 1), (std::pair{4.0, 1.0}));
  // An empty journal explains a quantity of 0: the replayed cost is 0.
  EXPECT_EQ(pair(7, 2), (std::pair{0.0, 0.0}));
}

TEST_F(StockLedgerTest, QuantitiesAreStoredAndUndoneAtNineDecimals) {
  struct Case {
    double in, want;
  };
  const Case cases[] = {
      {0.3 - 0.1, 0.2},
      {0.1 * 3, 0.3},
      {-(0.1 * 3), -0.3},
      {1.0000000004, 1},
      {1.0000000006, 1.000000001},
      {-1.0000000006, -1.000000001},
      {123456.123456789, 123456.123456789},
      {2.5e-10, 0},
      {1e12 + 0.3, 1e12 + 0.3},  // beyond nine decimals: as it is
  };
  // Quantities round to nine decimals: 1.0000000004 goes down to 1, 1.0000000006 up to
  // 1.000000001, and 2.5e-10 to 0.
  for (const auto& c : cases) EXPECT_EQ(ledger_quantity(c.in), c.want) << c.in;
  // NaN passes through as NaN rather than becoming a number.
  EXPECT_TRUE(std::isnan(ledger_quantity(std::numeric_limits<double>::quiet_NaN())));

  auto tx = db().begin();
  ASSERT_TRUE(tx);
  auto quantity = [&] {
    auto row =
        tx->QueryRow("SELECT quantity FROM stock WHERE product_id = ? AND warehouse_id = ?", {kProduct, kWarehouse});
    return row && *row ? (*row)->get_double(0) : -1;
  };
  ASSERT_TRUE(psiUpdateStockE(*tx, kProduct, kWarehouse, 0.1 * 3, 1));
  // The stored quantity is rounded, so 0.1 * 3 reads back as exactly 0.3 and each later sum stays
  // exact.
  EXPECT_EQ(quantity(), 0.3);
  ASSERT_TRUE(psiUpdateStockE(*tx, kProduct, kWarehouse, -0.1, 1));
  EXPECT_EQ(quantity(), 0.2);
  ASSERT_TRUE(psiUpdateStockE(*tx, kProduct, kWarehouse, 0.5, 1));
  EXPECT_EQ(quantity(), 0.7);
  // Undoing a sale of 0.1 gives 0.8, not 0.7999999999999999.
  ASSERT_TRUE(
      tx->Exec("INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
               "VALUES ('sales', 3, ?, ?, -1, 0.1, 1)",
               {kProduct, kWarehouse}));
  ASSERT_TRUE(psiReverseStock(*tx, "sales", 3));
  EXPECT_EQ(quantity(), 0.8);
}

TEST_F(StockLedgerTest, JournalReadsUseTheirIndexes) {
  auto plan = [&](std::string_view sql) {
    std::string text;
    // The same two placeholder values are bound for both statements; only the plan is read.
    auto rows = db().Query(std::string("EXPLAIN QUERY PLAN ") + std::string(sql), {"sales", 1});
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& r : *rows) text += r.get_text("detail") + "\n";
    }
    return text;
  };
  EXPECT_NE(plan(ledger_sql::kDocumentJournal).find("idx_stock_log_biz"), std::string::npos);
  const std::string pair_plan = plan(ledger_sql::kPairJournal);
  EXPECT_NE(pair_plan.find("idx_stock_log_product"), std::string::npos) << pair_plan;
  // No TEMP B-TREE step means the pair journal comes back in index order without a separate sort.
  EXPECT_EQ(pair_plan.find("TEMP B-TREE"), std::string::npos) << pair_plan;
}

TEST_F(StockLedgerTest, DefaultWarehouse) {
  // The new book's own warehouse is the default.
  EXPECT_EQ(psiDefaultWarehouseID(db()), 1);
  exec("DELETE FROM warehouse");
  // With no warehouse at all the answer is 0.
  EXPECT_EQ(psiDefaultWarehouseID(db()), 0);
  exec("INSERT INTO warehouse (id, name, is_default, status) VALUES (4, 'd', 1, 1), (2, 'b', 1, 0), (3, 'c', 0, 1)");
  // Of the two default warehouses the lower id, 2, is chosen even though its status is 0.
  EXPECT_EQ(psiDefaultWarehouseID(db()), 2);
  exec("UPDATE warehouse SET is_default = 0");
  exec("INSERT INTO warehouse (id, name, is_default) VALUES (5, 'e', 0)");
  // With no default left, the lowest id, 2, is returned rather than the newer 5.
  EXPECT_EQ(psiDefaultWarehouseID(db()), 2);
}

TEST_F(StockLedgerTest, BaseUnits) {
  // Quantities multiply by the unit ratio and prices divide by it; a ratio of 0 or below leaves
  // either value as it is.
  EXPECT_EQ(base_quantity(3, 12), 36);
  EXPECT_EQ(base_price(60, 12), 5);
  EXPECT_EQ(base_quantity(3, 0), 3);
  EXPECT_EQ(base_quantity(-2, -4), -2);
  EXPECT_EQ(base_price(30, 0), 30);
  EXPECT_EQ(base_price(30, -2), 30);
}

class NumberingTest : public testing::OpenBookTest {
 protected:
  testing::ScopedTimeZone tz_{"UTC0"};
  // A UTC clock at 2025-03-14 10:00, held in a member so a test can move it forward.
  SystemTime clock_ = sys_days{year{2025} / 3 / 14} + hours{10};
  ScopedClock fixed_{[this] { return clock_; }};
};

TEST_F(NumberingTest, DailySequence) {
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20250314001");
  // Only 007 and 012 are today's SO numbers; the earlier date, the PO prefix and the non-numeric
  // tail are all skipped.
  for (const char* no : {"SO20250314007", "SO20250314012", "SO20250313099", "PO20250314050", "SO2025031400x"}) {
    exec("INSERT INTO sales_order (order_no, order_date) VALUES (?, '2025-03-14')", {no});
  }
  // The next number is the highest of today's, 012, plus one.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20250314013");
  // Each call reads only the table it names, so the PO number stored in sales_order does not
  // count.
  EXPECT_EQ(psiNextOrderNo(db(), "PO", "purchase_order"), "PO20250314001");
  EXPECT_EQ(psiNextOrderNo(db(), "PD", "stock_adjust"), "PD20250314001");

  clock_ += hours{24};
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20250315001");
  exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO20250315999', '2025-03-15')");
  // Past 999 the sequence widens to four digits rather than wrapping.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO202503151000");
  exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO202503151000', '2025-03-15')");
  // A four-digit number is read back as 1000 and continued.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO202503151001");
}

TEST_F(NumberingTest, ATableNameThatIsNoIdentifierCountsAsAFailedRead) {
  exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO20250314005', '2025-03-14')");
  // A name that is not a plain identifier is never queried; the read counts as failed and
  // numbering starts at 001.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order WHERE 1; DROP TABLE sales_order"), "SO20250314001");
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "no_such_table"), "SO20250314001");
  // The table and its 005 row are still there, so the next number is 006.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20250314006");
}

}  // namespace
}  // namespace orlu::core
