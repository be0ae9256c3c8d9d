// The batch/expiry hooks, called on a book the way the core calls them:
// inside one transaction that commits when the hook succeeds.
#include "industry/batchexp/hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "industry/batchexp/batch_fixture.h"

namespace orlu::industry::batchexp {
namespace {

using core::OrderAllocation;

// Runs each hook in its own transaction, on a warehouse made in SetUp and shared by every test.
class BatchHooksTest : public orlu::testing::BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    wh_ = warehouse("主仓");
  }

  // Runs `hook` in a transaction committed only when it succeeds.
  Status in_tx(const std::function<Status(db::Queryer&)>& hook) {
    auto tx = db().begin();
    EXPECT_TRUE(tx);
    // When the hook fails the transaction is never committed. Checks such as the empty tables
    // after a refused receipt depend on that leaving no writes behind.
    auto done = hook(*tx);
    if (done) {
      EXPECT_TRUE(tx->commit());
    }
    return done;
  }
  Status save(std::string_view type, std::int64_t id, const std::vector<OrderAllocation>& list) {
    return in_tx([&](db::Queryer& q) { return SaveOrderAllocations(q, type, id, list); });
  }
  Status approve_purchase(std::int64_t id) {
    return in_tx([&](db::Queryer& q) { return OnPurchaseApprove(q, id); });
  }
  Status approve_sales(std::int64_t id) {
    return in_tx([&](db::Queryer& q) { return OnSalesApprove(q, id); });
  }
  Status reverse(std::string_view type, std::int64_t id) {
    return in_tx([&](db::Queryer& q) { return Reverse(q, type, id); });
  }
  // Maps success to "ok", so one string comparison covers both outcomes.
  static std::string message(const Status& s) { return s ? std::string("ok") : s.error().message; }

  // The journal of a document: batch number, direction and quantity per row.
  struct Move {
    std::string batch_no;
    int direction;
    double quantity;
    bool operator==(const Move&) const = default;
  };
  // Reads one document's batch log in id order, which is the order the hook wrote it.
  std::vector<Move> journal(const std::string& type, std::int64_t id) {
    std::vector<Move> out;
    auto rows = db().Query(
        "SELECT batch_no, direction, quantity FROM stock_batch_log WHERE biz_type = ? AND biz_id = ? "
        "ORDER BY id",
        {type, id});
    EXPECT_TRUE(rows);
    for (const auto& r : *rows) out.push_back({r.get_text(0), static_cast<int>(r.get_int(1)), r.get_double(2)});
    return out;
  }
  std::vector<OrderAllocation> allocations(const std::string& type, std::int64_t id) {
    // Reads through db() directly, outside any transaction.
    return LoadOrderAllocations(db(), type, id);
  }

  std::int64_t wh_ = 0;
};

// ---- allocations ----

TEST_F(BatchHooksTest, SaveAndLoadAllocations) {
  auto milk = product("奶粉");
  // The fields are item_id, product_id, batch_no, the two dates, then quantity. The entry with
  // product 0 and the one with quantity 0 are not stored, but the unknown product 999 and the
  // negative quantity are.
  ASSERT_TRUE(save("sales", 5,
                   {{1, milk, " L1 ", "2024-01-01", "2024-12-01", 2},
                    {0, 0, "L2", "", "", 1},
                    {0, milk, "L3", "", "", 0},
                    {2, 999, "", "", "", -1}}));
  auto list = allocations("sales", 5);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].batch_no, "L1") << "batch numbers are trimmed";
  EXPECT_EQ(list[0].prod_date, "2024-01-01");
  EXPECT_EQ(list[0].item_id, 1);
  EXPECT_EQ(list[1].product_id, 999) << "any product is stored";
  EXPECT_EQ(list[1].quantity, -1);
  // A save replaces the document's allocations and no other document's.
  ASSERT_TRUE(save("purchase", 5, {{0, milk, "P", "", "", 1}}));
  ASSERT_TRUE(save("sales", 5, {{0, milk, "L9", "", "", 3}}));
  ASSERT_EQ(allocations("sales", 5).size(), 1u);
  EXPECT_EQ(allocations("purchase", 5).size(), 1u);
  EXPECT_TRUE(allocations("adjust", 5).empty());
}

