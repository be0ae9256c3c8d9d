/*
 * Lists and saves outsource shipment records, each with a single statement and no transaction. A
 * save updates when the record carries an id and inserts otherwise; only the insert fills in
 * defaults.
 */
#include "industry/eyewear/outsourcing.h"

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

// The cap on listed rows; older records beyond it are not returned.
constexpr int kListLimit = 200;

}  // namespace

Result<Rows> ListOutsourceTracking(db::Database& db, const OutsourceFilter& filter) {
  // COALESCE and CAST give every column a value of fixed type even where it is NULL. ?1 <= 0 lists
  // the records of every order.
  return rows_of(db, R"(SELECT id, CAST(COALESCE(processing_order_id, 0) AS INTEGER) AS processing_order_id,
    COALESCE(factory_name, '') AS factory_name, COALESCE(send_date, '') AS send_date,
    COALESCE(send_express, '') AS send_express, COALESCE(send_tracking_no, '') AS send_tracking_no,
    COALESCE(receive_date, '') AS receive_date, COALESCE(receive_express, '') AS receive_express,
    COALESCE(receive_tracking_no, '') AS receive_tracking_no, COALESCE(qc_result, '') AS qc_result,
    CAST(COALESCE(outsource_cost, 0) AS REAL) AS outsource_cost, COALESCE(status, '') AS status,
    COALESCE(created_at, '') AS created_at
FROM outsource_tracking
WHERE (?1 <= 0 OR processing_order_id = ?1)
ORDER BY id DESC
LIMIT ?2)",
                 {filter.processing_order_id, kListLimit});
}

Result<Saved> SaveOutsourceTracking(db::Database& db, const Shipment& shipment) {
  // Copied so that defaults can be filled in without touching the caller's value.
  auto s = shipment;
  // Checked before the id branch, so an update also needs processing_order_id even though it does
  // not write it.
  if (s.processing_order_id == 0) return missing("processing_order_id");

  if (s.id != 0) {
    // The record stays with the order it was made for.
    return rewritten(
        db::run(db, R"(UPDATE outsource_tracking SET factory_name = ?, send_date = ?, send_express = ?,
    send_tracking_no = ?, receive_date = ?, receive_express = ?, receive_tracking_no = ?, qc_result = ?,
    outsource_cost = ?, status = ?
WHERE id = ?)",
                {s.factory_name, s.send_date, s.send_express, s.send_tracking_no, s.receive_date, s.receive_express,
                 s.receive_tracking_no, s.qc_result, s.outsource_cost, s.status, s.id}));
  }

  // Defaults apply only on insert; an update writes a blank send_date or status as given.
  if (s.send_date.empty()) s.send_date = local_date(now());
  if (s.status.empty()) s.status = "sent";
  // The form offers the return and the quality check already for a new
  // record; what it carries is kept.
  return added(
      db::run(db, R"(INSERT INTO outsource_tracking (processing_order_id, factory_name, send_date,
    send_express, send_tracking_no, receive_date, receive_express, receive_tracking_no, qc_result, outsource_cost,
    status)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
              {s.processing_order_id, s.factory_name, s.send_date, s.send_express, s.send_tracking_no, s.receive_date,
               s.receive_express, s.receive_tracking_no, s.qc_result, s.outsource_cost, s.status}));
}

}  // namespace orlu::industry::eyewear
