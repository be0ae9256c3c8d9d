// Stocktakes and transfers with the batch module's hooks as installed at
// start-up: batch stock follows every save, re-save and deletion inside the
// document's transaction.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/stock/stocktakes.h"
#include "core/stock/transfers.h"
#include "industry/batchexp/batch_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::error_text;
using testing::json_of;
using testing::succeeded;

// Order-book tests with the batch hooks installed, on two warehouses and one batch-tracked
// product.
class StockDocumentBatches : public testing::WithBatches<testing::OrderBookTest> {
 protected:
  void SetUp() override {
    WithBatches::SetUp();
    // 总仓 is the source of every stocktake and transfer below; 门店 is the target of transfers.
    from_ = add_warehouse("总仓", 1);
    to_ = add_warehouse("门店");
    milk_ = add_product("奶粉");
    enrol(milk_, 0);
  }

  // Builds a one-line stocktake of milk_ at from_ with cost 5; the system and actual quantities
  // set the gain or loss, and batches holds the allocations.
  PsiStockAdjust stocktake(double system_qty, double actual_qty, std::vector<OrderAllocation> batches = {}) {
    PsiStockAdjust adjust;
    adjust.warehouse_id = from_;
    PsiStockAdjustItem line;
    line.product_id = milk_;
    line.system_qty = system_qty;
    line.actual_qty = actual_qty;
    line.cost_price = 5;
    adjust.items = std::vector<PsiStockAdjustItem>{line};
    adjust.batches = std::move(batches);
    return adjust;
  }
  // Builds a one-line transfer of milk_ from from_ to to_ at cost 5, with optional batch
  // allocations.
  PsiStockTransfer transfer(double quantity, std::vector<OrderAllocation> batches = {}) {
    PsiStockTransfer t;
    t.from_warehouse_id = from_;
    t.to_warehouse_id = to_;
    PsiStockTransferItem line;
    line.product_id = milk_;
    line.product_name = "奶粉";
    line.quantity = quantity;
    line.cost_price = 5;
    t.items = std::vector<PsiStockTransferItem>{line};
    t.batches = std::move(batches);
    return t;
  }
  // Every batch row as "warehouse/batch=quantity", in row order.
  std::vector<std::string> batches() {
    std::vector<std::string> out;
    auto rows = db().Query("SELECT warehouse_id, batch_no, quantity FROM stock_batch ORDER BY id");
    EXPECT_TRUE(rows);
    if (!rows) return out;
    for (const auto& r : *rows) {
      // Any warehouse other than from_ prints as 门店, and quantities are cut to whole numbers.
      out.push_back((r.get_int(0) == from_ ? "总仓/" : "门店/") + r.get_text(1) + "=" +
                    std::to_string(static_cast<int>(r.get_double(2))));
    }
    return out;
  }

  std::int64_t from_ = 0;
  std::int64_t to_ = 0;
  std::int64_t milk_ = 0;
};

TEST_F(StockDocumentBatches, StocktakeBooksBatchesAndResaveAndDeleteUndoThem) {
  set_stock(milk_, from_, 8, 5);
  batch(milk_, from_, "L1", "2024-06-01", 4);
  batch(milk_, from_, "L2", "2024-07-01", 4);

  // A gain into the allocated new batch.
  auto first = stocktake(8, 10, {{0, milk_, "NEW", "2024-05-01", "2025-05-01", 2}});
  // Counting 10 against a system quantity of 8 is a gain of 2, booked into the new batch NEW.
  auto saved = save_stock_adjust(db(), first);
  ASSERT_TRUE(succeeded(saved));
  const std::int64_t id = saved->id;
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=4", "总仓/L2=4", "总仓/NEW=2"}));
  Json got = json_of(get_stock_adjust(db(), id));
  ASSERT_EQ(got["batches"].size(), 1u);
  EXPECT_EQ(got["batches"][0]["batch_no"], "NEW");

  // Re-saved as a loss of 3 without allocations: the gain is undone first,
  // the loss comes out of the earliest expiry.
  auto again = stocktake(8, 5);
  again.id = id;
  ASSERT_TRUE(succeeded(save_stock_adjust(db(), again)));
  // The old gain is undone, so NEW falls back to 0 but keeps its row; the loss of 3 then comes
  // from L1, which expires first: 4 - 3 = 1.
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=1", "总仓/L2=4", "总仓/NEW=0"}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 5);
  // The re-save without allocations leaves the document with no stored batches.
  EXPECT_EQ(json_of(get_stock_adjust(db(), id))["batches"], Json::array());

  ASSERT_TRUE(succeeded(delete_stock_adjust(db(), id)));
  // Deleting undoes the loss, bringing L1 back to 4, and removes the batch journal rows.
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=4", "总仓/L2=4", "总仓/NEW=0"}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 8);
  EXPECT_EQ(rows_in("stock_batch_log"), 0);
}

TEST_F(StockDocumentBatches, TransferMovesBatchesAndResaveAndDeleteUndoThem) {
  set_stock(milk_, from_, 16, 5);
  batch(milk_, from_, "L1", "2024-06-01", 6);
  batch(milk_, from_, "L2", "2024-07-01", 10);

  // The allocated batch first, then the earliest expiry.
  auto saved = save_stock_transfer(db(), transfer(10, {{0, milk_, "L2", "", "", 4}}));
  ASSERT_TRUE(succeeded(saved));
  const std::int64_t id = saved->id;
  // 4 come from the allocated L2 and the other 6 from L1, which expires first; target rows appear
  // in that order.
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=0", "总仓/L2=6", "门店/L2=4", "门店/L1=6"}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 6);
  EXPECT_DOUBLE_EQ(stock_qty(milk_, to_), 10);

  auto again = transfer(3);
  again.id = id;
  ASSERT_TRUE(succeeded(save_stock_transfer(db(), again)));
  // The first transfer is undone before the new 3 are taken from L1: 6 - 3 = 3, with the same 3
  // landing in 门店/L1.
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=3", "总仓/L2=10", "门店/L2=0", "门店/L1=3"}));

  ASSERT_TRUE(succeeded(delete_stock_transfer(db(), id)));
  // After deletion the target batch rows stay at 0 and the source batches are whole again.
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=6", "总仓/L2=10", "门店/L2=0", "门店/L1=0"}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 16);
  EXPECT_DOUBLE_EQ(stock_qty(milk_, to_), 0);
  EXPECT_EQ(rows_in("order_item_batch"), 0);
}

TEST_F(StockDocumentBatches, BatchShortageRollsTheWholeTransferBack) {
  set_stock(milk_, from_, 10, 5);
  batch(milk_, from_, "L1", "2024-06-01", 2);
  // The product has 10 in stock, but batch L1 holds only 2 of the 3 allocated to it.
  auto r = save_stock_transfer(db(), transfer(5, {{0, milk_, "L1", "", "", 3}}));
  EXPECT_FALSE(r);
  EXPECT_EQ(error_text(r), "批次「L1」在调出仓库存不足:现存 2,需调 3");
  // These checks show nothing of the transfer survived: stock, target row, document, lines,
  // journal and batches are as before.
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock WHERE warehouse_id = ?", {to_}), 0);
  EXPECT_EQ(rows_in("stock_transfer"), 0);
  EXPECT_EQ(rows_in("stock_transfer_item"), 0);
  EXPECT_EQ(rows_in("stock_log"), 0);
  EXPECT_EQ(rows_in("order_item_batch"), 0);
  EXPECT_EQ(batches(), (std::vector<std::string>{"总仓/L1=2"}));
}

}  // namespace
}  // namespace orlu::core