// ---- purchase approval ----

TEST_F(BatchHooksTest, PurchaseWithoutAllocationMakesADatedBatch) {
  auto milk = product("奶粉");
  enrol(milk, 180);
  set_config("require_batch_inbound", "0");
  std::vector<std::int64_t> lines;
  // Two units at a factor of 12 give 24 base units, at 120 / 12 = 10 each. The batch is named from
  // the order date's digits. Its expiry is 2024-05-01 plus 180 days, which is 2024-10-28.
  auto po = order("purchase_order", wh_, "2024-05-01", {{milk, 2, 120, 12}}, &lines);
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  auto row = db().QueryRow("SELECT batch_no, prod_date, expire_date, quantity, cost_price FROM stock_batch");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), "20240501");
  EXPECT_EQ((*row)->get_text(1), "2024-05-01");
  EXPECT_EQ((*row)->get_text(2), "2024-10-28");
  EXPECT_EQ((*row)->get_double(3), 24) << "in base units";
  EXPECT_EQ((*row)->get_double(4), 10) << "the line price per base unit";
  EXPECT_EQ(journal("purchase", po), (std::vector<Move>{{"20240501", 1, 24}}));
  EXPECT_EQ(scalar("SELECT item_id FROM stock_batch_log").as_int(), lines[0]);

  // A second receipt tops the batch up.
  auto again = order("purchase_order", wh_, "2024-05-01", {{milk, 1, 5}});
  ASSERT_EQ(message(approve_purchase(again)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, "20240501"), 25);
  EXPECT_EQ(rows_in("stock_batch"), 1);
}

TEST_F(BatchHooksTest, PurchaseWithoutDateOrShelfLife) {
  auto milk = product("奶粉");
  enrol(milk, 0);
  set_config("require_batch_inbound", "0");
  // With no order date the batch takes today's digits. With no shelf life either, both dates stay
  // empty.
  auto po = order("purchase_order", wh_, "", {{milk, 1, 5}});
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  EXPECT_EQ(scalar("SELECT batch_no || '|' || prod_date || '|' || expire_date FROM stock_batch").as_text(),
            "20240515||")
      << "today's digits; no dates";
}

TEST_F(BatchHooksTest, BatchNumberRequiredOnReceipt) {
  auto milk = product("奶粉");
  auto rice = product("大米");
  enrol(milk, 30);
  enrol(rice, 30);
  // The first line passes, the second has nothing: the hook fails and its
  // writes go with the transaction.
  auto po = order("purchase_order", wh_, "2024-05-01", {{rice, 1, 5}, {milk, 1, 5}});
  ASSERT_TRUE(save("purchase", po, {{0, rice, "R1", "", "", 1}}));
  EXPECT_EQ(message(approve_purchase(po)), "商品「奶粉」启用批次管理,入库必须录入批次");
  EXPECT_EQ(rows_in("stock_batch"), 0);
  EXPECT_EQ(rows_in("stock_batch_log"), 0);

  // Blank batch numbers, as the purchase screen sends for rows left empty,
  // are no allocation.
  ASSERT_TRUE(save("purchase", po, {{0, rice, "R1", "", "", 1}, {0, milk, "  ", "", "", 1}}));
  EXPECT_EQ(message(approve_purchase(po)), "商品「奶粉」启用批次管理,入库必须录入批次");
  // Without the requirement such a row books its quantity outside any batch.
  set_config("require_batch_inbound", "0");
  // Once the document has allocations, milk's unallocated quantity goes unbatched. The earlier
  // test, whose document had no allocations at all, made a batch named after the date.
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, ""), 1);
  EXPECT_EQ(batch_qty(rice, wh_, "R1"), 1);
  EXPECT_EQ(rows_in("stock_batch"), 2) << "no batch named after the date";
}

