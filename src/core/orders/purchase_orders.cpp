#include "core/orders/purchase_orders.h"

#include "core/documents/document_events.h"
#include "core/documents/document_hooks.h"
#include "core/master_data/master_data.h"
#include "core/master_data/quick_create.h"
#include "core/orders/order_flow.h"

namespace orlu::core {

using order_flow::kPurchase;

PsiResult PsiListPurchaseOrders(db::Database& db, const std::string& keyword) {
  return order_flow::list_orders<PsiPurchaseOrder>(db, kPurchase, keyword);
}

PsiResult PsiGetPurchaseOrder(db::Database& db, std::int64_t id) {
  return order_flow::get_order<PsiPurchaseOrder>(db, kPurchase, id);
}

PsiResult PsiSavePurchaseOrder(db::Database& db, PsiPurchaseOrder order) {
  auto prepared = order_flow::prepare_save(
      db, order, +[](double q) { return q <= 0; }, "商品数量必须大于0", resolvePurchaseOrderRefs);
  if (!prepared) return PsiResult::failure(prepared.error());

  auto saved = order_flow::save_order(
      db, kPurchase, order.id, order.batches.value_or(std::vector<OrderAllocation>{}),
      [&](db::Tx& tx) -> Result<std::int64_t> {
        if (order.id != 0) {
          ORLU_RETURN_IF_ERROR(run(tx,
                                   "UPDATE purchase_order SET supplier_id = ?, warehouse_id = ?, order_date = ?, "
                                   "total_amount = ?, total_qty = ?, remark = ? WHERE id = ?",
                                   {order.supplier_id, order.warehouse_id, order.order_date, order.total_amount,
                                    order.total_qty, order.remark, order.id}));
        } else {
          auto op = order_flow::stamp_new_order(tx, kPurchase, order.order_no, order.order_date);
          auto inserted = tx.Exec(
              "INSERT INTO purchase_order (order_no, supplier_id, warehouse_id, order_date, total_amount, "
              "total_qty, remark, audit_status, operator_id, operator_name) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
              {order.order_no, order.supplier_id, order.warehouse_id, order.order_date, order.total_amount,
               order.total_qty, order.remark, op.member_id, op.name});
          if (!inserted) return std::unexpected(inserted.error());
          order.id = inserted->last_insert_id;
        }
        return order.id;
      },
      [&](db::Tx& tx, std::int64_t id) -> Status {
        for (const auto& line : *order.items) {
          ORLU_RETURN_IF_ERROR(run(tx,
                                   "INSERT INTO purchase_order_item (order_id, product_id, sku_id, unit, unit_factor, "
                                   "quantity, price, amount, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   {id, line.product_id, line.sku_id, line.unit, line.unit_factor, line.quantity,
                                    line.price, line.amount, line.remark}));
        }
        return {};
      });
  if (!saved) return PsiResult::failure(saved.error());
  const std::string warnings = events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kSaved, order.id});
  return PsiResult::ok(kSaved + warnings, Json(order));
}

PsiResult PsiApprovePurchaseOrder(db::Database& db, std::int64_t id) {
  auto approved =
      order_flow::approve_order(db, kPurchase, id,
                                [](db::Tx& tx, std::int64_t order_id, std::int64_t warehouse_id,
                                   const std::vector<order_flow::StockLine>& lines) -> Status {
                                  for (const auto& line : lines) {
                                    if (!line.tracked) continue;
                                    const double base = base_quantity(line.quantity, line.factor);
                                    const double cost = base_price(line.price, line.factor);
                                    ORLU_RETURN_IF_ERROR(order_flow::book_line(tx, kPurchase, order_id, warehouse_id,
                                                                               line.product_id, base, 1, base, cost));
                                  }
                                  return hooks::OnPurchaseApprove(tx, order_id);
                                });
  if (!approved) return PsiResult::failure(approved.error());
  return PsiResult::ok("审核成功，已入库" +
                       events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kApproved, id}));
}

PsiResult PsiUnapprovePurchaseOrder(db::Database& db, std::int64_t id) {
  auto undone = order_flow::unapprove_order(db, kPurchase, id);
  if (!undone) return PsiResult::failure(undone.error());
  return PsiResult::ok("已反审核，库存已回滚" +
                       events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kUnapproved, id}));
}

PsiResult PsiDeletePurchaseOrder(db::Database& db, std::int64_t id) {
  auto deleted = order_flow::delete_order(db, kPurchase, id);
  if (!deleted) return PsiResult::failure(deleted.error());
  return PsiResult::ok(kDeleted + events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kDeleted, id}));
}

}  // namespace orlu::core
