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
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct SupplierFilter {
  std::int64_t supplier_id = 0;
};
ORLU_ACTION_PARAMS(SupplierFilter, supplier_id)

struct ProductFilter {
  std::int64_t product_id = 0;
};
ORLU_ACTION_PARAMS(ProductFilter, product_id)

// The audit date is the save's own; `audit_remark` is never listed.
struct CertRecord {
  std::int64_t id = 0;
  std::int64_t supplier_id = 0;
  std::string cert_type;
  std::string cert_no;
  std::string issue_date;
  std::string expiry_date;
  std::string issuer;
  std::string audit_status;
  std::string auditor;
  std::string audit_remark;
};
ORLU_ACTION_PARAMS(CertRecord, id, supplier_id, cert_type, cert_no, issue_date, expiry_date, issuer, audit_status,
                   auditor, audit_remark)

// `status` keeps its column default; no save writes it.
struct RegRecord {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string device_class;
  std::string reg_no;
  std::string reg_name;
  std::string reg_expiry;
  std::string manufacturer;
  std::string manufacturer_addr;
  std::string udi_di;
  std::string udi_pi;
};
ORLU_ACTION_PARAMS(RegRecord, id, product_id, device_class, reg_no, reg_name, reg_expiry, manufacturer,
                   manufacturer_addr, udi_di, udi_pi)

// {supplier_id} → certificates. A new certificate is "pending" whatever the
// request says; an update with an audit status records the audit (today's
// date, the remark empty when not sent), one without it changes only the
// certificate's own fields. The supplier of a certificate never changes.
struct SupplierCert {
  std::int64_t id = 0;
  std::int64_t supplier_id = 0;
  std::string cert_type;
  std::string cert_no;
  std::string issue_date;
  std::string expiry_date;
  std::string issuer;
  std::string audit_status;
  std::string auditor;
  std::string audit_date;
};
ORLU_JSON_FIELDS(SupplierCert, id, supplier_id, cert_type, cert_no, issue_date, expiry_date, issuer, audit_status,
                 auditor, audit_date)
Result<std::vector<SupplierCert>> ListSupplierCerts(db::Database& db, const SupplierFilter& params);
Status SaveSupplierCert(db::Database& db, const CertRecord& params);

// {product_id} → registrations. `reg_no` is unique over the table.
struct ProductReg {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string device_class;
  std::string reg_no;
  std::string reg_name;
  std::string reg_expiry;
  std::string manufacturer;
  std::string udi_di;
  std::string status;
};
ORLU_JSON_FIELDS(ProductReg, id, product_id, device_class, reg_no, reg_name, reg_expiry, manufacturer, udi_di, status)
Result<std::vector<ProductReg>> ListProductRegs(db::Database& db, const ProductFilter& params);
Status SaveProductReg(db::Database& db, const RegRecord& params);

struct PurchaseOrderFilter {
  std::int64_t purchase_order_id = 0;
};
ORLU_ACTION_PARAMS(PurchaseOrderFilter, purchase_order_id)

struct WarehouseFilter {
  std::int64_t warehouse_id = 0;
};
ORLU_ACTION_PARAMS(WarehouseFilter, warehouse_id)

struct ReadingFilter {
  std::int64_t warehouse_id = 0;
  std::string start_date;
  std::string end_date;
};
ORLU_ACTION_PARAMS(ReadingFilter, warehouse_id, start_date, end_date)

// A flag is 1 when the item passed; a flag not sent reads as 0.
struct CheckRecord {
  std::int64_t purchase_order_id = 0;
  std::string check_date;
  std::string checker;
  std::int64_t appearance_ok = 0;
  std::int64_t label_ok = 0;
  std::int64_t cert_ok = 0;
  std::int64_t quantity_ok = 0;
  std::int64_t reg_no_ok = 0;
  std::int64_t batch_ok = 0;
  std::string fail_reason;
  std::string handle_action;
  std::string remark;
};
ORLU_ACTION_PARAMS(CheckRecord, purchase_order_id, check_date, checker, appearance_ok, label_ok, cert_ok, quantity_ok,
                   reg_no_ok, batch_ok, fail_reason, handle_action, remark)

struct MaintenanceRecord {
  std::int64_t warehouse_id = 0;
  std::string maintenance_date;
  std::string operator_;
  std::int64_t temp_ok = 0;
  std::int64_t humidity_ok = 0;
  std::int64_t pest_ok = 0;
  std::int64_t clean_ok = 0;
  std::int64_t product_ok = 0;
  std::string issues_found;
  std::string actions_taken;
  std::string remark;
};
// `operator` is a C++ keyword: its field is read by hand.
[[maybe_unused]] inline void read_action_params(const Json& j, MaintenanceRecord& m, ParamReader& r) {
  r.field(j, "warehouse_id", m.warehouse_id);
  r.field(j, "maintenance_date", m.maintenance_date);
  r.field(j, "operator", m.operator_);
  r.field(j, "temp_ok", m.temp_ok);
  r.field(j, "humidity_ok", m.humidity_ok);
  r.field(j, "pest_ok", m.pest_ok);
  r.field(j, "clean_ok", m.clean_ok);
  r.field(j, "product_ok", m.product_ok);
  r.field(j, "issues_found", m.issues_found);
  r.field(j, "actions_taken", m.actions_taken);
  r.field(j, "remark", m.remark);
}