TEST_F(BatchHooksTest, PurchaseAllocationsMustAddUpToTheLine) {
  auto milk = product("奶粉");
  enrol(milk, 10);
  auto po = order("purchase_order", wh_, "2024-05-01", {{milk, 10, 5}});
  // The allocations must add up to the line in line units. A gap of 0.1 (9.9 against 10) is
  // refused, while 5.99995 is accepted as making 10.
  ASSERT_TRUE(save("purchase", po, {{0, milk, "A", "", "", 4}, {0, milk, "B", "", "", 5.9}}));
  EXPECT_EQ(message(approve_purchase(po)), "商品「奶粉」批次分配数量(9.9)与明细数量(10)不一致");
  ASSERT_TRUE(save("purchase", po, {{0, milk, "A", "2024-04-01", "", 4}, {0, milk, "B", "", "2025-01-01", 5.99995}}));
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  // A has a production date but no expiry, so its expiry becomes 2024-04-01 plus 10 days. B's
  // given expiry is kept.
  EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch WHERE batch_no = 'A'").as_text(), "2024-04-11")
      << "production date plus shelf life";
  EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch WHERE batch_no = 'B'").as_text(), "2025-01-01");
  EXPECT_EQ(journal("purchase", po), (std::vector<Move>{{"A", 1, 4}, {"B", 1, 5.99995}}));
}

TEST_F(BatchHooksTest, ApprovalsPassOverUntrackedAndUnmanagedProducts) {
  auto milk = product("奶粉");
  auto rice = product("大米");
  enrol(milk, 10);
  // Milk is enrolled but not stock-tracked, and rice is tracked but not enrolled, so both are
  // passed over.
  exec("UPDATE product SET track_stock = 0 WHERE id = ?", {milk});
  auto po = order("purchase_order", wh_, "2024-05-01", {{milk, 1, 5}, {rice, 1, 5}});
  ASSERT_EQ(message(approve_purchase(po)), "ok") << "no batch is required of untracked or unmanaged lines";
  auto so = order("sales_order", wh_, "2024-05-01", {{milk, 1, 5}, {rice, 1, 5}});
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(rows_in("stock_batch") + rows_in("stock_batch_log") + rows_in("order_item_batch"), 0);

  // A product unenrolled after approval is restored all the same.
  exec("UPDATE product SET track_stock = 1 WHERE id = ?", {milk});
  set_config("require_batch_inbound", "0");
  // This first approval books milk's quantity 1 into the dated batch. The second runs after
  // enrolment is gone, writes nothing and leaves it at 1.
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  exec("DELETE FROM batch_product");
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, "20240501"), 1);
  // The undo still takes the receipt back out, because it follows the document's journal.
  ASSERT_EQ(message(reverse("purchase", po)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, "20240501"), 0);
}

TEST_F(BatchHooksTest, PurchaseUnapprovalTakesTheReceiptsOutAgain) {
  auto milk = product("奶粉");
  enrol(milk, 10);
  auto po = order("purchase_order", wh_, "2024-05-01", {{milk, 3, 5}});
  ASSERT_TRUE(save("purchase", po, {{0, milk, "A", "2024-05-01", "", 3}}));
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  ASSERT_EQ(message(reverse("purchase", po)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, "A"), 0) << "the row stays";
  // 2024-05-01 plus 10 days of shelf life.
  EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch").as_text(), "2024-05-11") << "and keeps its dates";
  EXPECT_TRUE(journal("purchase", po).empty());
  EXPECT_EQ(allocations("purchase", po).size(), 1u) << "kept for the next approval";
  ASSERT_EQ(message(approve_purchase(po)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, "A"), 3);
}

// ---- sales approval ----

class SalesHooksTest : public BatchHooksTest {
 protected:
  // Milk is enrolled with no shelf life. L1 (2 units) expired on the 1st, L2 (3 units) expires
  // next month and L3 (5 units) never.
  void SetUp() override {
    BatchHooksTest::SetUp();
    milk_ = product("奶粉");
    enrol(milk_, 0);
    // The example batches: L1 expired on the 1st, L2 expires next month, L3 never.
    batch(milk_, wh_, "L1", "2024-05-01", 2);
    batch(milk_, wh_, "L2", "2024-06-01", 3);
    batch(milk_, wh_, "L3", "", 5);
  }
  std::vector<std::pair<std::string, double>> picks(std::int64_t so) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& a : allocations("sales", so)) out.emplace_back(a.batch_no, a.quantity);
    return out;
  }
  using Picks = std::vector<std::pair<std::string, double>>;
  std::int64_t milk_ = 0;
};

