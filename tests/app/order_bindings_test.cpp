// The bound order operations: arguments decoded from the interface's JSON,
// answers encoded back, the open book taken for each call.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

// Only the order bindings are registered, over the order-book fixture; call and
// expect_each_needs_an_open_book come from WithBindings.
class OrderBindings : public testing::WithBindings<testing::OrderBookTest, register_order_bindings> {};

TEST_F(OrderBindings, SaveApproveAndReadThroughTheTable) {
  // The request below names no warehouse, and the saved order takes this one, as the check on
  // warehouse_id shows.
  const std::int64_t warehouse = add_warehouse("仓", 1);
  const std::int64_t product = add_product("A");
  // A null batches field is taken as no batches. The total is traced from the single item:
  // quantity 2 × price 3.5 = 7.
  Json saved = call("PsiSavePurchaseOrder",
                    Json::array({{{"supplier_name", "供应商"},
                                  {"items", {{{"product_id", product}, {"quantity", 2}, {"price", 3.5}}}},
                                  {"batches", nullptr}}}));
  ASSERT_EQ(saved["success"], true) << saved.dump();
  const std::int64_t id = saved["data"]["id"];
  EXPECT_EQ(saved["data"]["warehouse_id"], warehouse);
  EXPECT_DOUBLE_EQ(saved["data"]["total_amount"].get<double>(), 7);
  // The purchase is approved before the sale is saved, so its stock is in before the sale goes
  // out.
  EXPECT_EQ(call("PsiApprovePurchaseOrder", Json::array({id}))["message"], "审核成功，已入库");

  // The salesmen list is kept with the order and read back by PsiGetSalesOrder, checked by
  // member_name.
  Json sale = call("PsiSaveSalesOrder",
                   Json::array({{{"items", {{{"product_id", product}, {"quantity", 1}, {"price", 9}}}},
                                 {"salesmen", {{{"member_id", 3}, {"member_name", "甲"}, {"share_percent", 100}}}}}}));
  ASSERT_EQ(sale["success"], true) << sale.dump();
  const std::int64_t sale_id = sale["data"]["id"];
  EXPECT_EQ(call("PsiApproveSalesOrder", Json::array({sale_id}))["message"], "审核成功，已出库");
  Json got = call("PsiGetSalesOrder", Json::array({sale_id}));
  // A single read may answer without a message or with an empty one; either passes.
  EXPECT_FALSE(got.contains("message") && got["message"] != "");
  EXPECT_EQ(got["data"]["salesmen"][0]["member_name"], "甲");
  // Listing sales orders takes one text argument, empty here, while listing purchase orders takes
  // none; each finds the one order.
  EXPECT_EQ(call("PsiListSalesOrders", Json::array({""}))["data"].size(), 1u);
  EXPECT_EQ(call("PsiListPurchaseOrders", Json::array())["data"].size(), 1u);
  Json purchase = call("PsiGetPurchaseOrder", Json::array({id}));
  EXPECT_EQ(purchase["message"], "");
  EXPECT_EQ(purchase["data"]["id"], id);
  // Each order is unapproved before it is deleted, the sale before the purchase. Once the purchase
  // is deleted, reading it answers that the order does not exist.
  EXPECT_EQ(call("PsiUnapproveSalesOrder", Json::array({sale_id}))["message"], "已反审核，库存已回滚");
  EXPECT_EQ(call("PsiDeleteSalesOrder", Json::array({sale_id}))["message"], "已删除");
  EXPECT_EQ(call("PsiUnapprovePurchaseOrder", Json::array({id}))["message"], "已反审核，库存已回滚");
  EXPECT_EQ(call("PsiDeletePurchaseOrder", Json::array({id}))["message"], "已删除");
  EXPECT_EQ(call("PsiGetPurchaseOrder", Json::array({id}))["message"], "订单不存在");
}

TEST_F(OrderBindings, EveryOperationNeedsAnOpenBook) {
  // Each of the twelve order operations is called with no book open and must refuse.
  expect_each_needs_an_open_book({"PsiListPurchaseOrders", "PsiGetPurchaseOrder", "PsiSavePurchaseOrder",
                                  "PsiApprovePurchaseOrder", "PsiUnapprovePurchaseOrder", "PsiDeletePurchaseOrder",
                                  "PsiListSalesOrders", "PsiGetSalesOrder", "PsiSaveSalesOrder", "PsiApproveSalesOrder",
                                  "PsiUnapproveSalesOrder", "PsiDeleteSalesOrder"});
}

}  // namespace
}  // namespace orlu
