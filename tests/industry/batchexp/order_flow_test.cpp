// The batch hooks as the core's orders run them: installed at start-up and
// called inside each order operation's transaction.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "industry/batchexp/batch_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::error_text;
using testing::json_of;
using testing::purchase_line;
using testing::purchase_order;
using testing::sales_line;
using testing::sales_order;
using testing::succeeded;

class BatchOrderFlow : public testing::WithBatches<testing::OrderBookTest> {
 protected:
  void SetUp() override {
    WithBatches::SetUp();
    wh_ = add_warehouse("主仓", 1);
    milk_ = add_product("奶粉");
  }

  // Saves a one-line purchase of 10 units at price 5 dated `date`, with no batch allocation, then
  // approves it. A failed approval is only a non-fatal expectation, so the id is returned either
  // way.
  std::int64_t approved_purchase(const std::string& date) {
    auto order = purchase_order(wh_, {purchase_line(milk_, 10, 5)});
    order.order_date = date;
    auto id = saved_id(save_purchase_order(db(), order));
    EXPECT_TRUE(succeeded(approve_purchase_order(db(), id)));
    return id;
  }
  // Saves an unapproved one-line sales order at price 9. The optional allocations become the
  // order's manual batch picks. With quantity 2 and factor 12, the order needs 24 from a batch,
  // the figure in the manual-allocation refusal below.
  std::int64_t saved_sale(double quantity, double factor = 1, std::vector<OrderAllocation> batches = {}) {
    auto order = sales_order(wh_, {sales_line(milk_, quantity, 9, factor)});
    order.batches = std::move(batches);
    return saved_id(save_sales_order(db(), order));
  }
  template <class Order>
  std::vector<std::pair<std::string, double>> order_batches(const Result<Order>& got) {
    std::vector<std::pair<std::string, double>> out;
    Json order = json_of(got);
    for (const auto& a : order["batches"]) out.emplace_back(a["batch_no"], a["quantity"]);
    return out;
  }
  using Picks = std::vector<std::pair<std::string, double>>;

  // Set in `SetUp` to the warehouse and product that every test here trades.
  std::int64_t wh_ = 0;
  std::int64_t milk_ = 0;
};

// With no allocation, the batch number is the order date without dashes. The production date is
// the order date, and the expiry is 180 days on: 2024-05-01 plus 180 days is 2024-10-28. The cost
// comes from the line price of 5.
TEST_F(BatchOrderFlow, PurchaseWithoutAllocationReceivesIntoTheOrderDatesBatch) {
  enrol(milk_, 180);
  set_config("require_batch_inbound", "0");
  approved_purchase("2024-05-01");
  auto row = db().QueryRow("SELECT batch_no, prod_date, expire_date, quantity, cost_price FROM stock_batch");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), "20240501");
  EXPECT_EQ((*row)->get_text(1), "2024-05-01");
  EXPECT_EQ((*row)->get_text(2), "2024-10-28");
  EXPECT_EQ((*row)->get_double(3), 10);
  EXPECT_EQ((*row)->get_double(4), 5);
  EXPECT_EQ(stock_qty(milk_, wh_), 10);
}

TEST_F(BatchOrderFlow, WithoutTheRequirementBlankAllocationsBookOutsideAnyBatch) {
  enrol(milk_, 180);
  set_config("require_batch_inbound", "0");
  // L1 6 and a blank row of 4: the 4 go into the stock outside any batch.
  auto order = purchase_order(wh_, {purchase_line(milk_, 10, 5)});
  order.order_date = "2024-05-01";
  order.batches = std::vector<OrderAllocation>{{0, milk_, "L1", "2024-05-01", "", 6}, {0, milk_, "", "", "", 4}};
  auto id = saved_id(save_purchase_order(db(), order));
  auto approved = approve_purchase_order(db(), id);
  ASSERT_TRUE(succeeded(approved));
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 6);
  // The empty batch number reads the stock held outside any batch.
  EXPECT_EQ(batch_qty(milk_, wh_, ""), 4);
  // One row for L1 and one for the unbatched stock.
  EXPECT_EQ(rows_in("stock_batch"), 2);

  // A blank row alone books the whole line outside any batch, not into a
  // batch named after the order date.
  order.id = 0;
  order.batches = std::vector<OrderAllocation>{{0, milk_, "", "", "", 10}};
  id = saved_id(save_purchase_order(db(), order));
  approved = approve_purchase_order(db(), id);
  ASSERT_TRUE(succeeded(approved));
  // The earlier 4 plus this 10 land in the same unbatched row, so the row count stays at 2.
  EXPECT_EQ(batch_qty(milk_, wh_, ""), 14);
  EXPECT_EQ(rows_in("stock_batch"), 2);
  EXPECT_EQ(stock_qty(milk_, wh_), 20);
}

