#pragma once
// The four read-only warehouse reports: key figures of a warehouse, the
// quantities moved per product, the temperature compliance per location and
// the lease revenue per billing month. Each reads its request leniently
// ({warehouse_id, days, start_date, end_date}; warehouse 0 means all) and
// writes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"

namespace orlu::industry::warehousing {

// The key figures of a warehouse (or of all).
struct WarehouseOverview {
  std::int64_t sku_count = 0;
  double total_qty = 0;
  std::int64_t expiring_count = 0;
  std::int64_t temp_alert_count = 0;
  std::int64_t active_lease_count = 0;
  double lease_bill_total = 0;
  double lease_bill_paid = 0;
  double lease_bill_unpaid = 0;
};
ORLU_JSON_FIELDS(WarehouseOverview, sku_count, total_qty, expiring_count, temp_alert_count, active_lease_count,
                 lease_bill_total, lease_bill_paid, lease_bill_unpaid)

// The quantities one product moved, per kind of move.
struct StockTurnoverRow {
  std::int64_t product_id = 0;
  std::string product_name;
  std::string product_code;
  double putaway_qty = 0;
  double pick_qty = 0;
  double relocate_qty = 0;
};
ORLU_JSON_FIELDS(StockTurnoverRow, product_id, product_name, product_code, putaway_qty, pick_qty, relocate_qty)

// The readings of one location and the share of them in range, in percent.
struct TempComplianceRow {
  std::int64_t location_id = 0;
  std::string location_name;
  std::string temp_zone;
  std::int64_t total = 0;
  std::int64_t abnormal = 0;
  double comply_rate = 0;
};
ORLU_JSON_FIELDS(TempComplianceRow, location_id, location_name, temp_zone, total, abnormal, comply_rate)

// The bills of one month ("YYYY-MM").
struct LeaseRevenueRow {
  std::string month;
  double amount = 0;
  double paid = 0;
  double unpaid = 0;
};
ORLU_JSON_FIELDS(LeaseRevenueRow, month, amount, paid, unpaid)

// ---- action parameters ----

// The filter of the reports: a warehouse (0: all), the expiry horizon in days
// and a date range.
struct ReportReq {
  std::int64_t warehouse_id = 0;
  std::int64_t days = 0;
  std::string start_date;
  std::string end_date;
};
ORLU_ACTION_PARAMS(ReportReq, warehouse_id, days, start_date, end_date)

// Never fails: a figure whose query fails is 0.
[[nodiscard]] Result<WarehouseOverview> warehouseOverview(db::Database& db, const ReportReq& p);
// Confirmed moves only, dated within the window (both bounds inclusive).
[[nodiscard]] Result<std::vector<StockTurnoverRow>> stockTurnover(db::Database& db, const ReportReq& p);
// Readings whose recording date (the first ten characters) lies in the window.
[[nodiscard]] Result<std::vector<TempComplianceRow>> tempCompliance(db::Database& db, const ReportReq& p);
// Bills grouped by the month of their period start.
[[nodiscard]] Result<std::vector<LeaseRevenueRow>> leaseRevenue(db::Database& db, const ReportReq& p);

}  // namespace orlu::industry::warehousing
