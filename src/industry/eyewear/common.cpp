#include "industry/eyewear/common.h"

#include <utility>

#include "db/records.h"

namespace orlu::industry::eyewear {

ActionResult required(std::string_view keys) { return ActionResult::failure(std::string(keys) + " 必填"); }

ActionResult db_failure(const Error& error) { return ActionResult::failure(error); }

ActionResult answer(Json data) { return ActionResult::ok("", std::move(data)); }

ActionResult list_of(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto rows = q.Query(sql, params);
  if (!rows) return db_failure(rows.error());
  Json list = Json::array();
  for (const auto& row : *rows) list.push_back(db::row_json(row));
  return answer(std::move(list));
}

Json rows_or_empty(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto listed = list_of(q, sql, params);
  return listed.success ? std::move(listed.data) : Json::array();
}

ActionResult written(const Status& done, std::string confirmation) {
  if (!done) return db_failure(done.error());
  return ActionResult::ok(std::move(confirmation));
}

}  // namespace orlu::industry::eyewear
