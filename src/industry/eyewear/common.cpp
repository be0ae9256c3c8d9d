/*
 * Small helpers shared by eyewear actions: a refusal for missing input, rows read as JSON objects,
 * and the results a save reports.
 */
#include "industry/eyewear/common.h"

#include <utility>

#include "db/records.h"

namespace orlu::industry::eyewear {

std::unexpected<Error> missing(std::string_view keys) {
  // The keys appear exactly as passed, followed by " 必填".
  return fail(ErrorKind::invalid_input, std::string(keys) + " 必填");
}

Result<Rows> rows_of(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto rows = q.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  Rows list;
  // Each row becomes one JSON object through db::row_json, in query order.
  for (const auto& row : *rows) list.list.push_back(db::row_json(row));
  return list;
}

Rows rows_or_empty(db::Queryer& q, std::string_view sql, const db::Params& params) {
  // value_or drops any query error, so a failure looks the same as an empty result.
  return rows_of(q, sql, params).value_or(Rows{});
}

Result<Saved> added(const Status& done, std::string number) {
  if (!done) return std::unexpected(done.error());
  return Saved{.added = true, .number = std::move(number)};
}

Result<Saved> rewritten(const Status& done) {
  if (!done) return std::unexpected(done.error());
  // A default Saved has added false and no number.
  return Saved{};
}

}  // namespace orlu::industry::eyewear
