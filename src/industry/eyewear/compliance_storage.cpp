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

using enum compliance::ColumnKind;

constexpr std::array<compliance::Column, 14> kCheckColumns = {{
    {"id", kInteger},
    {"purchase_order_id", kInteger},
    {"check_date", kText},
    {"checker", kText},
    {"appearance_ok", kInteger},
    {"label_ok", kInteger},
    {"cert_ok", kInteger},
    {"quantity_ok", kInteger},
    {"reg_no_ok", kInteger},
    {"batch_ok", kInteger},
    {"check_result", kText},
    {"fail_reason", kText},
    {"handle_action", kText},
    {"remark", kText},
}};

constexpr std::array<compliance::Column, 12> kMaintenanceColumns = {{
    {"id", kInteger},
    {"warehouse_id", kInteger},
    {"maintenance_date", kText},
    {"operator", kText},
    {"temp_ok", kInteger},
    {"humidity_ok", kInteger},
    {"pest_ok", kInteger},
    {"clean_ok", kInteger},
    {"product_ok", kInteger},
    {"issues_found", kText},
    {"actions_taken", kText},
    {"remark", kText},
}};

constexpr std::array<compliance::Column, 9> kReadingColumns = {{
    {"id", kInteger},
    {"warehouse_id", kInteger},
    {"record_date", kText},
    {"record_time", kText},
    {"temperature", kReal},
    {"humidity", kReal},
    {"is_normal", kInteger},
    {"action_taken", kText},
    {"recorder", kText},
}};

// Readings answer more rows than the other lists.
constexpr int kReadingListLimit = 500;

// The reference ranges of a shop's storage, bounds included.
constexpr double kMinTemperature = 0;
constexpr double kMaxTemperature = 30;
constexpr double kMinHumidity = 35;
constexpr double kMaxHumidity = 75;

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

bool all_passed(const CheckRecord& c) {
  return c.appearance_ok == 1 && c.label_ok == 1 && c.cert_ok == 1 && c.quantity_ok == 1 && c.reg_no_ok == 1 &&
         c.batch_ok == 1;
}

bool reading_normal(double temperature, double humidity) {
  return temperature >= kMinTemperature && temperature <= kMaxTemperature && humidity >= kMinHumidity &&
         humidity <= kMaxHumidity;
}

}  // namespace

Result<Json> ListReceivingChecks(db::Database& db, const std::string& params) {
  auto p = read_params<PurchaseOrderFilter>(params);
  static const std::string sql = compliance::select_columns(
      kCheckColumns, "gsp_receiving_check WHERE (? <= 0 OR purchase_order_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::typed_list(db, kCheckColumns, sql,
                                {p.purchase_order_id, p.purchase_order_id, compliance::kComplianceListLimit});
}

Status SaveReceivingCheck(db::Database& db, const std::string& params) {
  auto c = read_params<CheckRecord>(params);
  if (c.purchase_order_id == 0) return missing("purchase_order_id");
  if (c.check_date.empty()) c.check_date = compliance::today();
  const char* result = all_passed(c) ? "pass" : "fail";
  // Every flag is written, so a flag not sent fails the check.
  return db::run(db,
                 "INSERT INTO gsp_receiving_check (purchase_order_id, check_date, checker, appearance_ok, "
                 "label_ok, cert_ok, quantity_ok, reg_no_ok, batch_ok, check_result, fail_reason, "
                 "handle_action, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {c.purchase_order_id, c.check_date, c.checker, c.appearance_ok, c.label_ok, c.cert_ok, c.quantity_ok,
                  c.reg_no_ok, c.batch_ok, result, c.fail_reason, c.handle_action, c.remark});
}

Result<Json> ListMaintenanceRecords(db::Database& db, const std::string& params) {
  auto p = read_params<WarehouseFilter>(params);
  static const std::string sql = compliance::select_columns(
      kMaintenanceColumns, "gsp_maintenance WHERE (? <= 0 OR warehouse_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::typed_list(db, kMaintenanceColumns, sql,
                                {p.warehouse_id, p.warehouse_id, compliance::kComplianceListLimit});
}

Status SaveMaintenance(db::Database& db, const std::string& params) {
  auto m = read_params<MaintenanceRecord>(params);
  if (m.warehouse_id == 0) return missing("warehouse_id");
  if (m.maintenance_date.empty()) m.maintenance_date = compliance::today();
  return db::run(db,
                 "INSERT INTO gsp_maintenance (warehouse_id, maintenance_date, operator, temp_ok, humidity_ok, "
                 "pest_ok, clean_ok, product_ok, issues_found, actions_taken, remark) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {m.warehouse_id, m.maintenance_date, m.operator_, m.temp_ok, m.humidity_ok, m.pest_ok, m.clean_ok,
                  m.product_ok, m.issues_found, m.actions_taken, m.remark});
}

Result<Json> ListTempHumidity(db::Database& db, const std::string& params) {
  auto p = read_params<ReadingFilter>(params);
  // Dates compare as texts, so both bounds are inclusive.
  static const std::string sql = compliance::select_columns(
      kReadingColumns,
      "gsp_temp_humidity WHERE (? <= 0 OR warehouse_id = ?) AND (? = '' OR record_date >= ?) "
      "AND (? = '' OR record_date <= ?) ORDER BY record_date DESC, record_time DESC, id DESC LIMIT ?");
  return compliance::typed_list(
      db, kReadingColumns, sql,
      {p.warehouse_id, p.warehouse_id, p.start_date, p.start_date, p.end_date, p.end_date, kReadingListLimit});
}

Status SaveTempHumidity(db::Database& db, const std::string& params) {
  auto r = read_params<ReadingRecord>(params);
  if (r.warehouse_id == 0) return missing("warehouse_id");
  // Date and time of one moment, so a reading at midnight keeps its day.
  const SystemTime at = now();
  if (r.record_date.empty()) r.record_date = local_date(at);
  if (r.record_time.empty()) {
    const LocalTime local = to_local(at);
    r.record_time = fmt::format("{:02d}:{:02d}", local.hour, local.minute);
  }
  const int normal = reading_normal(r.temperature, r.humidity) ? 1 : 0;
  return db::run(
      db,
      "INSERT INTO gsp_temp_humidity (warehouse_id, record_date, record_time, temperature, humidity, "
      "is_normal, action_taken, recorder) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {r.warehouse_id, r.record_date, r.record_time, r.temperature, r.humidity, normal, r.action_taken, r.recorder});
}

}  // namespace orlu::industry::eyewear