struct ReadingRecord {
  std::int64_t warehouse_id = 0;
  std::string record_date;
  std::string record_time;
  double temperature = 0;
  double humidity = 0;
  std::string action_taken;
  std::string recorder;
};
ORLU_ACTION_PARAMS(ReadingRecord, warehouse_id, record_date, record_time, temperature, humidity, action_taken, recorder)

// {purchase_order_id} → acceptance checks. Every save adds a check; it passes
// only when all six flags are exactly 1 (a flag not sent is stored as 0).
struct ReceivingCheck {
  std::int64_t id = 0;
  std::int64_t purchase_order_id = 0;
  std::string check_date;
  std::string checker;
  std::int64_t appearance_ok = 0;
  std::int64_t label_ok = 0;
  std::int64_t cert_ok = 0;
  std::int64_t quantity_ok = 0;
  std::int64_t reg_no_ok = 0;
  std::int64_t batch_ok = 0;
  std::string check_result;
  std::string fail_reason;
  std::string handle_action;
  std::string remark;
};
ORLU_JSON_FIELDS(ReceivingCheck, id, purchase_order_id, check_date, checker, appearance_ok, label_ok, cert_ok,
                 quantity_ok, reg_no_ok, batch_ok, check_result, fail_reason, handle_action, remark)
Result<std::vector<ReceivingCheck>> ListReceivingChecks(db::Database& db, const PurchaseOrderFilter& params);
Status SaveReceivingCheck(db::Database& db, const CheckRecord& params);

// {warehouse_id} → maintenance records. Every save adds one.
struct MaintenanceEntry {
  std::int64_t id = 0;
  std::int64_t warehouse_id = 0;
  std::string maintenance_date;
  std::string operator_;
  std::int64_t temp_ok = 0;
  std::int64_t humidity_ok = 0;
  std::int64_t pest_ok = 0;
  std::int64_t clean_ok = 0;
  std::int64_t product_ok = 0;
  std::string issues_found;
  std::string actions_taken;
  std::string remark;
};
// `operator` is a keyword of the language: the record is written by hand.
void to_json(Json& j, const MaintenanceEntry& m);
Result<std::vector<MaintenanceEntry>> ListMaintenanceRecords(db::Database& db, const WarehouseFilter& params);
Status SaveMaintenance(db::Database& db, const MaintenanceRecord& params);

// {warehouse_id, start_date, end_date} → readings, both dates inclusive.
// A reading is normal at 0–30 ℃ and 35–75 % (bounds included); an empty time
// is the current local "HH:MM".
struct TempHumidityReading {
  std::int64_t id = 0;
  std::int64_t warehouse_id = 0;
  std::string record_date;
  std::string record_time;
  double temperature = 0;
  double humidity = 0;
  std::int64_t is_normal = 0;
  std::string action_taken;
  std::string recorder;
};
ORLU_JSON_FIELDS(TempHumidityReading, id, warehouse_id, record_date, record_time, temperature, humidity, is_normal,
                 action_taken, recorder)
Result<std::vector<TempHumidityReading>> ListTempHumidity(db::Database& db, const ReadingFilter& params);
Status SaveTempHumidity(db::Database& db, const ReadingRecord& params);

// The report number is the save's own and never sent.
struct ReportRecord {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string reg_no;
  std::string batch_no;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string event_date;
  std::string event_desc;
  std::string injury_level;
  std::string initial_action;
  std::string report_date;
  std::string report_to;
  std::string follow_up;
  std::string status;
};
ORLU_ACTION_PARAMS(ReportRecord, id, product_id, product_name, reg_no, batch_no, customer_id, customer_name, event_date,
                   event_desc, injury_level, initial_action, report_date, report_to, follow_up, status)

// All reports. A new report is numbered "AE" + the local date as eight
// digits + the day's next sequence of three digits, never handed out twice;
// an update never changes the number.
struct AdverseEvent {
  std::int64_t id = 0;
  std::string report_no;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string reg_no;
  std::string batch_no;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::string event_date;
  std::string event_desc;
  std::string injury_level;
  std::string initial_action;
  std::string report_date;
  std::string report_to;
  std::string follow_up;
  std::string status;
  std::string created_at;
};
ORLU_JSON_FIELDS(AdverseEvent, id, report_no, product_id, product_name, reg_no, batch_no, customer_id, customer_name,
                 event_date, event_desc, injury_level, initial_action, report_date, report_to, follow_up, status,
                 created_at)
Result<std::vector<AdverseEvent>> ListAdverseEvents(db::Database& db);
Result<Saved> SaveAdverseEvent(db::Database& db, const ReportRecord& params);

}  // namespace orlu::industry::eyewear
