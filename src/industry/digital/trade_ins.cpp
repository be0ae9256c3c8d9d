/*
 * Stores, lists and completes trade-in orders in the trade_in_order table. Every read goes through
 * one shared column list and order_of, so a row always becomes a TradeInOrder in the same way. A
 * save checks both prices, works out the difference, fills in a missing date and pay method, then
 * updates or inserts, and finally reads the row back. Completion checks that the order is pending
 * and then, in one transaction, marks it completed, takes the old device and its serial into the
 * shop warehouse, and sends the new device out and sells its serial.
 */
#include "industry/digital/trade_ins.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/serials.h"
#include "industry/paymethod.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kOnlyPending = "只有待处理的订单可以完成";
inline constexpr const char* kBadPayMethod = "无效的支付方式，请在基础数据→支付方式中维护";
inline constexpr const char* kOrderMissing = "以旧换新单不存在";
// Handed to DefaultPayMethod when a saved order comes without a pay method.
inline constexpr const char* kFallbackPayMethod = "cash";
// The table name given to nextOrderNo, read_status and complete_and_read, which work on any order
// table.
inline constexpr const char* kTable = "trade_in_order";

// COALESCE turns nulls into 0 or '' so order_of can read every column by its type; id and
// order_date are read as stored. The column order must match the indexes in order_of, and the
// trailing space lets callers append a WHERE clause.
constexpr const char* kColumns =
    "SELECT id, order_no, COALESCE(customer_id, 0), COALESCE(customer_name, ''), COALESCE(customer_phone, ''), "
    "COALESCE(old_product_id, 0), COALESCE(old_product_name, ''), COALESCE(old_sn, ''), COALESCE(old_imei, ''), "
    "COALESCE(old_condition, ''), COALESCE(appraisal_price, 0), COALESCE(new_product_id, 0), "
    "COALESCE(new_product_name, ''), COALESCE(new_sn, ''), COALESCE(new_price, 0), COALESCE(price_diff, 0), "
    "COALESCE(pay_method, ''), order_date, COALESCE(status, 0), COALESCE(remark, ''), COALESCE(created_at, '') "
    "FROM trade_in_order ";

// Reads a row by position, 0 to 20, in exactly the order kColumns selects.
TradeInOrder order_of(const db::Row& r) {
  return TradeInOrder{
      .id = r.get_int(0),
      .order_no = r.get_text(1),
      .customer_id = r.get_int(2),
      .customer_name = r.get_text(3),
      .customer_phone = r.get_text(4),
      .old_product_id = r.get_int(5),
      .old_product_name = r.get_text(6),
      .old_sn = r.get_text(7),
      .old_imei = r.get_text(8),
      .old_condition = r.get_text(9),
      .appraisal_price = r.get_double(10),
      .new_product_id = r.get_int(11),
      .new_product_name = r.get_text(12),
      .new_sn = r.get_text(13),
      .new_price = r.get_double(14),
      .price_diff = r.get_double(15),
      .pay_method = r.get_text(16),
      .order_date = r.get_text(17),
      .status = r.get_int(18),
      .remark = r.get_text(19),
      .created_at = r.get_text(20),
  };
}

}  // namespace

Result<std::vector<TradeInOrder>> list_trade_in_orders(db::Database& db, const SearchText& p) {
  // ?1 = '' makes an empty search list every order, and ?2 is reused for all four LIKE tests with
  // backslash as the escape character.
  auto rows = db.Query(fmt::format("{}WHERE ?1 = '' OR order_no LIKE ?2 ESCAPE '\\' OR customer_name LIKE ?2 "
                                   "ESCAPE '\\' OR old_sn LIKE ?2 ESCAPE '\\' OR old_imei LIKE ?2 ESCAPE '\\' "
                                   "ORDER BY id DESC",
                                   kColumns),
                       {p.search, like_pattern(p.search)});
  // A failed query fails the whole list with the database's error, and no partial list is
  // returned.
  if (!rows) return std::unexpected(rows.error());
  std::vector<TradeInOrder> list;
  for (const auto& r : *rows) list.push_back(order_of(r));
  return list;
}

