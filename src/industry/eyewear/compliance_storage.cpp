// Records of goods coming in and being kept: acceptance checks of purchase
// orders, storage maintenance, and temperature and humidity readings.
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/compliance.h"
#include "industry/eyewear/compliance_rows.h"

namespace orlu::industry::eyewear {

namespace {

// The names read back by receiving_check_of, in SELECT order. The count of 14 must be raised along
// with any name added.
constexpr std::array<const char*, 14> kCheckColumns = {
    "id",          "purchase_order_id", "check_date", "checker",      "appearance_ok", "label_ok",      "cert_ok",
    "quantity_ok", "reg_no_ok",         "batch_ok",   "check_result", "fail_reason",   "handle_action", "remark",
};

// Each pass flag is read as an integer; all_passed treats only the value 1 as a pass.
ReceivingCheck receiving_check_of(const db::Row& r) {
  return {.id = r.get_int("id"),
          .purchase_order_id = r.get_int("purchase_order_id"),
          .check_date = r.get_text("check_date"),
          .checker = r.get_text("checker"),
          .appearance_ok = r.get_int("appearance_ok"),
          .label_ok = r.get_int("label_ok"),
          .cert_ok = r.get_int("cert_ok"),
          .quantity_ok = r.get_int("quantity_ok"),
          .reg_no_ok = r.get_int("reg_no_ok"),
          .batch_ok = r.get_int("batch_ok"),
          .check_result = r.get_text("check_result"),
          .fail_reason = r.get_text("fail_reason"),
          .handle_action = r.get_text("handle_action"),
          .remark = r.get_text("remark")};
}

// The column is "operator"; the record's field is operator_, because operator is a C++ keyword.
constexpr std::array<const char*, 12> kMaintenanceColumns = {
    "id",      "warehouse_id", "maintenance_date", "operator",     "temp_ok",       "humidity_ok",
    "pest_ok", "clean_ok",     "product_ok",       "issues_found", "actions_taken", "remark",
};

// Reads the stored flags as they were sent. No overall result is kept for maintenance.
MaintenanceEntry maintenance_entry_of(const db::Row& r) {
  return {.id = r.get_int("id"),
          .warehouse_id = r.get_int("warehouse_id"),
          .maintenance_date = r.get_text("maintenance_date"),
          .operator_ = r.get_text("operator"),
          .temp_ok = r.get_int("temp_ok"),
          .humidity_ok = r.get_int("humidity_ok"),
          .pest_ok = r.get_int("pest_ok"),
          .clean_ok = r.get_int("clean_ok"),
          .product_ok = r.get_int("product_ok"),
          .issues_found = r.get_text("issues_found"),
          .actions_taken = r.get_text("actions_taken"),
          .remark = r.get_text("remark")};
}

// Reading columns; is_normal is the 0/1 value worked out when the reading was saved.
constexpr std::array<const char*, 9> kReadingColumns = {
    "id",       "warehouse_id", "record_date",  "record_time", "temperature",
    "humidity", "is_normal",    "action_taken", "recorder",
};

// is_normal comes from the stored row, so changing the ranges below does not relabel readings that
// are already saved.
TempHumidityReading temp_humidity_reading_of(const db::Row& r) {
  return {.id = r.get_int("id"),
          .warehouse_id = r.get_int("warehouse_id"),
          .record_date = r.get_text("record_date"),
          .record_time = r.get_text("record_time"),
          .temperature = r.get_double("temperature"),
          .humidity = r.get_double("humidity"),
          .is_normal = r.get_int("is_normal"),
          .action_taken = r.get_text("action_taken"),
          .recorder = r.get_text("recorder")};
}

// Readings answer more rows than the other lists.
constexpr int kReadingListLimit = 500;

// The reference ranges of a shop's storage, bounds included.
constexpr double kMinTemperature = 0;
constexpr double kMaxTemperature = 30;
constexpr double kMinHumidity = 35;
constexpr double kMaxHumidity = 75;

// Each of the six flags must be exactly 1. A flag of 0, 2 or -1 fails the whole check.
bool all_passed(const CheckRecord& c) {
  return c.appearance_ok == 1 && c.label_ok == 1 && c.cert_ok == 1 && c.quantity_ok == 1 && c.reg_no_ok == 1 &&
         c.batch_ok == 1;
}

// Both values must lie inside their ranges, bounds included. Temperature 30 with humidity 75 is
// normal; 30.5 with humidity 50 is not, because the temperature is too high.
bool reading_normal(double temperature, double humidity) {
  return temperature >= kMinTemperature && temperature <= kMaxTemperature && humidity >= kMinHumidity &&
         humidity <= kMaxHumidity;
}

}  // namespace

// Writes the entry under its column names, so operator_ goes out as "operator" and the keys match
// kMaintenanceColumns.
void to_json(Json& j, const MaintenanceEntry& m) {
  j = Json{{"id", m.id},
           {"warehouse_id", m.warehouse_id},
           {"maintenance_date", m.maintenance_date},
           {"operator", m.operator_},
           {"temp_ok", m.temp_ok},
           {"humidity_ok", m.humidity_ok},
           {"pest_ok", m.pest_ok},
           {"clean_ok", m.clean_ok},
           {"product_ok", m.product_ok},
           {"issues_found", m.issues_found},
           {"actions_taken", m.actions_taken},
           {"remark", m.remark}};
}

// The order id is bound twice because the SQL uses it in two placeholders. A value of 0 or below
// makes the first test true, so the checks of every order are listed.
Result<std::vector<ReceivingCheck>> ListReceivingChecks(db::Database& db, const PurchaseOrderFilter& p) {
  static const std::string sql = compliance::select_columns(
      kCheckColumns, "gsp_receiving_check WHERE (? <= 0 OR purchase_order_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::records_of(db, sql, {p.purchase_order_id, p.purchase_order_id, compliance::kComplianceListLimit},
                                receiving_check_of);
}

// Only ever inserts. A purchase_order_id of 0 is rejected, and an empty check_date becomes today's
// local date.
Status SaveReceivingCheck(db::Database& db, const CheckRecord& check) {
  auto c = check;
  if (c.purchase_order_id == 0) return missing("purchase_order_id");
  if (c.check_date.empty()) c.check_date = compliance::today();
  // The stored result is worked out from the flags, not taken from the request. Five flags at 1
  // with batch_ok at 0 gives "fail".
  const char* result = all_passed(c) ? "pass" : "fail";
  // Every flag is written, so a flag not sent fails the check.
  return db::run(db,
                 "INSERT INTO gsp_receiving_check (purchase_order_id, check_date, checker, appearance_ok, "
                 "label_ok, cert_ok, quantity_ok, reg_no_ok, batch_ok, check_result, fail_reason, "
                 "handle_action, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {c.purchase_order_id, c.check_date, c.checker, c.appearance_ok, c.label_ok, c.cert_ok, c.quantity_ok,
                  c.reg_no_ok, c.batch_ok, result, c.fail_reason, c.handle_action, c.remark});
}

