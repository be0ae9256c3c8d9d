/*
 * Builds the four warehouse reports from SQL aggregates. Each report builds its WHERE clause
 * through SqlConditions and the helpers below, then runs one query per figure or list. Warehouse 0
 * skips the warehouse filter everywhere, and an empty start or end date skips that bound. The
 * overview gathers its figures from separate queries plus expiring_stock and temp_logs, and keeps
 * 0 for any that fails. The three list reports return the query error instead.
 */
#include "industry/warehousing/report.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/json.h"
#include "industry/action_params.h"
#include "industry/warehousing/common.h"
#include "industry/warehousing/move.h"
#include "industry/warehousing/temp.h"

namespace orlu::industry::warehousing {

namespace {

// The most abnormal readings the overview counts.
constexpr std::int64_t kTempAlertLimit = 1000;

// The bills of the request's warehouse: by their lease's warehouse when one
// is given (bills of deleted leases drop out), every bill otherwise.
void add_bill_warehouse(SqlConditions& where, std::int64_t warehouse_id) {
  // Only a positive id filters; 0 or a negative id keeps every bill.
  if (warehouse_id > 0) {
    where.add("b.lease_id IN (SELECT id FROM wh_lease WHERE warehouse_id = ?)", warehouse_id);
  }
}

// Adds the window on `column` (a date text), each bound only when given.
void add_window(SqlConditions& where, std::string_view column, const ReportReq& p) {
  // Both bounds compare as text, so a "YYYY-MM-DD" column is matched inclusively when the bounds
  // have the same form.
  if (!p.start_date.empty()) where.add(std::string(column) + " >= ?", p.start_date);
  if (!p.end_date.empty()) where.add(std::string(column) + " <= ?", p.end_date);
}

// The window on the readings' date (the first ten characters of their time)
// as a range on the time itself, which its index answers: the same readings
// for a start of up to ten characters and an end of ten ("YYYY-MM-DD"; the
// end's last character one up bounds every time of that day); other bounds
// are compared with the date part.
void add_reading_window(SqlConditions& where, const ReportReq& p) {
  // A start longer than a date is compared with the date part, not with the raw time.
  if (p.start_date.size() > 10) {
    where.add("substr(t.recorded_at, 1, 10) >= ?", p.start_date);
  } else if (!p.start_date.empty()) {
    where.add("t.recorded_at >= ?", p.start_date);
  }
  // An end such as "YYYY-MM-09" gets its last byte raised to ':', so every time starting with that
  // day sorts below "YYYY-MM-0:". Only a last byte below 0x7F is raised, so the bound stays a
  // single-byte character.
  if (p.end_date.size() == 10 && static_cast<unsigned char>(p.end_date.back()) < 0x7F) {
    std::string past = p.end_date;
    ++past.back();
    where.add("t.recorded_at < ?", past);
  } else if (!p.end_date.empty()) {
    where.add("substr(t.recorded_at, 1, 10) <= ?", p.end_date);
  }
}

}  // namespace

Result<WarehouseOverview> warehouseOverview(db::Database& db, const ReportReq& p) {
  WarehouseOverview out;

  SqlConditions stock;
  if (p.warehouse_id > 0) stock.add("warehouse_id = ?", p.warehouse_id);
  // sku_count receives the number of distinct product_id values among the location stock rows, and
  // total_qty their summed quantity.
  if (auto row = db.QueryRow(
          "SELECT COUNT(DISTINCT product_id), COALESCE(SUM(quantity), 0) FROM wh_location_stock" + stock.sql(),
          stock.args());
      row && *row) {
    out.sku_count = (*row)->get_int(0);
    out.total_qty = (*row)->get_double(1);
  }

  // expiring_count is the number of entries expiring_stock lists for the request's days; a failed
  // read leaves 0.
  if (auto soon = expiring_stock(db, ExpiryFilter{p.warehouse_id, p.days})) out.expiring_count = std::ssize(soon->list);
  // The count is the number of readings temp_logs returns when asked for at most kTempAlertLimit
  // of them.
  if (auto logs = temp_logs(db, p.warehouse_id, 0, true, kTempAlertLimit)) out.temp_alert_count = std::ssize(*logs);

  SqlConditions leases;
  leases.add("status = 'active'");
  if (p.warehouse_id > 0) leases.add("warehouse_id = ?", p.warehouse_id);
  if (auto row = db.QueryRow("SELECT COUNT(*) FROM wh_lease" + leases.sql(), leases.args()); row && *row) {
    out.active_lease_count = (*row)->get_int(0);
  }

  SqlConditions bills;
  add_bill_warehouse(bills, p.warehouse_id);
  if (auto row = db.QueryRow(
          "SELECT COALESCE(SUM(b.amount), 0), COALESCE(SUM(b.paid_amount), 0) FROM wh_lease_bill b" + bills.sql(),
          bills.args());
      row && *row) {
    out.lease_bill_total = (*row)->get_double(0);
    out.lease_bill_paid = (*row)->get_double(1);
    // Derived rather than queried: a total of 500 and 320 paid give 180 unpaid.
    out.lease_bill_unpaid = out.lease_bill_total - out.lease_bill_paid;
  }
  return out;
}

Result<std::vector<StockTurnoverRow>> stockTurnover(db::Database& db, const ReportReq& p) {
  SqlConditions where;
  where.add("m.status = 1");
  if (p.warehouse_id > 0) where.add("m.warehouse_id = ?", p.warehouse_id);
  add_window(where, "m.move_date", p);
  // Products are ordered by the sum of all their confirmed move quantities, largest first,
  // including move types outside the three columns; a type with no lines for a product shows 0
  // through COALESCE.
  auto rows = db.Query(
      "SELECT i.product_id, COALESCE(pr.name, ''), COALESCE(pr.code, ''), "
      "COALESCE(SUM(CASE WHEN m.move_type = 'putaway' THEN i.quantity END), 0), "
      "COALESCE(SUM(CASE WHEN m.move_type = 'pick' THEN i.quantity END), 0), "
      "COALESCE(SUM(CASE WHEN m.move_type = 'relocate' THEN i.quantity END), 0) "
      "FROM wh_move_item i JOIN wh_move m ON m.id = i.move_id LEFT JOIN product pr ON pr.id = i.product_id" +
          where.sql() + " GROUP BY i.product_id ORDER BY COALESCE(SUM(i.quantity), 0) DESC",
      where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<StockTurnoverRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    list.push_back({r.get_int(0), r.get_text(1), r.get_text(2), r.get_double(3), r.get_double(4), r.get_double(5)});
  }
  return list;
}

Result<std::vector<TempComplianceRow>> tempCompliance(db::Database& db, const ReportReq& p) {
  SqlConditions where;
  if (p.warehouse_id > 0) where.add("t.warehouse_id = ?", p.warehouse_id);
  add_reading_window(where, p);
  auto rows = db.Query(
      "SELECT t.location_id, COALESCE(l.name, ''), COALESCE(l.temp_zone, ''), COUNT(*), "
      "COALESCE(SUM(t.is_abnormal), 0) FROM wh_temp_log t LEFT JOIN wh_location l ON l.id = t.location_id" +
          where.sql() + " GROUP BY t.location_id ORDER BY t.location_id",
      where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<TempComplianceRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    TempComplianceRow row{r.get_int(0), r.get_text(1), r.get_text(2), r.get_int(3), r.get_int(4), 0};
    // The guard keeps a zero total at rate 0. For example, 40 readings with 2 abnormal give 38 /
    // 40 × 100 = 95.
    if (row.total > 0) {
      row.comply_rate = static_cast<double>(row.total - row.abnormal) / static_cast<double>(row.total) * 100;
    }
    list.push_back(std::move(row));
  }
  return list;
}

Result<std::vector<LeaseRevenueRow>> leaseRevenue(db::Database& db, const ReportReq& p) {
  SqlConditions where;
  add_bill_warehouse(where, p.warehouse_id);
  add_window(where, "b.period_start", p);
  // Bills without a period start group under month '', which sorts before every real month; unpaid
  // is taken per month as amount minus paid.
  auto rows = db.Query(
      "SELECT substr(COALESCE(b.period_start, ''), 1, 7) AS month, COALESCE(SUM(b.amount), 0), "
      "COALESCE(SUM(b.paid_amount), 0) FROM wh_lease_bill b" +
          where.sql() + " GROUP BY month ORDER BY month",
      where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<LeaseRevenueRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    const double amount = r.get_double(1);
    const double paid = r.get_double(2);
    list.push_back({r.get_text(0), amount, paid, amount - paid});
  }
  return list;
}

}  // namespace orlu::industry::warehousing
