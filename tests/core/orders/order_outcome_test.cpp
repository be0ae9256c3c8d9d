/*
 * Tests that failed order steps carry an ErrorKind beside their message. The first test builds an
 * approved purchase order and an unapproved sales order, gathers refusals from approve, unapprove,
 * save and get as Status values, and checks each kind and text. The second installs a batch hook
 * that answers conflict during purchase approval and shows that the approval reports it as refused
 * and writes no stock log.
 */
#include "core/orders/order_outcome.h"

#include <gtest/gtest.h>

#include "core/documents/document_hooks.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "support/order_fixture.h"

namespace orlu::core {
namespace {

using testing::purchase_line;
using testing::purchase_order;
using testing::sales_line;
using testing::sales_order;

class OrderOutcome : public testing::OrderBookTest {};

// Callers decide on the kind of a refusal: an approval of an order approved
// already is a conflict and no other refusal of the order steps is.
TEST_F(OrderOutcome, RefusalsCarryTheirKind) {
  const auto warehouse = add_warehouse("仓", 1);
  const auto product = add_product("X");
  // Approving the purchase of 5 units at 2 puts 5 in stock, too few for the sale of 9 below.
  auto po = save_purchase_order(db(), purchase_order(warehouse, {purchase_line(product, 5, 2)}));
  ASSERT_TRUE(po) << po.error().message;
  EXPECT_EQ(po->row.order_no.substr(0, 2), "PO");
  ASSERT_TRUE(approve_purchase_order(db(), po->row.id));
  auto so = save_sales_order(db(), sales_order(warehouse, {sales_line(product, 9, 3)}));
  ASSERT_TRUE(so) << so.error().message;

  struct Case {
    Status got;
    ErrorKind kind;
    const char* message;
  };
  // Keeps only the error of any result with a value, so every step fits one Case array.
  auto status = [](auto r) -> Status {
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const Case cases[] = {
      {status(approve_purchase_order(db(), po->row.id)), ErrorKind::conflict, "单据已审核，请勿重复审核"},
      {status(approve_sales_order(db(), 999)), ErrorKind::not_found, "订单不存在"},
      {status(unapprove_sales_order(db(), so->row.id)), ErrorKind::conflict, "单据未审核，无需反审核"},
      {status(approve_sales_order(db(), so->row.id)), ErrorKind::refused, "库存不足，无法审核：X 当前库存 5，需出库 9"},
      {status(save_sales_order(db(), sales_order(warehouse, {}))), ErrorKind::invalid_input, "请添加商品明细"},
      {status(save_purchase_order(db(), purchase_order(warehouse, {purchase_line(product, 0, 2)}))),
       ErrorKind::invalid_input, "商品数量必须大于0"},
      {status(save_purchase_order(db(), po->row)), ErrorKind::refused, "已审核单据不可修改，请先反审核"},
      {status(get_purchase_order(db(), 999)), ErrorKind::not_found, "订单不存在"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.got) << c.message;
    EXPECT_EQ(c.got.error().kind, c.kind) << c.message;
    EXPECT_EQ(c.got.error().message, c.message);
  }
}

// A conflict that a batch hook answers inside the approval is not taken for
// an order approved already.
TEST_F(OrderOutcome, OnlyAnOrderApprovedAlreadyIsAnApprovalConflict) {
  BatchHooks batch;
  batch.OnPurchaseApprove = [](db::Queryer&, std::int64_t) -> Status {
    return fail(ErrorKind::conflict, "批次已被占用");
  };
  // The hook stays installed for the rest of the test.
  ScopedDocumentHooks hooks(std::move(batch));
  const auto warehouse = add_warehouse("仓", 1);
  auto po = save_purchase_order(db(), purchase_order(warehouse, {purchase_line(add_product("X"), 5, 2)}));
  ASSERT_TRUE(po) << po.error().message;
  auto approved = approve_purchase_order(db(), po->row.id);
  ASSERT_FALSE(approved);
  EXPECT_EQ(approved.error().kind, ErrorKind::refused);
  EXPECT_EQ(approved.error().message, "批次已被占用");
  // No stock log row means the refused approval moved no stock.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);
}

}  // namespace
}  // namespace orlu::core