// Same shape as the receiving checks: a warehouse id of 0 or below lists every warehouse, newest
// first, at most 200.
Result<std::vector<MaintenanceEntry>> ListMaintenanceRecords(db::Database& db, const WarehouseFilter& p) {
  static const std::string sql = compliance::select_columns(
      kMaintenanceColumns, "gsp_maintenance WHERE (? <= 0 OR warehouse_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::records_of(db, sql, {p.warehouse_id, p.warehouse_id, compliance::kComplianceListLimit},
                                maintenance_entry_of);
}

// Insert only. Unlike a receiving check, the flags are stored as sent and no overall result is
// derived from them.
Status SaveMaintenance(db::Database& db, const MaintenanceRecord& record) {
  auto m = record;
  if (m.warehouse_id == 0) return missing("warehouse_id");
  if (m.maintenance_date.empty()) m.maintenance_date = compliance::today();
  return db::run(db,
                 "INSERT INTO gsp_maintenance (warehouse_id, maintenance_date, operator, temp_ok, humidity_ok, "
                 "pest_ok, clean_ok, product_ok, issues_found, actions_taken, remark) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {m.warehouse_id, m.maintenance_date, m.operator_, m.temp_ok, m.humidity_ok, m.pest_ok, m.clean_ok,
                  m.product_ok, m.issues_found, m.actions_taken, m.remark});
}

// An empty start_date or end_date drops that bound. Rows come by date, then time, then id, newest
// first, up to kReadingListLimit (500).
Result<std::vector<TempHumidityReading>> ListTempHumidity(db::Database& db, const ReadingFilter& p) {
  // Dates compare as texts, so both bounds are inclusive.
  static const std::string sql = compliance::select_columns(
      kReadingColumns,
      "gsp_temp_humidity WHERE (? <= 0 OR warehouse_id = ?) AND (? = '' OR record_date >= ?) "
      "AND (? = '' OR record_date <= ?) ORDER BY record_date DESC, record_time DESC, id DESC LIMIT ?");
  // Each filter value is passed twice, in the order of the placeholders that test it.
  return compliance::records_of(
      db, sql, {p.warehouse_id, p.warehouse_id, p.start_date, p.start_date, p.end_date, p.end_date, kReadingListLimit},
      temp_humidity_reading_of);
}

// Fills in a missing date or time from the clock, and always computes is_normal here from the
// temperature and humidity.
Status SaveTempHumidity(db::Database& db, const ReadingRecord& reading) {
  auto r = reading;
  if (r.warehouse_id == 0) return missing("warehouse_id");
  // Date and time of one moment, so a reading at midnight keeps its day.
  const SystemTime at = now();
  if (r.record_date.empty()) r.record_date = local_date(at);
  if (r.record_time.empty()) {
    const LocalTime local = to_local(at);
    // Zero-padded "HH:MM" (9:05 becomes "09:05"), so time texts sort in time order for the list's
    // ORDER BY.
    r.record_time = fmt::format("{:02d}:{:02d}", local.hour, local.minute);
  }
  // Stored as 1 or 0 for later lists. The value is derived here, whatever the request carried.
  const int normal = reading_normal(r.temperature, r.humidity) ? 1 : 0;
  return db::run(
      db,
      "INSERT INTO gsp_temp_humidity (warehouse_id, record_date, record_time, temperature, humidity, "
      "is_normal, action_taken, recorder) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {r.warehouse_id, r.record_date, r.record_time, r.temperature, r.humidity, normal, r.action_taken, r.recorder});
}

}  // namespace orlu::industry::eyewear