TEST_F(BatchOrderFlow, AShelfLifeBeyondTheCalendarGivesNoExpiryDate) {
  struct Case {
    std::int64_t shelf_life;
    const char* expiry;
  };
  const Case cases[] = {
      {180, "2024-10-28"},
      {2'900'000, "9964-04-06"},
      // 2^32 + 1 days: once read as 1 day.
      {4'294'967'297, ""},
      {std::numeric_limits<std::int64_t>::max(), ""},
  };
  set_config("require_batch_inbound", "0");
  for (const auto& c : cases) {
    // Both tables are emptied so that each case enrols the product with its own shelf life and the
    // expiry query reads the single fresh batch.
    exec("DELETE FROM batch_product");
    exec("DELETE FROM stock_batch");
    enrol(milk_, c.shelf_life);
    approved_purchase("2024-05-01");
    EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch").as_text(), c.expiry) << c.shelf_life;
  }
}

// `require_batch_inbound` is left unset here, and the blank allocation is refused. The refusal
// also removes the core stock, stock log and approval that the same approval would have written.
TEST_F(BatchOrderFlow, BatchNumberRequiredRefusesTheReceiptAndRollsTheCoreStockBack) {
  enrol(milk_, 180);
  auto order = purchase_order(wh_, {purchase_line(milk_, 10, 5)});
  order.order_date = "2024-05-01";
  // The purchase screen sends a blank allocation for a batch left empty.
  order.batches = std::vector<OrderAllocation>{{0, milk_, "", "2024-05-01", "", 10}};
  auto id = saved_id(save_purchase_order(db(), order));
  auto refused = approve_purchase_order(db(), id);
  EXPECT_FALSE(refused);
  EXPECT_EQ(error_text(refused), "商品「奶粉」启用批次管理,入库必须录入批次");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);
  // The query counts `audit_status`, so 0 means the order was left unapproved.
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {id}), 0);
  EXPECT_EQ(rows_in("stock_batch"), 0);

  // Saved again with a batch number, it is received into that batch; the
  // reading of the order shows the allocation.
  order.id = id;
  order.batches = std::vector<OrderAllocation>{{0, milk_, " L1 ", "2024-05-01", "", 10}};
  saved_id(save_purchase_order(db(), order));
  // The padded " L1 " comes back trimmed to "L1".
  EXPECT_EQ(order_batches(get_purchase_order(db(), id)), (Picks{{"L1", 10}}));
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), id)));
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 10);
  EXPECT_EQ(scalar("SELECT expire_date FROM stock_batch").as_text(), "2024-10-28");
  EXPECT_EQ(stock_qty(milk_, wh_), 10);

  // Unapproval takes the receipt out of the batch; the allocation stays.
  ASSERT_TRUE(succeeded(unapprove_purchase_order(db(), id)));
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 0);
  EXPECT_EQ(order_batches(get_purchase_order(db(), id)), (Picks{{"L1", 10}}));
  // Deleting an approved order undoes its batches and removes its allocations.
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), id)));
  ASSERT_TRUE(succeeded(delete_purchase_order(db(), id)));
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 0);
  EXPECT_EQ(rows_in("order_item_batch") + rows_in("stock_batch_log"), 0);
}

// The 10 units split 2, 3 and 5 over three batches. The first approval skips L1 (expiry
// 2024-05-01) and takes L2 (3) before L3 (blank expiry) for 5, covering the 8 sold and leaving 2.
// Once `block_expired_sale` is 0, L1 is eligible and goes first: 2 + 3 + 3 = 8.
TEST_F(BatchOrderFlow, SalesPickEarliestExpiryFirstAndUnapprovalRestoresTheBatches) {
  enrol(milk_);
  set_stock(milk_, wh_, 10, 5);
  batch(milk_, wh_, "L1", "2024-05-01", 2);
  batch(milk_, wh_, "L2", "2024-06-01", 3);
  batch(milk_, wh_, "L3", "", 5);
  auto id = saved_sale(8);
  ASSERT_TRUE(succeeded(approve_sales_order(db(), id)));
  EXPECT_EQ(order_batches(get_sales_order(db(), id)), (Picks{{"L2", 3}, {"L3", 5}}));
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 2);
  EXPECT_EQ(stock_qty(milk_, wh_), 2);

  ASSERT_TRUE(succeeded(unapprove_sales_order(db(), id)));
  EXPECT_EQ(batch_qty(milk_, wh_, "L2"), 3);
  EXPECT_EQ(batch_qty(milk_, wh_, "L3"), 5);
  // Unapproval clears the automatic picks as well as restoring the batch stock.
  EXPECT_EQ(order_batches(get_sales_order(db(), id)), Picks{});
  EXPECT_EQ(stock_qty(milk_, wh_), 10);

  set_config("block_expired_sale", "0");
  ASSERT_TRUE(succeeded(approve_sales_order(db(), id)));
  EXPECT_EQ(order_batches(get_sales_order(db(), id)), (Picks{{"L1", 2}, {"L2", 3}, {"L3", 3}}));
}

// Under the manual strategy, a pick of 2 at factor 12 needs 24 from L1, which holds 20. The
// refusal leaves stock, batch and approval status untouched.
TEST_F(BatchOrderFlow, ManualAllocationBeyondTheBatchStockRefusesTheApproval) {
  enrol(milk_);
  set_config("outbound_strategy", "manual");
  set_stock(milk_, wh_, 100, 5);
  batch(milk_, wh_, "L1", "2025-01-01", 20);
  auto id = saved_sale(2, 12, {{0, milk_, "L1", "", "", 2}});
  auto refused = approve_sales_order(db(), id);
  EXPECT_FALSE(refused);
  EXPECT_EQ(error_text(refused), "商品「奶粉」批次「L1」库存不足:现存 20,需出 24");
  EXPECT_EQ(stock_qty(milk_, wh_), 100);
  EXPECT_EQ(batch_qty(milk_, wh_, "L1"), 20);
  EXPECT_EQ(count("SELECT audit_status FROM sales_order WHERE id = ?", {id}), 0);
}

}  // namespace
}  // namespace orlu::core
