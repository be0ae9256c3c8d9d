/*
 * Carries out the purchase order operations on the shared order flow, each bound to kPurchase.
 * Saving gives order_flow a header writer and a line writer that run in its transaction. Approval
 * gives it a callback that books every tracked line into stock. Each operation that succeeds then
 * publishes an order event and returns that event's warnings with its result.
 */
#include "core/orders/purchase_orders.h"

#include "core/documents/document_events.h"
#include "core/documents/document_hooks.h"
#include "core/master_data/master_data.h"
#include "core/master_data/quick_create.h"
#include "core/orders/order_flow.h"

namespace orlu::core {

using order_flow::kPurchase;

// Listing and reading add nothing of their own: scope, limit and the not-found refusal all come
// from order_flow.
Result<std::vector<PsiPurchaseOrder>> list_purchase_orders(db::Database& db, const std::string& keyword) {
  return order_flow::find_orders<PsiPurchaseOrder>(db, kPurchase, keyword);
}

Result<PsiPurchaseOrder> get_purchase_order(db::Database& db, std::int64_t id) {
  return order_flow::read_order<PsiPurchaseOrder>(db, kPurchase, id);
}

Result<Saved<PsiPurchaseOrder>> save_purchase_order(db::Database& db, PsiPurchaseOrder order) {
  // Refuses any line of quantity 0 or less; sales refuses only 0. resolvePurchaseOrderRefs fills
  // in the references before save_order opens its transaction.
  auto prepared = order_flow::prepare_save(
      db, order, +[](double q) { return q <= 0; }, "商品数量必须大于0", resolvePurchaseOrderRefs);
  if (!prepared) return std::unexpected(prepared.error());

  // An absent batches list is saved as none. The first callback writes the header and returns the
  // order's id; the second receives an id and writes it into every line.
  auto saved = order_flow::save_order(
      db, kPurchase, order.id, order.batches.value_or(std::vector<OrderAllocation>{}),
      [&](db::Tx& tx) -> Result<std::int64_t> {
        // A nonzero id updates the existing header; the number, audit status and operator columns
        // are left as they were.
        if (order.id != 0) {
          ORLU_RETURN_IF_ERROR(run(tx,
                                   "UPDATE purchase_order SET supplier_id = ?, warehouse_id = ?, order_date = ?, "
                                   "total_amount = ?, total_qty = ?, remark = ? WHERE id = ?",
                                   {order.supplier_id, order.warehouse_id, order.order_date, order.total_amount,
                                    order.total_qty, order.remark, order.id}));
        } else {
          // A new order is stamped first; the operator it returns is stored on the row, and the
          // insert always starts the order unapproved (audit_status 0).
          auto op = order_flow::stamp_new_order(tx, kPurchase, order.order_no, order.order_date);
          auto inserted = tx.Exec(
              "INSERT INTO purchase_order (order_no, supplier_id, warehouse_id, order_date, total_amount, "
              "total_qty, remark, audit_status, operator_id, operator_name) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
              {order.order_no, order.supplier_id, order.warehouse_id, order.order_date, order.total_amount,
               order.total_qty, order.remark, op.member_id, op.name});
          if (!inserted) return std::unexpected(inserted.error());
          // Storing the new id back in order makes both the returned row and the published event
          // refer to the inserted row.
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
  if (!saved) return std::unexpected(saved.error());
  // Published only after save_order succeeded; the text it returns becomes the answer's warnings.
  std::string warnings = events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kSaved, order.id});
  return Saved<PsiPurchaseOrder>{.row = std::move(order), .warnings = std::move(warnings)};
}

Result<Committed> approve_purchase_order(db::Database& db, std::int64_t id) {
  auto approved =
      order_flow::approve_order(db, kPurchase, id,
                                [](db::Tx& tx, std::int64_t order_id, std::int64_t warehouse_id,
                                   const std::vector<order_flow::StockLine>& lines) -> Status {
                                  for (const auto& line : lines) {
                                    // Lines not tracked in stock book nothing.
                                    if (!line.tracked) continue;
                                    // Quantity and price are both converted with the line's
                                    // factor, so the booked cost is per base unit.
                                    const double base = base_quantity(line.quantity, line.factor);
                                    const double cost = base_price(line.price, line.factor);
                                    // Purchase books the change +base with direction 1; sales
                                    // books -base with direction -1.
                                    ORLU_RETURN_IF_ERROR(order_flow::book_line(tx, kPurchase, order_id, warehouse_id,
                                                                               line.product_id, base, 1, base, cost));
                                  }
                                  // The purchase hook runs after every line is booked, in the same
                                  // transaction, and its status becomes the callback's result.
                                  return hooks::OnPurchaseApprove(tx, order_id);
                                });
  if (!approved) return std::unexpected(approved.error());
  return Committed{events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kApproved, id})};
}

Result<Committed> unapprove_purchase_order(db::Database& db, std::int64_t id) {
  // Reversing the movements is left wholly to order_flow; the event follows only on success.
  auto undone = order_flow::unapprove_order(db, kPurchase, id);
  if (!undone) return std::unexpected(undone.error());
  return Committed{events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kUnapproved, id})};
}

Result<Committed> delete_purchase_order(db::Database& db, std::int64_t id) {
  // Unlike the sales deletion, no callback reads the row before it goes.
  auto deleted = order_flow::delete_order(db, kPurchase, id);
  if (!deleted) return std::unexpected(deleted.error());
  return Committed{events::publish(db, OrderEvent{kPurchase.biz_type, OrderChange::kDeleted, id})};
}

}  // namespace orlu::core
