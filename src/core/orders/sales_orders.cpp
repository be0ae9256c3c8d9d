/*
 * Carries out the sales order operations on the shared order flow, bound to kSales, with what
 * sales add over purchases: commission-sharing salesmen, a member on the header, return lines of
 * negative quantity and a stock check before issue. Saving checks the salesmen together with the
 * lines and rewrites them inside the save transaction. Approval checks every line against stock
 * before issuing any, then runs the sales hook. Deletion reads the order's member and number
 * inside its transaction, so that the published event can carry them.
 */
#include "core/orders/sales_orders.h"

#include "base/numbers.h"
#include "core/documents/document_events.h"
#include "core/documents/document_hooks.h"
#include "core/master_data/master_data.h"
#include "core/master_data/quick_create.h"
#include "core/orders/order_flow.h"

namespace orlu::core {

namespace {

using order_flow::kSales;

// An empty list passes, so an order may have no salesmen; otherwise every salesman needs a member
// id of 1 or more and a share above 0.
Status check_salesmen(const std::vector<PsiSalesSalesman>& salesmen) {
  if (salesmen.empty()) return {};
  double sum = 0;
  for (const auto& s : salesmen) {
    if (s.member_id < 1) return fail(ErrorKind::invalid_input, "销售员无效");
    if (s.share_percent <= 0) return fail(ErrorKind::invalid_input, "销售员分成比例必须大于0");
    sum += s.share_percent;
  }
  // The sum may be 0.01 off 100 either way: 33.33 + 33.33 + 33.34 passes, while 60 + 30 = 90 is
  // refused.
  if (sum < 99.99 || sum > 100.01) return fail(ErrorKind::invalid_input, "销售员分成比例合计必须等于100%");
  return {};
}

// Refuses the first tracked line of a quantity of 0 or more that needs more
// than the stock on hand; each line on its own, against the stock before the
// approval moves anything. Both are compared (and shown) as the ledger
// rounds them.
Status check_stock(db::Queryer& tx, std::int64_t warehouse_id, const std::vector<order_flow::StockLine>& lines) {
  for (const auto& line : lines) {
    // Untracked lines and return lines are not checked, since a return adds stock rather than
    // taking it.
    if (!line.tracked || line.quantity < 0) continue;
    auto row = tx.QueryRow("SELECT quantity FROM stock WHERE product_id = ? AND warehouse_id = ?",
                           {line.product_id, warehouse_id});
    if (!row) return std::unexpected(row.error());
    // A product with no stock row in this warehouse counts as 0 on hand, so any positive need for
    // it is refused.
    const double on_hand = ledger_quantity(*row ? (*row)->get_double(0) : 0);
    const double need = ledger_quantity(base_quantity(line.quantity, line.factor));
    if (need > on_hand) {
      return fail(ErrorKind::refused, "库存不足，无法审核：" + line.product_name + " 当前库存 " + format_g(on_hand) +
                                          "，需出库 " + format_g(need));
    }
  }
  return {};
}

// Issues the tracked lines; a return line comes back in at the pair's
// current cost when that is above 0.
Status issue_lines(db::Queryer& tx, std::int64_t order_id, std::int64_t warehouse_id,
                   const std::vector<order_flow::StockLine>& lines) {
  for (const auto& line : lines) {
    if (!line.tracked) continue;
    const double base = base_quantity(line.quantity, line.factor);
    double cost = base_price(line.price, line.factor);
    // For a return line, the line's own price per base unit is kept when the pair has no stock row
    // or its cost_price is 0 or less.
    if (base < 0) {
      auto row = tx.QueryRow("SELECT cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                             {line.product_id, warehouse_id});
      if (!row) return std::unexpected(row.error());
      if (*row && (*row)->get_double(0) > 0) cost = (*row)->get_double(0);
    }
    // Stock moves by -base, so a sale of 5 base units books -5 and a return of -2 books +2. The
    // direction is always -1, and the third argument is base with its own sign.
    ORLU_RETURN_IF_ERROR(
        order_flow::book_line(tx, kSales, order_id, warehouse_id, line.product_id, -base, -1, base, cost));
  }
  return {};
}

}  // namespace

// Reads the order's salesmen in row id order; a missing name reads as empty and a missing share as
// 100. A failed query yields an empty list, not an error.
std::vector<PsiSalesSalesman> psiLoadOrderSalesmen(db::Queryer& db, std::int64_t order_id) {
  auto salesmen = order_flow::query_records<PsiSalesSalesman>(
      db,
      "SELECT member_id, COALESCE(member_name, '') AS member_name, COALESCE(share_percent, 100) AS share_percent "
      "FROM sales_order_salesman WHERE order_id = ? ORDER BY id",
      {order_id});
  return salesmen ? std::move(*salesmen) : std::vector<PsiSalesSalesman>{};
}

Result<std::vector<PsiSalesOrder>> list_sales_orders(db::Database& db, const std::string& keyword) {
  return order_flow::find_orders<PsiSalesOrder>(db, kSales, keyword);
}

Result<PsiSalesOrder> get_sales_order(db::Database& db, std::int64_t id) {
  // The callback fills salesmen on the order that read_order produces, querying through db rather
  // than a transaction.
  return order_flow::read_order<PsiSalesOrder>(db, kSales, id,
                                               [&](PsiSalesOrder& o) { o.salesmen = psiLoadOrderSalesmen(db, id); });
}

Result<Saved<PsiSalesOrder>> save_sales_order(db::Database& db, PsiSalesOrder order) {
  // Copied out once, with an absent list as none; this same copy is both checked and saved.
  const auto salesmen = order.salesmen.value_or(std::vector<PsiSalesSalesman>{});
  // Only a quantity of exactly 0 is refused, since a negative quantity is a return line.
  // check_salesmen runs as prepare_save's extra check.
  auto prepared = order_flow::prepare_save(
      db, order, +[](double q) { return q == 0; }, "商品数量不能为0", resolveSalesOrderRefs,
      [&] { return check_salesmen(salesmen); });
  if (!prepared) return std::unexpected(prepared.error());

  auto saved = order_flow::save_order(
      db, kSales, order.id, order.batches.value_or(std::vector<OrderAllocation>{}),
      [&](db::Tx& tx) -> Result<std::int64_t> {
        // The update also writes vip_member_id into the member_id column; the number, audit status
        // and operator stay as they were.
        if (order.id != 0) {
          ORLU_RETURN_IF_ERROR(run(tx,
                                   "UPDATE sales_order SET customer_id = ?, warehouse_id = ?, order_date = ?, "
                                   "total_amount = ?, total_qty = ?, remark = ?, member_id = ? WHERE id = ?",
                                   {order.customer_id, order.warehouse_id, order.order_date, order.total_amount,
                                    order.total_qty, order.remark, order.vip_member_id, order.id}));
        } else {
          // A new order is stamped and inserted unapproved, like a purchase, with the member
          // stored in member_id.
          auto op = order_flow::stamp_new_order(tx, kSales, order.order_no, order.order_date);
          auto inserted = tx.Exec(
              "INSERT INTO sales_order (order_no, customer_id, warehouse_id, order_date, total_amount, total_qty, "
              "remark, audit_status, operator_id, operator_name, member_id) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
              {order.order_no, order.customer_id, order.warehouse_id, order.order_date, order.total_amount,
               order.total_qty, order.remark, op.member_id, op.name, order.vip_member_id});
          if (!inserted) return std::unexpected(inserted.error());
          order.id = inserted->last_insert_id;
        }
        return order.id;
      },
      [&](db::Tx& tx, std::int64_t id) -> Status {
        // The old salesmen are deleted before the list is inserted again, so an edit replaces
        // them; a new order has none to remove.
        ORLU_RETURN_IF_ERROR(run(tx, "DELETE FROM sales_order_salesman WHERE order_id = ?", {id}));
        for (const auto& s : salesmen) {
          ORLU_RETURN_IF_ERROR(run(tx,
                                   "INSERT INTO sales_order_salesman (order_id, member_id, member_name, share_percent) "
                                   "VALUES (?, ?, ?, ?)",
                                   {id, s.member_id, s.member_name, s.share_percent}));
        }
        for (const auto& line : *order.items) {
          ORLU_RETURN_IF_ERROR(run(tx,
                                   "INSERT INTO sales_order_item (order_id, product_id, sku_id, unit, unit_factor, "
                                   "quantity, price, amount, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   {id, line.product_id, line.sku_id, line.unit, line.unit_factor, line.quantity,
                                    line.price, line.amount, line.remark}));
        }
        return {};
      });
  if (!saved) return std::unexpected(saved.error());
  std::string warnings = events::publish(db, OrderEvent{kSales.biz_type, OrderChange::kSaved, order.id});
  return Saved<PsiSalesOrder>{.row = std::move(order), .warnings = std::move(warnings)};
}

Result<Committed> approve_sales_order(db::Database& db, std::int64_t id) {
  auto approved = order_flow::approve_order(db, kSales, id,
                                            [](db::Tx& tx, std::int64_t order_id, std::int64_t warehouse_id,
                                               const std::vector<order_flow::StockLine>& lines) -> Status {
                                              // Every line is checked before any is issued, so a
                                              // shortage refuses the approval before this callback
                                              // books anything.
                                              ORLU_RETURN_IF_ERROR(check_stock(tx, warehouse_id, lines));
                                              ORLU_RETURN_IF_ERROR(issue_lines(tx, order_id, warehouse_id, lines));
                                              // The sales hook runs last, in the same transaction,
                                              // after every line has been issued.
                                              return hooks::OnSalesApprove(tx, order_id);
                                            });
  if (!approved) return std::unexpected(approved.error());
  return Committed{events::publish(db, OrderEvent{kSales.biz_type, OrderChange::kApproved, id})};
}

Result<Committed> unapprove_sales_order(db::Database& db, std::int64_t id) {
  // Reversing the movements is left to order_flow; the event is published only on success.
  auto undone = order_flow::unapprove_order(db, kSales, id);
  if (!undone) return std::unexpected(undone.error());
  return Committed{events::publish(db, OrderEvent{kSales.biz_type, OrderChange::kUnapproved, id})};
}

Result<Committed> delete_sales_order(db::Database& db, std::int64_t id) {
  // The member and number are read inside the deletion; the follow-ups
  // (the wallet reversed among them) run only once it has committed.
  std::int64_t member_id = 0;
  std::string order_no;
  // Runs inside the deletion's transaction and only reads the row.
  auto deleted = order_flow::delete_order(db, kSales, id, [&](db::Tx& tx) -> Status {
    auto row = tx.QueryRow("SELECT COALESCE(member_id, 0), order_no FROM sales_order WHERE id = ?", {id});
    if (!row) return std::unexpected(row.error());
    // When no row is found, member_id stays 0 and order_no stays empty, and the event carries
    // those values.
    if (*row) {
      member_id = (*row)->get_int(0);
      order_no = (*row)->get_text(1);
    }
    return {};
  });
  if (!deleted) return std::unexpected(deleted.error());
  // The member and number travel on the event, because the follow-ups run after the deletion has
  // committed.
  return Committed{events::publish(db, OrderEvent{kSales.biz_type, OrderChange::kDeleted, id, member_id, order_no})};
}

}  // namespace orlu::core
