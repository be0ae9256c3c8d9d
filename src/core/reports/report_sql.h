#pragma once
// SQL pieces the reports share. Order lines are `i`, their order `o` and the
// stock row of the line's product in the order's warehouse `s`.
#include <optional>
#include <string_view>

#include "db/database.h"

namespace orlu::core::report_sql {

// The line's unit factor, 1 when it is 0 or NULL.
#define ORLU_REPORT_UNIT_FACTOR "(CASE WHEN i.unit_factor IS NULL OR i.unit_factor = 0 THEN 1 ELSE i.unit_factor END)"
// The line's quantity in base units.
#define ORLU_REPORT_BASE_QTY "(COALESCE(i.quantity, 0) * " ORLU_REPORT_UNIT_FACTOR ")"
// The line's amount less its base quantity at today's cost of its product in
// the order's warehouse (0 without a stock row).
#define ORLU_REPORT_LINE_PROFIT "(COALESCE(i.amount, 0) - " ORLU_REPORT_BASE_QTY " * COALESCE(s.cost_price, 0))"
// The stock row that gives a line its current cost.
#define ORLU_REPORT_STOCK_JOIN " LEFT JOIN stock s ON s.product_id = i.product_id AND s.warehouse_id = o.warehouse_id "

inline constexpr std::string_view kBaseQty = ORLU_REPORT_BASE_QTY;
inline constexpr std::string_view kLineProfit = ORLU_REPORT_LINE_PROFIT;
inline constexpr std::string_view kStockJoin = ORLU_REPORT_STOCK_JOIN;

// The first row of `sql`, or nothing when the query fails or yields none:
// for the figures of a summary that stay 0 when their query fails.
inline std::optional<db::Row> first_row(db::Database& db, std::string_view sql, const db::Params& params) {
  auto row = db.QueryRow(sql, params);
  if (!row || !*row) return std::nullopt;
  return **row;
}

}  // namespace orlu::core::report_sql
