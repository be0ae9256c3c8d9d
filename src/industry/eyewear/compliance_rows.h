#pragma once
// How the compliance lists read their rows: each list names its
// columns with their kinds, so that ids and flags come back as integers,
// readings as numbers and everything else as text, whatever a row holds.
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::industry::eyewear::compliance {

enum class ColumnKind { kInteger, kReal, kText };

struct Column {
  const char* name;
  ColumnKind kind;
};

// The most rows a compliance list answers; readings have a limit of their own.
inline constexpr int kComplianceListLimit = 200;

// "SELECT <the columns> FROM <rest>"; `rest` is the caller's fixed text.
std::string select_columns(std::span<const Column> columns, std::string_view rest);

// The rows of `sql` (which selects `columns` in that order) as objects keyed
// by column name with each value of its column's kind; a failed query
// fails with the database's error.
[[nodiscard]] Result<Json> typed_list(db::Queryer& q, std::span<const Column> columns, std::string_view sql,
                                      const db::Params& params);

// Today's local date, "YYYY-MM-DD", from the process clock.
std::string today();

}  // namespace orlu::industry::eyewear::compliance
