// The bound order changes put the follow-ups' warnings behind their own
// message, as the order operations answer them.
#include <gtest/gtest.h>

#include <string>

#include "app/bindings.h"
#include "core/documents/document_events.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

// Same setup as the order bindings: order bindings alone, over the order-book fixture.
class OrderChangeBindings : public testing::WithBindings<testing::OrderBookTest, register_order_bindings> {};

TEST_F(OrderChangeBindings, FollowUpWarningsFollowTheMessage) {
  core::DocumentSubscriber warner{"warner"};
  // The subscriber answers "kind-change" with the change as its number, and the binding appends
  // each answer after the operation's message behind "；". Traced: save gives purchase-0, approve
  // purchase-1, unapprove purchase-2, delete purchase-3.
  warner.on_order = [](db::Database&, const core::OrderEvent& e) -> core::EventReply {
    return std::string(e.kind) + "-" + std::to_string(static_cast<int>(e.change));
  };
  // The subscriber stays registered while the scoped holder lives, which is the rest of this test.
  core::ScopedDocumentSubscriber scoped(std::move(warner));
  add_warehouse("仓", 1);
  const std::int64_t product = add_product("A");
  Json saved = call("PsiSavePurchaseOrder",
                    Json::array({{{"items", {{{"product_id", product}, {"quantity", 2}, {"price", 3}}}}}}));
  ASSERT_EQ(saved["success"], true) << saved.dump();
  EXPECT_EQ(saved["message"], "保存成功；purchase-0");
  const std::int64_t id = saved["data"]["id"];
  EXPECT_EQ(call("PsiApprovePurchaseOrder", Json::array({id}))["message"], "审核成功，已入库；purchase-1");
  // A refused second approval answers its own text with no warning appended.
  Json again = call("PsiApprovePurchaseOrder", Json::array({id}));
  EXPECT_EQ(again["success"], false);
  EXPECT_EQ(again["message"], "单据已审核，请勿重复审核");
  EXPECT_EQ(call("PsiUnapprovePurchaseOrder", Json::array({id}))["message"], "已反审核，库存已回滚；purchase-2");
  EXPECT_EQ(call("PsiDeletePurchaseOrder", Json::array({id}))["message"], "已删除；purchase-3");

  // A sale line with quantity -1 is still saved and approved, and its warnings carry the kind
  // "sales".
  Json sale = call("PsiSaveSalesOrder",
                   Json::array({{{"items", {{{"product_id", product}, {"quantity", -1}, {"price", 3}}}}}}));
  ASSERT_EQ(sale["success"], true) << sale.dump();
  EXPECT_EQ(sale["message"], "保存成功；sales-0");
  EXPECT_EQ(call("PsiApproveSalesOrder", Json::array({sale["data"]["id"]}))["message"], "审核成功，已出库；sales-1");
}

}  // namespace
}  // namespace orlu
