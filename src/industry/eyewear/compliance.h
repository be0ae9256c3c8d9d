#pragma once
// Compliance records of an optical shop that trades in medical devices:
// supplier qualification certificates with their audit, product registration
// certificates, acceptance checks of incoming purchase orders, storage
// maintenance, temperature and humidity readings, and adverse-event reports.
//
// Each kind has one list and one save. Lists answer at most 200 rows newest
// first (readings: 500, latest date and time first); a filter id of 0 or
// below lists everything. Every save writes one statement; records are never
// deleted. Dates are local "YYYY-MM-DD" texts; today and the current time
// come from the process clock.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// {supplier_id} → certificates. A new certificate is "pending" whatever the
// request says; an update with an audit status records the audit (today's
// date, the remark empty when not sent), one without it changes only the
// certificate's own fields. The supplier of a certificate never changes.
ActionResult ListSupplierCerts(db::Database& db, const std::string& params);
ActionResult SaveSupplierCert(db::Database& db, const std::string& params);

// {product_id} → registrations. `reg_no` is unique over the table.
ActionResult ListProductRegs(db::Database& db, const std::string& params);
ActionResult SaveProductReg(db::Database& db, const std::string& params);

// {purchase_order_id} → acceptance checks. Every save adds a check; it passes
// only when all six flags are exactly 1 (a flag not sent is stored as 0).
ActionResult ListReceivingChecks(db::Database& db, const std::string& params);
ActionResult SaveReceivingCheck(db::Database& db, const std::string& params);

// {warehouse_id} → maintenance records. Every save adds one.
ActionResult ListMaintenanceRecords(db::Database& db, const std::string& params);
ActionResult SaveMaintenance(db::Database& db, const std::string& params);

// {warehouse_id, start_date, end_date} → readings, both dates inclusive.
// A reading is normal at 0–30 ℃ and 35–75 % (bounds included); an empty time
// is the current local "HH:MM".
ActionResult ListTempHumidity(db::Database& db, const std::string& params);
ActionResult SaveTempHumidity(db::Database& db, const std::string& params);

// All reports. A new report is numbered "AE" + the local date as eight
// digits + the day's next sequence of three digits, never handed out twice;
// an update never changes the number.
ActionResult ListAdverseEvents(db::Database& db, const std::string& params);
ActionResult SaveAdverseEvent(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
