#pragma once
// How the compliance lists read their rows: each list names its columns
// once, for its query, and reads each row into its record by those names.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::industry::eyewear::compliance {

// The most rows a compliance list answers; readings have a limit of their own.
inline constexpr int kComplianceListLimit = 200;

// "SELECT <the columns> FROM <rest>"; `rest` is the caller's fixed text.
std::string select_columns(std::span<const char* const> columns, std::string_view rest);

// Every row of `sql` read into a record by `read`, in order; a failed query
// fails with the database's error.
template <class T>
[[nodiscard]] Result<std::vector<T>> records_of(db::Queryer& q, std::string_view sql, const db::Params& params,
                                                T (*read)(const db::Row&)) {
  auto rows = q.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<T> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) list.push_back(read(row));
  return list;
}

// Today's local date, "YYYY-MM-DD", from the process clock.
std::string today();

}  // namespace orlu::industry::eyewear::compliance
