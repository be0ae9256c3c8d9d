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
  // Read row by row into the records: the stock of every product of a large
  // book is held once.
  std::vector<PsiStockItem> list;
  auto read = db.query_each(sql, params, [&](const db::Row& row) -> Status {
    list.push_back(PsiStockItem{row.get_int(0), row.get_text(1), row.get_text(2), row.get_text(3), row.get_text(4),
                                row.get_int(5), row.get_text(6), row.get_double(7), row.get_double(8),
                                row.get_double(9)});
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return list;
}

}  // namespace orlu::core