TEST_F(SalesHooksTest, EarliestExpiryFirstPassesOverExpiredBatches) {
  std::vector<std::int64_t> lines;
  // 8 units at today's date. Expired sales are blocked by default, so L1 is passed over: 3 come
  // from L2 and 5 from L3, the undated batch last.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 8, 10}}, &lines);
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 2);
  EXPECT_EQ(batch_qty(milk_, wh_, "L2"), 0);
  EXPECT_EQ(batch_qty(milk_, wh_, "L3"), 0);
  EXPECT_EQ(picks(so), (Picks{{"L2", 3}, {"L3", 5}}));
  // Picks are written back as allocations, tied to the order line and carrying the batch's expiry.
  EXPECT_EQ(allocations("sales", so)[0].item_id, lines[0]);
  EXPECT_EQ(allocations("sales", so)[0].expire_date, "2024-06-01");
  EXPECT_EQ(journal("sales", so), (std::vector<Move>{{"L2", -1, 3}, {"L3", -1, 5}}));
}

TEST_F(SalesHooksTest, EarliestExpiryFirstWithoutBlocking) {
  // With blocking off, L1 comes first: 2 + 3 + 3 = 8, leaving 2 in L3.
  set_config("block_expired_sale", "0");
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 8, 10}});
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(picks(so), (Picks{{"L1", 2}, {"L2", 3}, {"L3", 3}}));
  EXPECT_EQ(batch_qty(milk_, wh_, "L3"), 2);
}

TEST_F(SalesHooksTest, EarliestExpiryFirstInLineUnits) {
  // 1 box of 4: 3 from L2, 1 from L3, written back as boxes.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 1, 10, 4}});
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(picks(so), (Picks{{"L2", 0.75}, {"L3", 0.25}}));
}

TEST_F(SalesHooksTest, ShortBatchStockComesOutOfTheRemainder) {
  // 11 are needed but only L2 and L3, holding 8, can be used. The missing 3 come from the
  // unbatched row, which goes to -3.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 11, 10}});
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(batch_qty(milk_, wh_, ""), -3);
  EXPECT_EQ(journal("sales", so), (std::vector<Move>{{"L2", -1, 3}, {"L3", -1, 5}, {"", -1, 3}}));
  EXPECT_EQ(picks(so), (Picks{{"L2", 3}, {"L3", 5}})) << "the remainder is no allocation";
}

TEST_F(SalesHooksTest, ManualAllocationBeyondTheBatchStock) {
  set_config("outbound_strategy", "manual");
  batch(milk_, wh_, "BIG", "2025-01-01", 20);
  // Two boxes of 12 need 24 base units against BIG's 20, so the sale is refused and BIG is left
  // unchanged.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 2, 10, 12}});
  ASSERT_TRUE(save("sales", so, {{0, milk_, "BIG", "", "", 2}}));
  EXPECT_EQ(message(approve_sales(so)), "商品「奶粉」批次「BIG」库存不足:现存 20,需出 24");
  EXPECT_EQ(batch_qty(milk_, wh_, "BIG"), 20);
  // A batch that does not exist reports a stock of 0.
  ASSERT_TRUE(save("sales", so, {{0, milk_, "NOPE", "", "", 2}}));
  EXPECT_EQ(message(approve_sales(so)), "商品「奶粉」批次「NOPE」库存不足:现存 0,需出 24");
  // With enough stock the sum is still checked in line units: 1 against 2.
  ASSERT_TRUE(save("sales", so, {{0, milk_, "BIG", "", "", 1}}));
  EXPECT_EQ(message(approve_sales(so)), "商品「奶粉」批次分配数量(1)与明细数量(2)不一致");
}

