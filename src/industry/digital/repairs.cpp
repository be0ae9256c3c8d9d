/*
 * Keeps repair orders and their replaced parts in repair_order and repair_order_part.
 * list_repair_orders reads the filtered orders, then reads their parts in one query through
 * parts_of_listed with the same parameters, and attaches them by order id. save_repair_order
 * recomputes the fees and draws a number for a new order. It then writes the order and its parts
 * in one transaction, replacing every part of an existing order. complete_repair sets a status
 * through run_status_change, which also stamps the finish or pickup date and, on pickup, changes
 * the serial number's state.
 */
#include "industry/digital/repairs.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/serials.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kOrderMissing = "维修工单不存在";
inline constexpr const char* kTable = "repair_order";

// Words stored in repair_order.status; only done and picked_up cause extra writes in
// run_status_change.
inline constexpr const char* kReceived = "received";
inline constexpr const char* kDone = "done";
inline constexpr const char* kPickedUp = "picked_up";

// The filter of the list, shared by the orders and their parts.
constexpr const char* kListFrom =
    " FROM repair_order o WHERE ?1 = '' OR o.order_no LIKE ?2 ESCAPE '\\' "
    "OR o.customer_name LIKE ?2 ESCAPE '\\' OR o.sn LIKE ?2 ESCAPE '\\'";

// The parts of the listed orders by order, in one read; a failed read leaves
// every order without parts.
std::map<std::int64_t, std::vector<RepairPart>> parts_of_listed(db::Database& db, const db::Params& filter) {
  std::map<std::int64_t, std::vector<RepairPart>> parts_of;
  // Selecting order ids through the same kListFrom filter makes the parts exactly those of the
  // listed orders, with ?1 and ?2 bound as in the order query.
  std::string sql =
      "SELECT r.id, r.order_id, r.product_id, COALESCE(p.name, ''), COALESCE(r.old_sn, ''), "
      "COALESCE(r.new_sn, ''), COALESCE(r.quantity, 0), COALESCE(r.price, 0), COALESCE(r.remark, '') "
      "FROM repair_order_part r LEFT JOIN product p ON p.id = r.product_id "
      "WHERE r.order_id IN (SELECT o.id";
  sql += kListFrom;
  // Ordering by order, then id, keeps each order's parts in the order they were inserted.
  sql += ") ORDER BY r.order_id, r.id";
  auto rows = db.Query(sql, filter);
  if (!rows) return parts_of;
  for (const auto& r : *rows) {
    // operator[] creates an order's vector on its first part.
    parts_of[r.get_int(1)].push_back(RepairPart{
        .id = r.get_int(0),
        .order_id = r.get_int(1),
        .product_id = r.get_int(2),
        .product_name = r.get_text(3),
        .old_sn = r.get_text(4),
        .new_sn = r.get_text(5),
        .quantity = r.get_double(6),
        .price = r.get_double(7),
        .remark = r.get_text(8),
    });
  }
  return parts_of;
}

// Runs one status change and its dates; a failing statement is answered.
Status run_status_change(db::Queryer& q, std::int64_t id, const std::string& status) {
  const std::string today = local_date(now());
  if (status == kDone) {
    return db::run(q, "UPDATE repair_order SET status = ?, finish_date = ? WHERE id = ?", {status, today, id});
  }
  // Any other word, received or unknown, is stored as it is with no date.
  if (status != kPickedUp) return db::run(q, "UPDATE repair_order SET status = ? WHERE id = ?", {status, id});

  ORLU_RETURN_IF_ERROR(
      db::run(q, "UPDATE repair_order SET status = ?, pickup_date = ? WHERE id = ?", {status, today, id}));
  auto device = q.QueryRow("SELECT COALESCE(sn, '') FROM repair_order WHERE id = ?", {id});
  if (!device) return std::unexpected(device.error());
  // No row for this id: success is answered and no serial state changes.
  if (!*device) return {};
  // The owner takes the device back: its warranty runs on as it was.
  return set_serial_state(q, (*device)->get_text(0), kSerialSold);
}

}  // namespace

Result<std::vector<RepairOrder>> list_repair_orders(db::Database& db, const SearchText& p) {
  // ?1 is the raw search, tested for empty; ?2 is the LIKE pattern from like_pattern, matched with
  // a backslash as its escape.
  const db::Params filter{p.search, like_pattern(p.search)};

  auto rows =
      db.Query(std::string("SELECT o.id, o.order_no, COALESCE(o.customer_id, 0), COALESCE(o.customer_name, ''), "
                           "COALESCE(o.customer_phone, ''), COALESCE(o.product_id, 0), COALESCE(o.product_name, ''), "
                           "COALESCE(o.sn, ''), COALESCE(o.fault_desc, ''), COALESCE(o.diagnosis, ''), "
                           "COALESCE(o.repair_action, ''), COALESCE(o.receive_date, ''), COALESCE(o.finish_date, ''), "
                           "COALESCE(o.pickup_date, ''), COALESCE(o.labor_fee, 0), COALESCE(o.parts_fee, 0), "
                           "COALESCE(o.total_fee, 0), COALESCE(o.is_warranty, 0), COALESCE(o.status, ''), "
                           "COALESCE(o.remark, ''), COALESCE(o.created_at, '')") +
                   kListFrom + " ORDER BY o.id DESC",
               filter);
  if (!rows) return std::unexpected(rows.error());
  // Read only after the orders succeeded, with the same parameters, so both reads apply one
  // filter.
  auto parts_of = parts_of_listed(db, filter);

  std::vector<RepairOrder> list;
  for (const auto& r : *rows) {
    RepairOrder order{
        .id = r.get_int(0),
        .order_no = r.get_text(1),
        .customer_id = r.get_int(2),
        .customer_name = r.get_text(3),
        .customer_phone = r.get_text(4),
        .product_id = r.get_int(5),
        .product_name = r.get_text(6),
        .sn = r.get_text(7),
        .fault_desc = r.get_text(8),
        .diagnosis = r.get_text(9),
        .repair_action = r.get_text(10),
        .receive_date = r.get_text(11),
        .finish_date = r.get_text(12),
        .pickup_date = r.get_text(13),
        .labor_fee = r.get_double(14),
        .parts_fee = r.get_double(15),
        .total_fee = r.get_double(16),
        .is_warranty = r.get_int(17),
        .status = r.get_text(18),
        .remark = r.get_text(19),
        .created_at = r.get_text(20),
    };
    // Orders without parts keep an empty vector.
    if (auto it = parts_of.find(order.id); it != parts_of.end()) order.parts = std::move(it->second);
    list.push_back(std::move(order));
  }
  return list;
}

