/*
 * Exchange orders are saved as plain inserts and completed in one transaction that swaps stock and
 * serial states. A save checks the quantities, the prices and their products, and draws an HH
 * number outside any transaction. It stores a price difference computed here, not one taken from
 * the request. Completion checks the status outside the transaction, then claims the order with
 * complete_and_read and works only from the row read there. The returned goods come back at their
 * current cost, the new goods go out, and the two serial numbers change places between in stock
 * and sold to the order's customer.
 */
#include "industry/digital/exchanges.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/json.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/serials.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kOnlyPending = "只有待处理的换货单可以完成";
// This name is also checked against the numbered tables in documents.cpp, so read_status and the
// completion guard accept it only while it stays listed there.
inline constexpr const char* kTable = "exchange_order";

}  // namespace

// Every column is read through COALESCE, so null cells arrive as 0 or as empty text. The get_*
// indexes below follow the order of the selected columns, so the query and the reads must change
// together.
Result<std::vector<ExOrder>> list_exchange_orders(db::Database& db) {
  auto rows = db.Query(
      "SELECT id, order_no, COALESCE(customer_id, 0), COALESCE(sales_order_id, 0), exchange_date, "
      "COALESCE(reason, ''), COALESCE(return_product_id, 0), COALESCE(return_sn, ''), COALESCE(return_qty, 0), "
      "COALESCE(return_price, 0), COALESCE(new_product_id, 0), COALESCE(new_sn, ''), COALESCE(new_qty, 0), "
      "COALESCE(new_price, 0), COALESCE(price_diff, 0), COALESCE(remark, ''), COALESCE(status, 0), "
      "COALESCE(created_at, '') FROM exchange_order ORDER BY id DESC");
  if (!rows) return std::unexpected(rows.error());
  std::vector<ExOrder> list;
  for (const auto& r : *rows) {
    ExOrder order;
    // The ExchangeRequest part is assigned through a base-class reference from designated
    // initializers. Column 14 (price_diff) is skipped here because it belongs to ExOrder and is
    // set below with the other stored-only fields.
    static_cast<ExchangeRequest&>(order) = {.customer_id = r.get_int(2),
                                            .sales_order_id = r.get_int(3),
                                            .exchange_date = r.get_text(4),
                                            .reason = r.get_text(5),
                                            .return_product_id = r.get_int(6),
                                            .return_sn = r.get_text(7),
                                            .return_qty = r.get_double(8),
                                            .return_price = r.get_double(9),
                                            .new_product_id = r.get_int(10),
                                            .new_sn = r.get_text(11),
                                            .new_qty = r.get_double(12),
                                            .new_price = r.get_double(13),
                                            .remark = r.get_text(15)};
    order.id = r.get_int(0);
    order.order_no = r.get_text(1);
    order.price_diff = r.get_double(14);
    order.status = r.get_int(16);
    order.created_at = r.get_text(17);
    list.push_back(order);
  }
  return list;
}

Result<SavedExchange> save_exchange_order(db::Database& db, const ExchangeRequest& p) {
  // Each quantity and price is checked on its own, and then each product of a quantity and its
  // price. With 3 units at 100, the return amount of 300 must also pass value_refusal, so two
  // factors that are each in range can still be refused together.
  for (const auto& [value, what] :
       {std::pair{p.return_qty, "退回数量"}, std::pair{p.return_price, "退回单价"}, std::pair{p.new_qty, "换出数量"},
        std::pair{p.new_price, "换出单价"}, std::pair{p.return_qty * p.return_price, "退回金额"},
        std::pair{p.new_qty * p.new_price, "换出金额"}}) {
    // The first refusal in list order is the one answered, with the invalid_input kind.
    if (auto refusal = value_refusal(value, what)) return fail(ErrorKind::invalid_input, *refusal);
  }
  // The number is drawn before the insert, through nextOrderNo's separate read.
  const std::string order_no = nextOrderNo(db, "HH", kTable);
  // An empty date means today's local date.
  const std::string date = p.exchange_date.empty() ? local_date(now()) : p.exchange_date;
  // The difference is positive when the customer takes out more value than they hand back: 1×1200
  // new against 1×1000 returned gives 200.
  const double price_diff = p.new_qty * p.new_price - p.return_qty * p.return_price;

  // status is not in the column list, so it is left to the table. Completion accepts only orders
  // that read 1.
  auto inserted = db.Exec(
      "INSERT INTO exchange_order (order_no, customer_id, sales_order_id, exchange_date, reason, return_product_id, "
      "return_sn, return_qty, return_price, new_product_id, new_sn, new_qty, new_price, price_diff, remark) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {order_no, p.customer_id, p.sales_order_id, date, p.reason, p.return_product_id, p.return_sn, p.return_qty,
       p.return_price, p.new_product_id, p.new_sn, p.new_qty, p.new_price, price_diff, p.remark});
  if (!inserted) return std::unexpected(inserted.error());
  return SavedExchange{.id = inserted->last_insert_id, .order_no = order_no, .price_diff = price_diff};
}

Status complete_exchange(db::Database& db, const RecordId& p) {
  // An id of 0 is refused before any read.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // This pre-check outside the transaction gives the usual message at low cost; it does not settle
  // races, which the claim below handles.
  if (read_status(db, kTable, p.id) != 1) return fail(kOnlyPending);

  const std::int64_t id = p.id;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Of two completions of one order only the first gets past here.
    auto order = complete_and_read(
        tx, kTable, id,
        "SELECT COALESCE(return_product_id, 0), COALESCE(return_sn, ''), COALESCE(return_qty, 0), "
        "COALESCE(new_product_id, 0), COALESCE(new_sn, ''), COALESCE(new_qty, 0), COALESCE(customer_id, 0) "
        "FROM exchange_order WHERE id = ?",
        kOnlyPending);
    // A failed claim or a missing row leaves the transaction with that error before any stock
    // moves.
    if (!order) return std::unexpected(order.error());
    const auto& o = *order;
    // Both stock moves use the shop warehouse, which is resolved inside the transaction.
    auto warehouse_id = shop_warehouse(tx);
    if (!warehouse_id) return std::unexpected(warehouse_id.error());

    // The returned goods come in at the pair's existing cost; price is set to 0 because
    // move_in_keeping_cost does not read it.
    ORLU_RETURN_IF_ERROR(move_in_keeping_cost(tx, {.biz_type = "exchange_return",
                                                   .biz_id = id,
                                                   .product_id = o.get_int(0),
                                                   .warehouse_id = *warehouse_id,
                                                   .quantity = o.get_double(2),
                                                   .price = 0}));
    // The returned serial number is put back in stock after its goods are booked in.
    ORLU_RETURN_IF_ERROR(set_serial_state(tx, o.get_text(1), kSerialInStock));
    // With price 0, move_out passes 0 to the ledger update and writes 0 on the journal row.
    ORLU_RETURN_IF_ERROR(move_out(tx, {.biz_type = "exchange_out",
                                       .biz_id = id,
                                       .product_id = o.get_int(3),
                                       .warehouse_id = *warehouse_id,
                                       .quantity = o.get_double(5),
                                       .price = 0}));
    // The sale is stamped with the time of day as well as the date.
    return sell_serial(tx, o.get_text(4), o.get_int(6), local_datetime(now()));
  });
}

}  // namespace orlu::industry::digital
