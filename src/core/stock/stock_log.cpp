/*
 * Builds two read-only stock views from the fixed SQL in stock_log.h. list_stock_log appends one
 * AND clause and one bound parameter for each filter it is given, caps the rows at kStockLogLimit
 * and labels each row with stock_log_label. list_low_stock maps each kLowStock row to a record in
 * the order the query returns them.
 */
#include "core/stock/stock_log.h"

#include <string>

#include "core/master_data/master_data.h"

namespace orlu::core {

// Only the four core kinds get a name; any other kind, the empty string included, comes back as
// its own text.
std::string stock_log_label(std::string_view biz_type) {
  if (biz_type == "purchase") return "采购入库";
  if (biz_type == "sales") return "销售出库";
  if (biz_type == "adjust") return "库存盘点";
  if (biz_type == "transfer") return "仓库调拨";
  return std::string(biz_type);
}

Result<std::vector<PsiStockLogItem>> list_stock_log(db::Database& db, std::int64_t product_id,
                                                    const std::string& biz_type, const std::string& start_date,
                                                    const std::string& end_date) {
  std::string sql(stock_log_sql::kLogSelect);
  db::Params params;
  // Clauses are appended in the same order their parameters are pushed, which keeps placeholders
  // and values aligned; kLogSelect ends in WHERE 1 = 1 so every filter can begin with AND.
  if (product_id > 0) {
    sql += " AND sl.product_id = ?";
    params.emplace_back(product_id);
  }
  if (!biz_type.empty()) {
    sql += " AND sl.biz_type = ?";
    params.emplace_back(biz_type);
  }
  if (!start_date.empty()) {
    sql += " AND date(sl.created_at) >= ?";
    params.emplace_back(start_date);
  }
  if (!end_date.empty()) {
    sql += " AND date(sl.created_at) <= ?";
    params.emplace_back(end_date);
  }
  // Newest first by journal id rather than by stamp; the limit is written into the text from the
  // constant, not bound.
  sql += " ORDER BY sl.id DESC LIMIT " + std::to_string(kStockLogLimit);
  auto rows = db.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiStockLogItem> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    // Fields follow kLogSelect's column order; the label slot stays empty until it is filled from
    // the row's biz_type just below.
    PsiStockLogItem item{row.get_int(0),     row.get_text(1),    "",
                         row.get_int(2),     row.get_text(3),    row.get_int(4),
                         row.get_text(5),    row.get_text(6),    row.get_text(7),
                         row.get_int(8),     row.get_text(9),    row.get_int(10),
                         row.get_double(11), row.get_double(12), row.get_double(13),
                         row.get_text(14)};
    item.biz_type_label = stock_log_label(item.biz_type);
    list.push_back(std::move(item));
  }
  return list;
}

Result<std::vector<PsiLowStockItem>> list_low_stock(db::Database& db) {
  return db::read_rows(db, stock_log_sql::kLowStock, [](const db::Row& row) {
    return PsiLowStockItem{row.get_int(0),    row.get_text(1),   row.get_text(2),  row.get_text(3),
                           row.get_double(4), row.get_double(5), row.get_double(6)};
  });
}

}  // namespace orlu::core