Result<RepairOrder> save_repair_order(db::Database& db, const RepairOrder& p) {
  RepairOrder order = p;
  // Fees sent by the caller are discarded. For example, parts of 2 × 30 and 1 × 50 give parts_fee
  // 110, and labour of 40 makes total_fee 150.
  order.parts_fee = 0;
  for (const auto& part : order.parts) order.parts_fee += part.price * part.quantity;
  order.total_fee = order.parts_fee + order.labor_fee;

  // Drawn outside the writing transaction: the lookup sees committed orders.
  if (order.id == 0) {
    order.order_no = nextOrderNo(db, "WX", kTable);
    if (order.receive_date.empty()) order.receive_date = local_date(now());
    if (order.status.empty()) order.status = kReceived;
  }

  // The update, the part deletion and inserts, and the read-back share one transaction, so a
  // failing part insert leaves the stored order as it was.
  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // This update does not write order_no, customer_id, product_id or receive_date; the read-back
    // below puts their stored values into the answer.
    if (order.id != 0) {
      auto updated = tx.Exec(
          "UPDATE repair_order SET customer_name = ?, customer_phone = ?, product_name = ?, sn = ?, "
          "fault_desc = ?, diagnosis = ?, repair_action = ?, finish_date = ?, pickup_date = ?, labor_fee = ?, "
          "parts_fee = ?, total_fee = ?, is_warranty = ?, status = ?, remark = ? WHERE id = ?",
          {order.customer_name, order.customer_phone, order.product_name, order.sn, order.fault_desc, order.diagnosis,
           order.repair_action, order.finish_date, order.pickup_date, order.labor_fee, order.parts_fee, order.total_fee,
           order.is_warranty, order.status, order.remark, order.id});
      if (!updated) return std::unexpected(updated.error());
      // Parts under an id without an order would later join whatever order
      // comes to bear that id.
      if (updated->rows_affected == 0) return fail(ErrorKind::not_found, kOrderMissing);
      // Old parts are deleted and every sent part is inserted again, so part ids change on each
      // save.
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM repair_order_part WHERE order_id = ?", {order.id}));
    } else {
      auto inserted = tx.Exec(
          "INSERT INTO repair_order (order_no, customer_id, customer_name, customer_phone, product_id, "
          "product_name, sn, fault_desc, diagnosis, repair_action, receive_date, finish_date, pickup_date, "
          "labor_fee, parts_fee, total_fee, is_warranty, status, remark) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {order.order_no, order.customer_id, order.customer_name, order.customer_phone, order.product_id,
           order.product_name, order.sn, order.fault_desc, order.diagnosis, order.repair_action, order.receive_date,
           order.finish_date, order.pickup_date, order.labor_fee, order.parts_fee, order.total_fee, order.is_warranty,
           order.status, order.remark});
      if (!inserted) return std::unexpected(inserted.error());
      order.id = inserted->last_insert_id;
    }
    for (auto& part : order.parts) {
      auto inserted = tx.Exec(
          "INSERT INTO repair_order_part (order_id, product_id, old_sn, new_sn, quantity, price, remark) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          {order.id, part.product_id, part.old_sn, part.new_sn, part.quantity, part.price, part.remark});
      if (!inserted) return std::unexpected(inserted.error());
      // Each part takes its new id and its order's id, so the answer matches the stored rows.
      part.id = inserted->last_insert_id;
      part.order_id = order.id;
    }
    // What the save keeps of the stored order.
    auto kept = tx.QueryRow(
        "SELECT order_no, COALESCE(customer_id, 0), COALESCE(product_id, 0), receive_date, "
        "COALESCE(created_at, '') FROM repair_order WHERE id = ?",
        {order.id});
    if (!kept) return std::unexpected(kept.error());
    if (!*kept) return fail(ErrorKind::not_found, kOrderMissing);
    // On an update these fields were never written, so the stored values replace whatever the
    // caller sent.
    order.order_no = (*kept)->get_text(0);
    order.customer_id = (*kept)->get_int(1);
    order.product_id = (*kept)->get_int(2);
    order.receive_date = (*kept)->get_text(3);
    order.created_at = (*kept)->get_text(4);
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return order;
}

Status complete_repair(db::Database& db, const RepairStatusParams& p) {
  // Id 0 is refused before any transaction starts.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  const std::string status = p.status.empty() ? std::string(kDone) : p.status;
  // The pickup's two writes stand or fall together.
  return db::in_transaction(db, [&](db::Tx& tx) { return run_status_change(tx, p.id, status); });
}

}  // namespace orlu::industry::digital
