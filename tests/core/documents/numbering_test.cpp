// Document numbers: the day's sequence by the stored numbers and the book's
// mark, numbers never handed out twice, and the draw inside a caller's write
// transaction.
#include "core/documents/numbering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "db/tx_helpers.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using namespace std::chrono;
using testing::purchase_line;
using testing::sales_line;
using testing::succeeded;

// Fixes the time zone and the clock, so every number carries the same day digits until clock_
// moves. The stock of 1000 lets each sales order save.
class DocumentNumbers : public testing::OrderBookTest {
 protected:
  void SetUp() override {
    OrderBookTest::SetUp();
    warehouse_ = add_warehouse("门店", 1);
    product_ = add_product("X");
    set_stock(product_, warehouse_, 1000, 1);
  }
  std::string save_sales() {
    auto r = save_sales_order(db(), testing::sales_order(warehouse_, {sales_line(product_, 1, 10)}));
    EXPECT_TRUE(succeeded(r));
    // Kept so a test can delete the order just saved; 0 when the save failed.
    last_id_ = r ? r->row.id : 0;
    return r ? r->row.order_no : std::string();
  }
  std::string save_purchase() {
    auto r = save_purchase_order(db(), testing::purchase_order(warehouse_, {purchase_line(product_, 1, 10)}));
    EXPECT_TRUE(succeeded(r));
    return r ? r->row.order_no : std::string();
  }

  testing::ScopedTimeZone tz_{"UTC0"};
  SystemTime clock_ = sys_days{year{2026} / 12 / 14} + hours{10};
  // The clock reads clock_ through the lambda, so changing clock_ moves time in the middle of a
  // test.
  ScopedClock fixed_{[this] { return clock_; }};
  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
  std::int64_t last_id_ = 0;
};

TEST_F(DocumentNumbers, ADeletedNumberIsNotHandedOutAgainAndEachDayStartsAtOne) {
  // A number is the prefix, the day's digits and a sequence of at least three digits.
  EXPECT_EQ(save_sales(), "SO20261214001");
  EXPECT_EQ(save_sales(), "SO20261214002");
  ASSERT_TRUE(succeeded(delete_sales_order(db(), last_id_)));
  // Deleting 002 does not free it: the book's mark remembers the highest sequence handed out.
  EXPECT_EQ(save_sales(), "SO20261214003");
  ASSERT_TRUE(succeeded(delete_sales_order(db(), last_id_)));
  // A number drawn and never saved is spent as well.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20261214004");
  // 004 was drawn just above without being saved, so the save gets 005.
  EXPECT_EQ(save_sales(), "SO20261214005");

  // The next day restarts at 001, and purchase orders keep their own sequence under PO.
  clock_ += hours{24};
  EXPECT_EQ(save_sales(), "SO20261215001");
  EXPECT_EQ(save_purchase(), "PO20261215001");
}

