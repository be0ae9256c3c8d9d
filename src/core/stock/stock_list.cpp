#include "core/stock/stock_list.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "base/text.h"

namespace orlu::core {

Result<std::vector<PsiStockItem>> list_stock(db::Database& db, const std::string& keyword) {
  std::string sql(stock_list_sql::kSelect);
  db::Params params;
  if (!keyword.empty()) {
    sql += fmt::format(" AND (p.name LIKE ?{0} OR p.code LIKE ?{0})", kLikeEscape);
    std::string pattern = like_pattern(keyword);
    params.emplace_back(pattern);
    params.emplace_back(std::move(pattern));
  }
  sql += " ORDER BY p.name";
  auto rows = db.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiStockItem> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    list.push_back(PsiStockItem{row.get_int(0), row.get_text(1), row.get_text(2), row.get_text(3), row.get_text(4),
                                row.get_int(5), row.get_text(6), row.get_double(7), row.get_double(8),
                                row.get_double(9)});
  }
  return list;
}

PsiResult PsiListStock(db::Database& db, const std::string& keyword) { return to_psi_result(list_stock(db, keyword)); }

}  // namespace orlu::core