TEST_F(SalesHooksTest, ManualAllocationOfAnExpiredBatch) {
  set_config("outbound_strategy", "manual");
  // Expired means the expiry date is before today, so the batch expiring today may be sold.
  batch(milk_, wh_, "TODAY", "2024-05-15", 5);
  batch(milk_, wh_, "YESTERDAY", "2024-05-14", 5);
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 1, 10}});
  ASSERT_TRUE(save("sales", so, {{0, milk_, "YESTERDAY", "", "", 1}}));
  EXPECT_EQ(message(approve_sales(so)), "商品「奶粉」批次「YESTERDAY」已过期(2024-05-14),禁止销售出库");
  ASSERT_TRUE(save("sales", so, {{0, milk_, "TODAY", "", "", 1}}));
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(batch_qty(milk_, wh_, "TODAY"), 4);
  EXPECT_EQ(picks(so), (Picks{{"TODAY", 1}})) << "stored allocations stay as they are";

  // With blocking off, the expired batch can be picked by hand.
  set_config("block_expired_sale", "0");
  auto other = order("sales_order", wh_, "2024-05-15", {{milk_, 1, 10}});
  ASSERT_TRUE(save("sales", other, {{0, milk_, "YESTERDAY", "", "", 1}}));
  ASSERT_EQ(message(approve_sales(other)), "ok");
}

TEST_F(SalesHooksTest, ManualAllocationsReachTheirLinesByProduct) {
  set_config("outbound_strategy", "manual");
  std::vector<std::int64_t> lines;
  // The allocations are shared out over the two milk lines in the order saved. The line of 3 takes
  // 3 of L3's 5. The line of 7 takes L3's last 2, then L2's 3, then L1's 2, which is allowed only
  // because blocking is off.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 3, 10}, {milk_, 7, 10}}, &lines);
  ASSERT_TRUE(
      save("sales", so, {{0, milk_, "L3", "", "", 5}, {0, milk_, "L2", "", "", 3}, {0, milk_, "L1", "", "", 2}}));
  set_config("block_expired_sale", "0");
  ASSERT_EQ(message(approve_sales(so)), "ok");
  auto rows = db().Query("SELECT item_id, batch_no, quantity FROM stock_batch_log ORDER BY id");
  ASSERT_TRUE(rows);
  std::vector<std::tuple<std::int64_t, std::string, double>> got;
  for (const auto& r : *rows) got.emplace_back(r.get_int(0), r.get_text(1), r.get_double(2));
  EXPECT_EQ(got, (std::vector<std::tuple<std::int64_t, std::string, double>>{
                     {lines[0], "L3", 3}, {lines[1], "L3", 2}, {lines[1], "L2", 3}, {lines[1], "L1", 2}}));
}

TEST_F(SalesHooksTest, ManualLineWithoutAllocationsPicksEarliestExpiry) {
  set_config("outbound_strategy", "manual");
  // A manual-strategy line with no allocations falls back to earliest expiry first: 3 from L2,
  // then 1 from L3.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 4, 10}});
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(picks(so), (Picks{{"L2", 3}, {"L3", 1}}));
}

TEST_F(SalesHooksTest, ReturnLinesComeBackIn) {
  // A negative quantity is a return. With no allocation it goes into the unbatched row with
  // direction +1, and no picks are stored.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, -3, 10}});
  ASSERT_EQ(message(approve_sales(so)), "ok");
  EXPECT_EQ(batch_qty(milk_, wh_, ""), 3);
  EXPECT_EQ(journal("sales", so), (std::vector<Move>{{"", 1, 3}}));
  EXPECT_TRUE(picks(so).empty());

  // Into the allocated batch first, in base units; the rest unbatched.
  auto back = order("sales_order", wh_, "2024-05-15", {{milk_, -2, 10, 6}});
  ASSERT_TRUE(save("sales", back, {{0, milk_, "L2", "", "2024-06-01", 1.5}}));
  ASSERT_EQ(message(approve_sales(back)), "ok");
  EXPECT_EQ(journal("sales", back), (std::vector<Move>{{"L2", 1, 9}, {"", 1, 3}}));
  EXPECT_EQ(batch_qty(milk_, wh_, "L2"), 12);
}

