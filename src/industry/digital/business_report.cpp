/*
 * Builds a DigitalReport for a date range by running one independent query per section and copying
 * each result into the report. The default ends of the period are filled in first and echoed back,
 * so the caller sees the range actually used. Each section is best-effort: a failed query leaves
 * that section at its default value instead of failing the report. That is why every result is
 * tested before use.
 */
#include "industry/digital/business_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "db/database.h"
#include "db/queryer.h"
#include "industry/action_params.h"

namespace orlu::industry::digital {

namespace {

// The one row of an aggregate over the period, or none when it fails.
std::optional<db::Row> period_row(db::Database& db, std::string_view sql, const ReportPeriod& period) {
  // The two values bind to ?1 (start) and ?2 (end), which the SQL of each caller refers to by
  // number.
  auto row = db.QueryRow(sql, {period.period_start, period.period_end});
  // A query error and an empty result both collapse to nullopt, so callers cannot tell them apart.
  if (!row || !*row) return std::nullopt;
  return std::move(**row);
}

// Meant for a single COUNT(*) query; any failure reads as 0.
std::int64_t period_count(db::Database& db, std::string_view sql, const ReportPeriod& period) {
  auto row = period_row(db, sql, period);
  return row ? row->get_int(0) : 0;
}

}  // namespace

Result<DigitalReport> get_digital_report(db::Database& db, const ReportPeriod& p) {
  ReportPeriod period = p;
  const std::string today = local_date(now());
  // This keeps the first eight characters of today and appends "01", which is the first of the
  // month for a year-month-day date written with dashes.
  if (period.period_start.empty()) period.period_start = today.substr(0, 8) + "01";
  if (period.period_end.empty()) period.period_end = today;

  DigitalReport report{.period_start = period.period_start, .period_end = period.period_end};

  // Only orders with status 2 are summed. Each SUM is wrapped in COALESCE so an empty period gives
  // 0 rather than null.
  if (auto row = period_row(db,
                            "SELECT COUNT(*), COALESCE(SUM(total_cost), 0), COALESCE(SUM(sale_price), 0), "
                            "COALESCE(SUM(profit), 0) FROM assembly_order "
                            "WHERE status = 2 AND assembly_date >= ?1 AND assembly_date <= ?2",
                            period)) {
    report.assembly = {row->get_int(0), row->get_double(1), row->get_double(2), row->get_double(3)};
  }

  // Every number of the register, whatever the period.
  if (auto rows = db.Query("SELECT COALESCE(status, ''), COUNT(*) FROM sn_tracking GROUP BY 1 ORDER BY 1")) {
    // Null states are grouped under the empty key; the map keeps the states sorted.
    for (const auto& r : *rows) report.sn_status[r.get_text(0)] = r.get_int(1);
  }

  // Every direction other than 'out', null included, falls into the second sum and is counted as
  // incoming.
  if (auto rows =
          db.Query("SELECT peer_name, COALESCE(SUM(CASE WHEN direction = 'out' THEN total_amount ELSE 0 END), 0), "
                   "COALESCE(SUM(CASE WHEN direction = 'out' THEN 0 ELSE total_amount END), 0), COUNT(*) "
                   "FROM peer_transfer WHERE status = 2 AND transfer_date >= ?1 AND transfer_date <= ?2 "
                   "GROUP BY peer_name ORDER BY peer_name",
                   {period.period_start, period.period_end})) {
    for (const auto& r : *rows) {
      PeerFigures peer{.peer_name = r.get_text(0),
                       .out_amount = r.get_double(1),
                       .in_amount = r.get_double(2),
                       .count = r.get_int(3)};
      // The balance is positive when more went out to the peer than came back; for example, out
      // 500 and in 200 give 300.
      peer.balance = peer.out_amount - peer.in_amount;
      report.peer_transfer.push_back(std::move(peer));
    }
  }

  // Repairs taken in during the period; "done" are those handed back.
  if (auto row = period_row(db,
                            "SELECT COUNT(*), COALESCE(SUM(CASE WHEN status = 'picked_up' THEN 1 ELSE 0 END), 0), "
                            "COALESCE(SUM(total_fee), 0) FROM repair_order "
                            "WHERE receive_date >= ?1 AND receive_date <= ?2",
                            period)) {
    // done counts only picked_up repairs, while fee sums every repair received in the period,
    // finished or not.
    report.repair = {row->get_int(0), row->get_int(1), row->get_double(2)};
  }

  report.aftersales.exchange =
      period_count(db, "SELECT COUNT(*) FROM exchange_order WHERE exchange_date >= ?1 AND exchange_date <= ?2", period);
  report.aftersales.trade_in =
      period_count(db, "SELECT COUNT(*) FROM trade_in_order WHERE order_date >= ?1 AND order_date <= ?2", period);

  return report;
}

}  // namespace orlu::industry::digital
