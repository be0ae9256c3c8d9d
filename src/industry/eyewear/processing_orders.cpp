/*
 * Keeps the processing orders in `processing_order`: lists them by status and keyword, saves new
 * or existing ones, changes their status with the matching timestamps, hands them over to the
 * member, and lists notified orders that are still waiting. Saving goes through `order_values`,
 * whose value order must match the column lists of both the UPDATE and the INSERT: the update
 * appends the id and the insert puts the new number first. Delivery reads the order with
 * `read_for_delivery`, checks its status with `delivery_refusal`, runs an update that tests the
 * status again, and re-reads the order when no row changed so it can pick the error. Every "now"
 * value comes from `local_date` or `local_datetime` of `now()`.
 */
#include "industry/eyewear/processing_orders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/numbering.h"

namespace orlu::industry::eyewear {

namespace {

// `kInvalidStatus` is a prefix: the rejected word is appended to it.
constexpr const char* kInvalidStatus = "无效状态: ";
constexpr const char* kOrderMissing = "加工单不存在";
constexpr const char* kAlreadyDelivered = "该加工单已交付";
constexpr const char* kCancelledNoDelivery = "已取消的加工单不能交付";
// Fills the LIMIT of both the order list (?4) and the overdue list (?3).
constexpr int kListLimit = 200;
// Used when the overdue filter asks for 0 days or fewer.
constexpr std::int64_t kDefaultOverdueDays = 7;

// The words `UpdateProcessingStatus` accepts. The list filter matches them exactly, and the
// delivery and overdue code compare against "picked_up", "cancelled" and "notified" as literals,
// so renaming a word here means changing those places too.
constexpr std::array<std::string_view, 8> kStatuses = {
    "pending", "processing", "outsource_sent", "outsource_received", "done", "notified", "picked_up", "cancelled",
};

// Columns that older books added later may be NULL; they read as empty.
constexpr const char* kListSql = R"(SELECT o.id, o.order_no,
    CAST(COALESCE(o.prescription_id, 0) AS INTEGER) AS prescription_id,
    CAST(COALESCE(o.customer_id, 0) AS INTEGER) AS customer_id,
    COALESCE(m.name, '') AS member_name, COALESCE(m.phone, '') AS member_phone,
    COALESCE(o.process_mode, '') AS process_mode, COALESCE(o.outsource_factory, '') AS outsource_factory,
    COALESCE(o.order_date, '') AS order_date, COALESCE(o.expect_date, '') AS expect_date,
    COALESCE(o.finish_date, '') AS finish_date, COALESCE(o.pickup_date, '') AS pickup_date,
    CAST(COALESCE(o.frame_amount, 0) AS REAL) AS frame_amount,
    CAST(COALESCE(o.lens_amount, 0) AS REAL) AS lens_amount,
    CAST(COALESCE(o.process_fee, 0) AS REAL) AS process_fee,
    CAST(COALESCE(o.total_amount, 0) AS REAL) AS total_amount,
    CAST(COALESCE(o.final_amount, 0) AS REAL) AS final_amount,
    CAST(COALESCE(o.package_id, 0) AS INTEGER) AS package_id,
    COALESCE(o.status, '') AS status, COALESCE(o.remark, '') AS remark, COALESCE(o.created_at, '') AS created_at,
    CAST(COALESCE(o.sales_order_id, 0) AS INTEGER) AS sales_order_id, COALESCE(s.order_no, '') AS sales_order_no,
    COALESCE(o.notified_at, '') AS notified_at, COALESCE(o.delivered_by, '') AS delivered_by,
    COALESCE(o.pickup_remark, '') AS pickup_remark
FROM processing_order o
LEFT JOIN vip_member m ON o.customer_id > 0 AND m.id = o.customer_id
LEFT JOIN sales_order s ON o.sales_order_id > 0 AND s.id = o.sales_order_id
WHERE (?1 = '' OR o.status = ?1)
  AND (?2 = '' OR o.order_no LIKE ?3 ESCAPE '\' OR o.outsource_factory LIKE ?3 ESCAPE '\'
       OR s.order_no LIKE ?3 ESCAPE '\' OR m.name LIKE ?3 ESCAPE '\' OR m.phone LIKE ?3 ESCAPE '\')
ORDER BY o.id DESC
LIMIT ?4)";

// The seconds between the notice and now are counted on the two local texts,
// so that whole days come out exact.
constexpr const char* kOverdueSql = R"(SELECT id, order_no, customer_id, notified_at, finish_date, final_amount,
    sales_order_no, member_name, member_phone, seconds / 86400 AS days_since_notify
FROM (SELECT o.id, o.order_no, CAST(COALESCE(o.customer_id, 0) AS INTEGER) AS customer_id, o.notified_at,
          COALESCE(o.finish_date, '') AS finish_date, CAST(COALESCE(o.final_amount, 0) AS REAL) AS final_amount,
          COALESCE(s.order_no, '') AS sales_order_no,
          COALESCE(m.name, '') AS member_name, COALESCE(m.phone, '') AS member_phone,
          CAST(strftime('%s', ?1) AS INTEGER) - CAST(strftime('%s', o.notified_at) AS INTEGER) AS seconds
      FROM processing_order o
      LEFT JOIN vip_member m ON o.customer_id > 0 AND m.id = o.customer_id
      LEFT JOIN sales_order s ON o.sales_order_id > 0 AND s.id = o.sales_order_id
      WHERE o.status = 'notified' AND COALESCE(o.notified_at, '') <> '')
WHERE seconds >= ?2 * 86400
ORDER BY notified_at ASC, id ASC
LIMIT ?3)";

// The order's own values in the order the statements name their columns.
db::Params order_values(const ProcessingOrder& o) {
  // The total is computed here, not taken from the caller, and nothing clamps it: 300 + 500 + 20 =
  // 820 with a discount of 70 gives 750, and a discount above the total stores a negative final
  // amount.
  const double total = o.frame_amount + o.lens_amount + o.process_fee;
  const double final_amount = total - o.discount_amount;
  // Nineteen values, in the order of the UPDATE's SET list and of the INSERT's columns after
  // `order_no`.
  return {o.prescription_id,
          o.customer_id,
          o.process_mode,
          o.outsource_factory,
          o.outsource_contact,
          o.order_date,
          o.expect_date,
          o.od_axis,
          o.od_ph,
          o.os_axis,
          o.os_ph,
          o.frame_amount,
          o.lens_amount,
          o.process_fee,
          total,
          o.discount_amount,
          final_amount,
          o.package_id,
          o.remark};
}

// An exact, case-sensitive match, so an empty word or "Done" is not a status.
bool is_status(std::string_view word) { return std::ranges::find(kStatuses, word) != kStatuses.end(); }

// What delivery needs of an order; no row when it does not exist.
struct DeliveryView {
  // Goes into the visit text.
  std::string order_no;
  // Decides through `delivery_refusal` whether the delivery may go on.
  std::string status;
  // Only a value above 0 leads to a visit record.
  std::int64_t customer_id = 0;
  // Empty when the order has no linked sales order or the linked row is gone, because of the LEFT
  // JOIN and COALESCE.
  std::string sales_order_no;
};

// Three outcomes: an error when the query fails, an empty optional when no order has this id,
// otherwise the view. `DeliverProcessingOrder` calls it before its update and again after an
// update that changed nothing.
Result<std::optional<DeliveryView>> read_for_delivery(db::Queryer& q, std::int64_t id) {
  auto row = q.QueryRow(R"(SELECT o.order_no, COALESCE(o.status, '') AS status,
    CAST(COALESCE(o.customer_id, 0) AS INTEGER) AS customer_id, COALESCE(s.order_no, '') AS sales_order_no
FROM processing_order o
LEFT JOIN sales_order s ON o.sales_order_id > 0 AND s.id = o.sales_order_id
WHERE o.id = ?)",
                        {id});
  if (!row) return std::unexpected(row.error());
  // `*row` is empty when the id matched no row.
  if (!*row) return std::optional<DeliveryView>();
  const db::Row& r = **row;
  return std::optional<DeliveryView>(DeliveryView{r.get_text("order_no"), r.get_text("status"),
                                                  r.get_int("customer_id"), r.get_text("sales_order_no")});
}