TEST_F(DocumentNumbers, TheLargerOfStoredNumbersAndMarkDecides) {
  // A processing order shares the prefix but keeps its own sequence.
  exec("CREATE TABLE processing_order (id INTEGER PRIMARY KEY, order_no TEXT NOT NULL UNIQUE)");
  struct Case {
    const char* what;
    const char* insert;  // a stored number put in first, empty for none
    const char* prefix;
    const char* table;
    const char* expected;
  };
  // The cases share state and run in order, each draw raising the table's mark. A stored 041 gives
  // 042; deleting it leaves the mark, so 043 follows. A stored 999 leads to 1000, which compares
  // above it as a number though not as text. "01500" reads as 1500, "1600-2" as 1600, and "x9999"
  // or "x9" as 0. processing_order shares PO but draws from its own mark. A table name that is no
  // identifier, or a missing table, starts at 001.
  const Case cases[] = {
      {"first of the day", "", "SO", "sales_order", "SO20261214001"},
      {"a stored number above the mark", "INSERT INTO sales_order (order_no, order_date) VALUES ('SO20261214041', '')",
       "SO", "sales_order", "SO20261214042"},
      {"the mark above the stored numbers", "DELETE FROM sales_order WHERE order_no = 'SO20261214041'", "SO",
       "sales_order", "SO20261214043"},
      {"numbers of other days, other kinds and lower case do not count",
       "INSERT INTO sales_order (order_no, order_date) VALUES ('SO20261213500', ''), ('SO20261215001', ''), "
       "('so20261214700', '')",
       "SO", "sales_order", "SO20261214044"},
      {"past 999 by number, not by text", "INSERT INTO sales_order (order_no, order_date) VALUES ('SO20261214999', '')",
       "SO", "sales_order", "SO202612141000"},
      {"and on", "", "SO", "sales_order", "SO202612141001"},
      {"leading zeros count for nothing",
       "INSERT INTO sales_order (order_no, order_date) VALUES ('SO2026121401500', '')", "SO", "sales_order",
       "SO202612141501"},
      {"a tail that is no number, or only begins with one",
       "INSERT INTO sales_order (order_no, order_date) VALUES ('SO20261214x9999', ''), ('SO202612141600-2', '')", "SO",
       "sales_order", "SO202612141601"},
      {"purchase orders", "INSERT INTO purchase_order (order_no, order_date) VALUES ('PO20261214007', '')", "PO",
       "purchase_order", "PO20261214008"},
      {"processing orders", "INSERT INTO processing_order (order_no) VALUES ('PO20261214003')", "PO",
       "processing_order", "PO20261214004"},
      {"purchase orders again", "", "PO", "purchase_order", "PO20261214009"},
      {"a tail that is no number counts as 0",
       "INSERT INTO stock_adjust (order_no, warehouse_id, adjust_date) VALUES ('PD20261214x9', 1, '')", "PD",
       "stock_adjust", "PD20261214001"},
      {"a name that is no identifier", "", "SO", "sales_order; DROP TABLE sales_order", "SO20261214001"},
      {"a table that does not exist", "", "DB", "no_such_table", "DB20261214001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.insert != '\0') exec(c.insert);
    EXPECT_EQ(psiNextOrderNo(db(), c.prefix, c.table), c.expected);
  }
  // Seven rows remain (one of the eight inserted was deleted), so the statement in the odd table
  // name never ran.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales_order").as_int(), 7);
}

TEST_F(DocumentNumbers, ACallerHoldingAWriteTransactionDrawsThroughIt) {
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20261214001");
  std::string inside;
  // The draw goes through the caller's transaction and commits with the insert.
  auto committed = db::in_transaction(db(), [&](db::Tx& tx) -> Status {
    inside = psiNextOrderNo(tx, "SO", "sales_order");
    return db::run(tx, "INSERT INTO sales_order (order_no, order_date) VALUES (?, '')", {inside});
  });
  ASSERT_TRUE(committed) << committed.error().message;
  EXPECT_EQ(inside, "SO20261214002");

  // A transaction that rolls back takes its draw with it: nobody saw the number.
  auto rolled_back = db::in_transaction(db(), [&](db::Tx& tx) -> Status {
    inside = psiNextOrderNo(tx, "SO", "sales_order");
    return fail("撤销");
  });
  EXPECT_FALSE(rolled_back);
  EXPECT_EQ(inside, "SO20261214003");
  // The rolled-back draw left no mark, so drawing outside hands out 003 again.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20261214003");
}

TEST_F(DocumentNumbers, CallersDrawingAtOnceNeverGetTheSameNumber) {
  // 4 threads of 25 draws must give 100 distinct numbers, and the highest must be 100, so no
  // sequence is skipped.
  constexpr int kThreads = 4;
  constexpr int kDraws = 25;
  std::vector<std::vector<std::string>> drawn(kThreads);
  {
    // The jthreads join when this block ends, before the results are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kDraws; ++i) drawn[t].push_back(psiNextOrderNo(db(), "SO", "sales_order"));
      });
    }
  }
  std::set<std::string> distinct;
  for (const auto& numbers : drawn) distinct.insert(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kDraws));
  EXPECT_EQ(*distinct.rbegin(), "SO20261214100");
}

TEST_F(DocumentNumbers, StoredNumbersAloneReserveNothing) {
  exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO20261214005', '')");
  // It reads only stored numbers and raises no mark, so repeating it gives 006 again.
  EXPECT_EQ(next_stored_number(db(), "SO", "sales_order"), "SO20261214006");
  EXPECT_EQ(next_stored_number(db(), "SO", "sales_order"), "SO20261214006");
  // The mark is below the stored numbers, so the draw also gives 006; next_stored_number still
  // ignores the mark afterwards.
  EXPECT_EQ(psiNextOrderNo(db(), "SO", "sales_order"), "SO20261214006");
  EXPECT_EQ(next_stored_number(db(), "SO", "sales_order"), "SO20261214006");
  // A table name with extra SQL is not read, so it counts as having no stored numbers and gives
  // 001.
  EXPECT_EQ(next_stored_number(db(), "SO", "sales_order WHERE 1"), "SO20261214001");
}

}  // namespace
}  // namespace orlu::core
