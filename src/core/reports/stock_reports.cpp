/*
 * Runs the fixed reads of stock_report_sql against the open book and copies each result row,
 * column by column in order, into its report struct. A failing query is returned as the error, and
 * nothing is written. Only the turnover report works anything out itself: it takes the end
 * quantity, end cost and net movement from the query and derives the opening quantity, the average
 * stock cost and the turnover here.
 */
#include "core/reports/stock_reports.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace orlu::core {

Result<std::vector<PsiNegProfitOrder>> report_neg_profit_orders(db::Database& db, const std::string& date_from,
                                                                const std::string& date_to) {
  auto rows = db.Query(stock_report_sql::kNegProfitOrders, {date_from, date_to});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiNegProfitOrder> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    list.push_back({r.get_int(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_double(4), r.get_double(5)});
  }
  return list;
}

Result<std::vector<PsiUnsoldProduct>> report_unsold_products(db::Database& db, std::int64_t days) {
  // A days value of 0 or below falls back to the default. The modifier is then built as, for
  // example, "-30 days" for 30, which the query hands to date('now', 'localtime', ?1).
  if (days < 1) days = kDefaultUnsoldDays;
  auto rows = db.Query(stock_report_sql::kUnsoldProducts, {fmt::format("-{} days", days)});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiUnsoldProduct> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    list.push_back(
        {r.get_int(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_double(4), r.get_double(5), r.get_text(6)});
  }
  return list;
}

Result<std::vector<PsiTurnoverRow>> report_stock_turnover(db::Database& db, const std::string& date_from,
                                                          const std::string& date_to, const std::string& group_by) {
  auto rows =
      db.Query(group_by == "category" ? stock_report_sql::kTurnoverByCategory : stock_report_sql::kTurnoverByProduct,
               {date_from, date_to});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiTurnoverRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    PsiTurnoverRow row{r.get_text(0), r.get_text(1), r.get_double(2), r.get_double(3)};
    row.end_qty = r.get_double(4);
    const double end_cost = r.get_double(5);
    // The net journal movement is summed from date_from onward. Taking it off the end quantity
    // gives the opening quantity: an end quantity of 40 with a net movement of +10 gives 30.
    row.begin_qty = row.end_qty - r.get_double(6);
    // With no end quantity there is no unit cost, so the cost falls to 0 rather than dividing by
    // zero.
    const double unit_cost = row.end_qty != 0 ? end_cost / row.end_qty : 0;
    // Values the mean of the opening and end quantities at the unit cost. For example, a unit cost
    // of 5 with quantities of 30 and 40 gives 5 × 70 × 0.5 = 175.
    row.avg_stock_cost = unit_cost * (row.begin_qty + row.end_qty) * 0.5;
    // Turnover stays 0 unless the average stock cost is positive. For example, an outbound cost of
    // 350 over 175 gives 2.
    if (row.avg_stock_cost > 0) row.turnover = row.outbound_cost / row.avg_stock_cost;
    list.push_back(std::move(row));
  }
  return list;
}

Result<std::vector<PsiStockCostRow>> report_stock_cost(db::Database& db, const std::string& group_by) {
  // Any grouping other than "category" is read per warehouse.
  auto rows = db.Query(group_by == "category" ? stock_report_sql::kStockCostByCategory
                                              : stock_report_sql::kStockCostByWarehouse);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiStockCostRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) list.push_back({r.get_text(0), r.get_text(1), r.get_double(2), r.get_double(3)});
  return list;
}

}  // namespace orlu::core