// The refusal of delivering an order in this status, if any: a second
// delivery meets the first, a cancelled order allows none.
std::optional<Error> delivery_refusal(std::string_view status) {
  if (status == "picked_up") return fail(ErrorKind::conflict, kAlreadyDelivered).error();
  if (status == "cancelled") return fail(ErrorKind::refused, kCancelledNoDelivery).error();
  // Every other status, including an empty or unknown word, allows delivery.
  return std::nullopt;
}

// The sales-order part is added only when an order is linked, and the remark part only when the
// remark is not empty.
std::string visit_content(const DeliveryView& order, const std::string& pickup_remark) {
  std::string content = "取镜交付：加工单 " + order.order_no;
  if (!order.sales_order_no.empty()) content += "（销售单 " + order.sales_order_no + "）";
  if (!pickup_remark.empty()) content += " 取镜人备注：" + pickup_remark;
  return content;
}

}  // namespace

Result<Rows> ListProcessingOrders(db::Database& db, const ProcessingOrderFilter& filter) {
  // The raw keyword (?2) is only tested for emptiness. The LIKE pattern (?3) comes from
  // `like_pattern`, which goes with the `ESCAPE '\'` in the query. An empty status lists every
  // status.
  return rows_of(db, kListSql, {filter.status, filter.keyword, like_pattern(filter.keyword), kListLimit});
}

