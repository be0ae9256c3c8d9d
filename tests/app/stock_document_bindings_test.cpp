// The bound stocktake and transfer operations: arguments decoded from the
// interface's JSON, answers encoded back, the open book taken for each call.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

class StockDocumentBindings : public testing::WithBindings<testing::OrderBookTest, register_stock_document_bindings> {};

TEST_F(StockDocumentBindings, SaveReadListAndDeleteThroughTheTable) {
  // The adjustment counts 6 against a system quantity of 0 at cost 2.5, so the warehouse goes from
  // 0 to 6 and the stored line reads diff_qty 6 − 0 = 6; a null "batches" is accepted.
  const std::int64_t from = add_warehouse("总仓", 1);
  const std::int64_t to = add_warehouse("门店");
  const std::int64_t product = add_product("A");

  Json adjust = call(
      "PsiSaveStockAdjust",
      Json::array({{{"warehouse_id", from},
                    {"items", {{{"product_id", product}, {"system_qty", 0}, {"actual_qty", 6}, {"cost_price", 2.5}}}},
                    {"batches", nullptr}}}));
  ASSERT_EQ(adjust["success"], true) << adjust.dump();
  EXPECT_EQ(adjust["message"], "盘点单保存成功");
  const std::int64_t adjust_id = adjust["data"]["id"];
  EXPECT_EQ(call("PsiGetSystemStock", Json::array({product, from}))["data"],
            (Json{{"quantity", 6.0}, {"cost_price", 2.5}}));
  EXPECT_EQ(call("PsiGetStockAdjust", Json::array({adjust_id}))["data"]["items"][0]["diff_qty"], 6);
  // An empty keyword lists every adjustment, and this book holds only the one just saved.
  EXPECT_EQ(call("PsiListStockAdjusts", Json::array({""}))["data"].size(), 1u);

  // The first transfer asks for 6.5 when 6 are on hand, so it is refused with both figures shown
  // to two decimals and nothing is moved.
  Json moved = call("PsiSaveStockTransfer",
                    Json::array({{{"from_warehouse_id", from},
                                  {"to_warehouse_id", to},
                                  {"items", {{{"product_id", product}, {"product_name", "A"}, {"quantity", 6.5}}}}}}));
  EXPECT_EQ(moved["success"], false);
  EXPECT_EQ(moved["message"], "A 库存不足（当前6.00，需要6.50）");
  // This transfer moves 4 of the 6, so the destination then holds 4.
  moved = call("PsiSaveStockTransfer",
               Json::array({{{"from_warehouse_id", from},
                             {"to_warehouse_id", to},
                             {"items", {{{"product_id", product}, {"quantity", 4}, {"cost_price", 2.5}}}}}}));
  ASSERT_EQ(moved["success"], true) << moved.dump();
  EXPECT_EQ(moved["message"], "调拨单保存成功");
  const std::int64_t transfer_id = moved["data"]["id"];
  EXPECT_EQ(call("PsiGetStockTransfer", Json::array({transfer_id}))["data"]["to_warehouse_name"], "门店");
  // The keyword "门店" matches the destination warehouse's name.
  EXPECT_EQ(call("PsiListStockTransfers", Json::array({"门店"}))["data"].size(), 1u);
  EXPECT_EQ(call("PsiGetSystemStock", Json::array({product, to}))["data"]["quantity"], 4);

  // After both deletions the source warehouse reads 0 again, so the adjustment's 6 and the
  // transfer's 4 are both undone.
  EXPECT_EQ(call("PsiDeleteStockTransfer", Json::array({transfer_id}))["message"], "已删除");
  EXPECT_EQ(call("PsiDeleteStockAdjust", Json::array({adjust_id}))["message"], "已删除");
  EXPECT_EQ(call("PsiGetSystemStock", Json::array({product, from}))["data"]["quantity"], 0);
  // A deleted transfer still answers, with success false and the not-found message, rather than
  // failing the table call.
  EXPECT_EQ(call("PsiGetStockTransfer", Json::array({transfer_id}))["message"], "调拨单不存在");
}

// The helper is given every operation this table registers, and each must refuse while no book is
// open.
TEST_F(StockDocumentBindings, EveryOperationNeedsAnOpenBook) {
  expect_each_needs_an_open_book({"PsiListStockAdjusts", "PsiGetStockAdjust", "PsiSaveStockAdjust",
                                  "PsiDeleteStockAdjust", "PsiGetSystemStock", "PsiListStockTransfers",
                                  "PsiGetStockTransfer", "PsiSaveStockTransfer", "PsiDeleteStockTransfer"});
}

}  // namespace
}  // namespace orlu
