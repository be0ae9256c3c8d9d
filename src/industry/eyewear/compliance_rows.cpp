#include "industry/eyewear/compliance_rows.h"

#include <utility>

#include "base/clock.h"
#include "base/json.h"

namespace orlu::industry::eyewear::compliance {

std::string select_columns(std::span<const Column> columns, std::string_view rest) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i].name;
  }
  sql += " FROM ";
  sql += rest;
  return sql;
}

Result<Json> typed_list(db::Queryer& q, std::span<const Column> columns, std::string_view sql,
                        const db::Params& params) {
  auto rows = q.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  Json list = Json::array();
  for (const auto& row : *rows) {
    Json item = Json::object();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      switch (columns[i].kind) {
        case ColumnKind::kInteger:
          item[columns[i].name] = row.get_int(i);
          break;
        case ColumnKind::kReal:
          item[columns[i].name] = row.get_double(i);
          break;
        case ColumnKind::kText:
          item[columns[i].name] = row.get_text(i);
          break;
      }
    }
    list.push_back(std::move(item));
  }
  return list;
}

std::string today() { return local_date(now()); }

}  // namespace orlu::industry::eyewear::compliance