Result<Saved> SaveProcessingOrder(db::Database& db, const ProcessingOrder& sent) {
  // Works on a copy so the defaults can be filled in: today's local date for an empty
  // `order_date`, and "self" for an empty `process_mode`.
  auto order = sent;
  if (order.order_date.empty()) order.order_date = local_date(now());
  if (order.process_mode.empty()) order.process_mode = "self";

  // A non-zero id takes the rewrite path; there is no check here that the row exists.
  if (order.id != 0) {
    auto values = order_values(order);
    values.push_back(order.id);
    auto done = db::run(db, R"(UPDATE processing_order SET
    prescription_id = ?, customer_id = ?, process_mode = ?, outsource_factory = ?, outsource_contact = ?,
    order_date = ?, expect_date = ?, od_axis = ?, od_ph = ?, os_axis = ?, os_ph = ?, frame_amount = ?,
    lens_amount = ?, process_fee = ?, total_amount = ?, discount_amount = ?, final_amount = ?, package_id = ?,
    remark = ?
WHERE id = ?)",
                        values);
    return rewritten(done);
  }

  // Declared outside the transaction so that `added` can report the number afterwards. It stays
  // empty if numbering fails.
  std::string order_no;
  // The number is drawn inside the same transaction as the insert that uses it.
  auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto no = next_record_no(tx, "processing_order");
    if (!no) return std::unexpected(no.error());
    order_no = *no;
    auto values = order_values(order);
    // The number goes in front to match the first column of the INSERT.
    values.insert(values.begin(), order_no);
    return db::run(tx, R"(INSERT INTO processing_order (order_no, prescription_id, customer_id, process_mode,
    outsource_factory, outsource_contact, order_date, expect_date, od_axis, od_ph, os_axis, os_ph, frame_amount,
    lens_amount, process_fee, total_amount, discount_amount, final_amount, package_id, remark)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                   values);
  });
  return added(done, order_no);
}

Status UpdateProcessingStatus(db::Database& db, const ProcessingStatusChange& change) {
  // An unknown word such as "finished" fails with the prefix followed by "finished", before
  // anything is written.
  if (!is_status(change.status)) return fail(ErrorKind::invalid_input, kInvalidStatus + change.status);
  // "done" and "picked_up" stamp every entry; the first notice's time stays.
  return db::run(db, R"(UPDATE processing_order SET status = ?1,
    finish_date = CASE WHEN ?1 = 'done' THEN ?2 ELSE finish_date END,
    pickup_date = CASE WHEN ?1 = 'picked_up' THEN ?2 ELSE pickup_date END,
    notified_at = CASE WHEN ?1 = 'notified' AND COALESCE(notified_at, '') = '' THEN ?2 ELSE notified_at END
WHERE id = ?3)",
                 {change.status, local_datetime(now()), change.id});
}

Status DeliverProcessingOrder(db::Database& db, const Delivery& delivery) {
  // An id of 0 is reported as missing before any read.
  if (delivery.id == 0) return missing("id");
  auto order = read_for_delivery(db, delivery.id);
  if (!order) return std::unexpected(order.error());
  if (!*order) return fail(ErrorKind::not_found, kOrderMissing);
  // This first check gives the specific error without attempting a write.
  if (auto refusal = delivery_refusal((*order)->status)) return std::unexpected(std::move(*refusal));

  // A single stamp serves both as `pickup_date` and, through its date part, as the visit date, so
  // the two always agree.
  const std::string stamp = local_datetime(now());
  // The status is tested again by the update itself: of two deliveries at
  // the same moment only one changes the row and records the visit.
  auto updated = db.Exec(R"(UPDATE processing_order
SET status = 'picked_up', pickup_date = ?, delivered_by = ?, pickup_remark = ?
WHERE id = ? AND COALESCE(status, '') NOT IN ('picked_up', 'cancelled'))",
                         {stamp, delivery.operator_name, delivery.pickup_remark, delivery.id});
  if (!updated) return std::unexpected(updated.error());
  // No changed row means the order was deleted, delivered or cancelled after the first read. The
  // re-read picks not found, the refusal for the stored status, or, if the status would still
  // allow delivery, the conflict of a delivery already made.
  if (updated->rows_affected == 0) {
    auto now_stored = read_for_delivery(db, delivery.id);
    if (!now_stored) return std::unexpected(now_stored.error());
    if (!*now_stored) return fail(ErrorKind::not_found, kOrderMissing);
    auto refusal = delivery_refusal((*now_stored)->status);
    return std::unexpected(refusal ? std::move(*refusal) : fail(ErrorKind::conflict, kAlreadyDelivered).error());
  }

  // Uses the customer read before the update. The visit's result is discarded.
  if ((*order)->customer_id > 0) {
    // The visit is a note beside the delivery; the delivery stands without it.
    (void)db.Exec(
        "INSERT INTO member_visit (member_id, visit_date, visit_type, content, operator) "
        "VALUES (?, ?, 'visit', ?, ?)",
        {(*order)->customer_id, stamp.substr(0, 10), visit_content(**order, delivery.pickup_remark),
         delivery.operator_name});
  }
  return {};
}

Result<Rows> GetOverduePickups(db::Database& db, const OverdueFilter& filter) {
  // Example: `days` 3 keeps orders notified at least 259200 seconds ago. In the query, the integer
  // division `seconds / 86400` turns 200000 seconds into 2 days.
  const std::int64_t days = filter.days <= 0 ? kDefaultOverdueDays : filter.days;
  // The local datetime is passed as ?1 so that it is parsed the same way as the `notified_at` that
  // `UpdateProcessingStatus` stamps.
  return rows_of(db, kOverdueSql, {local_datetime(now()), days, kListLimit});
}

}  // namespace orlu::industry::eyewear
