/*
 * Builds the SELECT text that the compliance lists share, and gives them today's local date.
 */
#include "industry/eyewear/compliance_rows.h"

#include "base/clock.h"

namespace orlu::industry::eyewear::compliance {

// Joins the names with ", " between them, so {"id", "cert_no"} with "t LIMIT ?" gives "SELECT id,
// cert_no FROM t LIMIT ?".
std::string select_columns(std::span<const char* const> columns, std::string_view rest) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i];
  }
  sql += " FROM ";
  sql += rest;
  return sql;
}

std::string today() { return local_date(now()); }

}  // namespace orlu::industry::eyewear::compliance