Result<TradeInOrder> save_trade_in_order(db::Database& db, const TradeInOrder& p) {
  TradeInOrder order = p;
  // Each price goes through value_refusal with its label; the first refusal ends the save as
  // invalid input with that text.
  for (const auto& [value, what] :
       {std::pair{order.appraisal_price, "旧机估价"}, std::pair{order.new_price, "新机价格"}}) {
    if (auto refusal = value_refusal(value, what)) return fail(ErrorKind::invalid_input, *refusal);
  }
  // Derived on every save, so whatever price_diff the caller sent is dropped: a new price of 3000
  // with an appraisal of 800 gives 2200, and a larger appraisal gives a negative difference.
  order.price_diff = order.new_price - order.appraisal_price;
  // Only the insert writes order_date, so on an update this filled-in date reaches only the
  // returned order when the reread fails.
  if (order.order_date.empty()) order.order_date = local_date(now());
  if (order.pay_method.empty()) order.pay_method = DefaultPayMethod(db, kFallbackPayMethod);
  // Checked after the default is filled in, so a default that is not a valid pay method is refused
  // too.
  if (!ValidPayMethod(db, order.pay_method)) return fail(ErrorKind::invalid_input, kBadPayMethod);

  if (order.id != 0) {
    // The status is not the editor's to set: only the completion moves an
    // order on, together with its stock and serial numbers.
    auto updated = db.Exec(
        "UPDATE trade_in_order SET customer_name = ?, customer_phone = ?, old_product_name = ?, old_sn = ?, "
        "old_imei = ?, old_condition = ?, appraisal_price = ?, new_product_name = ?, new_sn = ?, new_price = ?, "
        "price_diff = ?, pay_method = ?, remark = ? WHERE id = ?",
        {order.customer_name, order.customer_phone, order.old_product_name, order.old_sn, order.old_imei,
         order.old_condition, order.appraisal_price, order.new_product_name, order.new_sn, order.new_price,
         order.price_diff, order.pay_method, order.remark, order.id});
    if (!updated) return std::unexpected(updated.error());
    // No row matched the id, so the order is reported as missing rather than saved.
    if (updated->rows_affected == 0) return fail(ErrorKind::not_found, kOrderMissing);
  } else {
    // The status column is left out of the insert, so a new order takes the column's default.
    order.order_no = nextOrderNo(db, "JH", kTable);
    auto inserted = db.Exec(
        "INSERT INTO trade_in_order (order_no, customer_id, customer_name, customer_phone, old_product_id, "
        "old_product_name, old_sn, old_imei, old_condition, appraisal_price, new_product_id, new_product_name, "
        "new_sn, new_price, price_diff, pay_method, order_date, remark) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {order.order_no, order.customer_id, order.customer_name, order.customer_phone, order.old_product_id,
         order.old_product_name, order.old_sn, order.old_imei, order.old_condition, order.appraisal_price,
         order.new_product_id, order.new_product_name, order.new_sn, order.new_price, order.price_diff,
         order.pay_method, order.order_date, order.remark});
    if (!inserted) return std::unexpected(inserted.error());
    // The new id is what the reread below looks up.
    order.id = inserted->last_insert_id;
  }

  // The order as it now stands, with what the save keeps.
  auto stored = db.QueryRow(fmt::format("{}WHERE id = ?", kColumns), {order.id});
  // If the reread fails or finds no row, the locally built order is answered instead, without the
  // stored status or created_at.
  if (stored && *stored) return order_of(**stored);
  return order;
}

Status complete_trade_in(db::Database& db, const RecordId& p) {
  // An id of 0 is refused before any read.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  // An early refusal outside the transaction; complete_and_read checks the status again inside it.
  if (read_status(db, kTable, p.id) != 1) return fail(kOnlyPending);

  // A local copy for the transaction's lambda to capture by reference.
  const std::int64_t id = p.id;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Of two completions of one order only the first gets past here.
    auto order = complete_and_read(tx, kTable, id,
                                   "SELECT COALESCE(old_product_id, 0), COALESCE(old_sn, ''), COALESCE(old_imei, ''), "
                                   "COALESCE(new_product_id, 0), COALESCE(new_sn, ''), COALESCE(customer_id, 0) "
                                   "FROM trade_in_order WHERE id = ?",
                                   kOnlyPending);
    if (!order) return std::unexpected(order.error());
    const auto& o = *order;
    // The one warehouse used both to take in the old device and to send out the new one.
    auto warehouse_id = shop_warehouse(tx);
    if (!warehouse_id) return std::unexpected(warehouse_id.error());

    // The old device comes in as one unit at price 0, booked as trade_in_old against this order's
    // id.
    ORLU_RETURN_IF_ERROR(move_in_keeping_cost(tx, {.biz_type = "trade_in_old",
                                                   .biz_id = id,
                                                   .product_id = o.get_int(0),
                                                   .warehouse_id = *warehouse_id,
                                                   .quantity = 1,
                                                   .price = 0}));
    // Registers the old device's serial with its product and IMEI in the same warehouse.
    ORLU_RETURN_IF_ERROR(take_in_serial(tx, o.get_text(1), o.get_int(0), o.get_text(2), *warehouse_id));
    // Any failing step returns its error from the lambda, so the later steps do not run.
    ORLU_RETURN_IF_ERROR(move_out(tx, {.biz_type = "trade_in_new",
                                       .biz_id = id,
                                       .product_id = o.get_int(3),
                                       .warehouse_id = *warehouse_id,
                                       .quantity = 1,
                                       .price = 0}));
    // The sale is stamped with the date alone.
    return sell_serial(tx, o.get_text(4), o.get_int(5), local_date(now()));
  });
}

}  // namespace orlu::industry::digital