TEST_F(SalesHooksTest, UnapprovalRestoresTheBatchesAndDropsTheAllocations) {
  set_config("outbound_strategy", "manual");
  // Line one, 2 units, follows its allocation to L3. Line two, 9 units, takes L2's 3 and L3's
  // remaining 3, and the last 3 come from the remainder.
  auto so = order("sales_order", wh_, "2024-05-15", {{milk_, 2, 10}, {milk_, 9, 10}});
  ASSERT_TRUE(save("sales", so, {{0, milk_, "L3", "", "", 2}}));
  ASSERT_EQ(message(approve_sales(so)), "ok");
  // The first line as allocated; the second earliest expiry first, short by 3.
  EXPECT_EQ(picks(so), (Picks{{"L3", 2}, {"L2", 3}, {"L3", 3}}));
  EXPECT_EQ(batch_qty(milk_, wh_, "L3"), 0);
  EXPECT_EQ(batch_qty(milk_, wh_, ""), -3);
  // Undoing a sales document restores every batch, clears its journal and drops its allocations.
  ASSERT_EQ(message(reverse("sales", so)), "ok");
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 2);
  EXPECT_EQ(batch_qty(milk_, wh_, "L2"), 3);
  EXPECT_EQ(batch_qty(milk_, wh_, "L3"), 5);
  EXPECT_EQ(batch_qty(milk_, wh_, ""), 0);
  EXPECT_TRUE(journal("sales", so).empty());
  EXPECT_TRUE(picks(so).empty());
  // Approved again without new picks: earliest expiry first.
  ASSERT_EQ(message(approve_sales(so)), "ok");
  // Line one takes 2 from L2. Line two takes L2's last 1 and all 5 of L3, and its last 3 again
  // come from the remainder.
  EXPECT_EQ(picks(so), (Picks{{"L2", 2}, {"L2", 1}, {"L3", 5}}));
}

// ---- stocktakes and transfers ----

TEST_F(BatchHooksTest, StocktakeGainsAndLosses) {
  auto milk = product("奶粉");
  auto rice = product("大米");
  enrol(milk, 0);
  batch(milk, wh_, "L1", "2024-06-01", 4);
  batch(milk, wh_, "L2", "2024-07-01", 4);
  // Milk has a gain of 5, a loss of 6 and a zero line; rice's gain of 3 is not enrolled.
  auto adjust =
      exec("INSERT INTO stock_adjust (order_no, warehouse_id, adjust_date) VALUES ('AJ1', ?, '2024-05-15')", {wh_});
  auto gain = exec("INSERT INTO stock_adjust_item (adjust_id, product_id, diff_qty) VALUES (?, ?, 5)", {adjust, milk});
  exec("INSERT INTO stock_adjust_item (adjust_id, product_id, diff_qty) VALUES (?, ?, -6)", {adjust, milk});
  exec("INSERT INTO stock_adjust_item (adjust_id, product_id, diff_qty) VALUES (?, ?, 0)", {adjust, milk});
  exec("INSERT INTO stock_adjust_item (adjust_id, product_id, diff_qty) VALUES (?, ?, 3)", {adjust, rice});
  // NEW is tied to the gain line by its item id, and L2 for 1 is applied to the loss.
  ASSERT_TRUE(save("adjust", adjust, {{gain, milk, "NEW", "2024-05-01", "2025-05-01", 2}, {0, milk, "L2", "", "", 1}}));
  ASSERT_EQ(message(in_tx([&](db::Queryer& q) { return OnAdjustApply(q, adjust); })), "ok");
  // Gain: 2 into NEW with its dates, 3 unbatched. Loss: 1 from L2, then 4 from L1, 1 more from L2.
  EXPECT_EQ(journal("adjust", adjust),
            (std::vector<Move>{{"NEW", 1, 2}, {"", 1, 3}, {"L2", -1, 1}, {"L1", -1, 4}, {"L2", -1, 1}}));
  EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch WHERE batch_no = 'NEW'").as_text(), "2025-05-01");
  // L2 gave 1 + 1, falling from 4 to 2, and L1 gave all 4 because it expires first.
  EXPECT_EQ(batch_qty(milk, wh_, "L2"), 2);
  ASSERT_EQ(message(reverse("adjust", adjust)), "ok");
  // The undo brings L1 and L2 back to 4 and NEW down to 0.
  EXPECT_EQ(batch_qty(milk, wh_, "L1"), 4);
  EXPECT_EQ(batch_qty(milk, wh_, "L2"), 4);
  EXPECT_EQ(batch_qty(milk, wh_, "NEW"), 0);
  EXPECT_EQ(allocations("adjust", adjust).size(), 2u) << "only a sales undo drops allocations";
}

