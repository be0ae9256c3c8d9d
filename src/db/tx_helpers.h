#pragma once
// Small helpers every feature's SQL shares: one write transaction per
// change, single statements whose result does not matter, existence tests,
// one integer, and a query read into records.
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace orlu::db {

// Every row of `sql` as the record `make(row)` makes of it, in the
// database's order; an empty table gives an empty list, a failed query the
// database's error.
template <class Make>
auto read_rows(Queryer& q, std::string_view sql, Make make)
    -> Result<std::vector<std::invoke_result_t<Make&, const Row&>>> {
  auto rows = q.Query(sql);
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::invoke_result_t<Make&, const Row&>> records;
  records.reserve(rows->size());
  for (const auto& row : *rows) records.push_back(make(row));
  return records;
}

// Runs `body` in one write transaction and commits it. The first error (of
// `body`, which may be a refusal with its fixed sentence, or of the commit)
// rolls everything back and is answered.
[[nodiscard]] Status in_transaction(Database& db, const std::function<Status(Tx&)>& body);

// Runs `body` on `q`: in one write transaction of its own when `q` is the
// book's handle (as in_transaction), in the caller's transaction when `q` is
// one. So a lookup and the writes it leads to are never split by another
// writer.
[[nodiscard]] Status in_own_transaction(Queryer& q, const std::function<Status(Queryer&)>& body);

// Runs one statement; only its failure matters.
[[nodiscard]] Status run(Queryer& q, std::string_view sql, const Params& params = {});

// Whether the query yields a row.
[[nodiscard]] Result<bool> has_row(Queryer& q, std::string_view sql, const Params& params);

// Fails with `refusal`, a failure of `kind`, when the query yields a row (or
// with the database's error when it cannot be read).
[[nodiscard]] Status refuse_if_row(Queryer& q, std::string_view sql, const Params& params, const char* refusal,
                                   ErrorKind kind = ErrorKind::refused);

// The first column of the first row as an integer, 0 when there is no row.
[[nodiscard]] Result<std::int64_t> query_int(Queryer& q, std::string_view sql, const Params& params = {});

}  // namespace orlu::db
