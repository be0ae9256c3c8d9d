#pragma once
// Compliance records of an optical shop that trades in medical devices:
// supplier qualification certificates with their audit, product registration
// certificates, acceptance checks of incoming purchase orders, storage
// maintenance, temperature and humidity readings, and adverse-event reports.
//
// Each kind has one list and one save. Lists answer at most 200 rows newest
// first (readings: 500, latest date and time first); a filter id of 0 or
// below lists everything. Every save writes one statement, except a new
// report: its number is drawn in the transaction that inserts it. Records are
// never deleted. Dates are local "YYYY-MM-DD" texts; today and the current time
// come from the process clock.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// {supplier_id} → certificates. A new certificate is "pending" whatever the
// request says; an update with an audit status records the audit (today's
// date, the remark empty when not sent), one without it changes only the
// certificate's own fields. The supplier of a certificate never changes.
Result<Json> ListSupplierCerts(db::Database& db, const std::string& params);
Status SaveSupplierCert(db::Database& db, const std::string& params);

// {product_id} → registrations. `reg_no` is unique over the table.
Result<Json> ListProductRegs(db::Database& db, const std::string& params);
Status SaveProductReg(db::Database& db, const std::string& params);

// {purchase_order_id} → acceptance checks. Every save adds a check; it passes
// only when all six flags are exactly 1 (a flag not sent is stored as 0).
Result<Json> ListReceivingChecks(db::Database& db, const std::string& params);
Status SaveReceivingCheck(db::Database& db, const std::string& params);

// {warehouse_id} → maintenance records. Every save adds one.
Result<Json> ListMaintenanceRecords(db::Database& db, const std::string& params);
Status SaveMaintenance(db::Database& db, const std::string& params);

// {warehouse_id, start_date, end_date} → readings, both dates inclusive.
// A reading is normal at 0–30 ℃ and 35–75 % (bounds included); an empty time
// is the current local "HH:MM".
Result<Json> ListTempHumidity(db::Database& db, const std::string& params);
Status SaveTempHumidity(db::Database& db, const std::string& params);

// All reports. A new report is numbered "AE" + the local date as eight
// digits + the day's next sequence of three digits, never handed out twice;
// an update never changes the number.
Result<Json> ListAdverseEvents(db::Database& db, const std::string& params);
Result<Saved> SaveAdverseEvent(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