TEST_F(BatchHooksTest, TransferMovesAllocatedThenEarliestBatches) {
  auto milk = product("奶粉");
  enrol(milk, 0);
  auto to = warehouse("副仓");
  batch(milk, wh_, "L1", "2024-06-01", 6, "2024-01-01");
  batch(milk, wh_, "L2", "2024-07-01", 10);
  // The destination already holds an L2 batch with 1 unit, which the transfer tops up.
  batch(milk, to, "L2", "", 1);
  auto transfer = exec(
      "INSERT INTO stock_transfer (order_no, from_warehouse_id, to_warehouse_id, transfer_date) "
      "VALUES ('TR1', ?, ?, '2024-05-15')",
      {wh_, to});
  exec("INSERT INTO stock_transfer_item (transfer_id, product_id, quantity) VALUES (?, ?, 10)", {transfer, milk});
  auto apply = [&] { return in_tx([&](db::Queryer& q) { return OnTransferApply(q, transfer); }); };
  // The 4 allocated from L1 move first. The other 6 of the 10 follow earliest expiry: L1's
  // remaining 2, then 4 of L2. Each move is logged as a -1 row from the source followed by a +1
  // row to the destination.
  ASSERT_TRUE(save("transfer", transfer, {{0, milk, "L1", "", "", 4}}));
  ASSERT_EQ(message(apply()), "ok");
  EXPECT_EQ(journal("transfer", transfer),
            (std::vector<Move>{{"L1", -1, 4}, {"L1", 1, 4}, {"L1", -1, 2}, {"L1", 1, 2}, {"L2", -1, 4}, {"L2", 1, 4}}));
  EXPECT_EQ(batch_qty(milk, wh_, "L1"), 0);
  EXPECT_EQ(batch_qty(milk, wh_, "L2"), 6);
  EXPECT_EQ(batch_qty(milk, to, "L1"), 6);
  // 1 + 4 = 5 in the destination's L2.
  EXPECT_EQ(batch_qty(milk, to, "L2"), 5);
  auto dates =
      db().QueryRow("SELECT prod_date, expire_date FROM stock_batch WHERE warehouse_id = ? AND batch_no = 'L1'", {to});
  ASSERT_TRUE(dates && *dates);
  EXPECT_EQ((*dates)->get_text(0), "2024-01-01") << "the source batch's dates travel";
  EXPECT_EQ((*dates)->get_text(1), "2024-06-01");

  // Undo, then an allocation the source cannot cover.
  ASSERT_EQ(message(reverse("transfer", transfer)), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, "L1"), 6);
  EXPECT_EQ(batch_qty(milk, to, "L2"), 1);
  ASSERT_TRUE(save("transfer", transfer, {{0, milk, "L1", "", "", 7}}));
  // The allocation of 7 exceeds L1's 6 in the source warehouse.
  EXPECT_EQ(message(apply()), "批次「L1」在调出仓库存不足:现存 6,需调 7");
  // More than every batch holds: the rest leaves the unbatched remainder.
  exec("UPDATE stock_transfer_item SET quantity = 20");
  ASSERT_TRUE(save("transfer", transfer, {}));
  ASSERT_EQ(message(apply()), "ok");
  EXPECT_EQ(batch_qty(milk, wh_, ""), -4);
  EXPECT_EQ(batch_qty(milk, to, ""), 4);
}

}  // namespace
}  // namespace orlu::industry::batchexp
