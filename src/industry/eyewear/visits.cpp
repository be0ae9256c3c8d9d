#include "industry/eyewear/visits.h"

#include <cstdint>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

constexpr int kListLimit = 200;

struct Visit {
  std::int64_t id = 0;
  std::int64_t member_id = 0;
  std::string visit_date;
  std::string visit_type;
  std::string content;
  std::string result;
  std::string next_visit_date;
  std::string operator_name;
};

// `operator` is a keyword of the language; the record reads it by hand.
[[maybe_unused]] inline void read_action_params(const Json& json, Visit& v, ParamReader& reader) {
  reader.field(json, "id", v.id);
  reader.field(json, "member_id", v.member_id);
  reader.field(json, "visit_date", v.visit_date);
  reader.field(json, "visit_type", v.visit_type);
  reader.field(json, "content", v.content);
  reader.field(json, "result", v.result);
  reader.field(json, "next_visit_date", v.next_visit_date);
  reader.field(json, "operator", v.operator_name);
}

struct ListFilter {
  std::int64_t member_id = 0;
};
ORLU_ACTION_PARAMS(ListFilter, member_id)

struct RecordId {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(RecordId, id)

}  // namespace

Result<Json> listMemberVisits(db::Database& db, const std::string& params) {
  auto filter = read_params<ListFilter>(params);
  return rows_of(db, R"(SELECT v.id, v.member_id, COALESCE(v.visit_date, '') AS visit_date,
    COALESCE(v.visit_type, '') AS visit_type, COALESCE(v.content, '') AS content,
    COALESCE(v.result, '') AS result, COALESCE(v.next_visit_date, '') AS next_visit_date,
    COALESCE(v.operator, '') AS operator, COALESCE(v.created_at, '') AS created_at,
    COALESCE(m.name, '') AS member_name, COALESCE(m.phone, '') AS member_phone
FROM member_visit v
LEFT JOIN vip_member m ON m.id = v.member_id
WHERE (?1 <= 0 OR v.member_id = ?1)
ORDER BY v.visit_date DESC, v.id DESC
LIMIT ?2)",
                 {filter.member_id, kListLimit});
}

Result<Saved> saveMemberVisit(db::Database& db, const std::string& params) {
  auto v = read_params<Visit>(params);
  if (v.member_id == 0) return missing("member_id");
  if (v.visit_date.empty()) v.visit_date = local_date(now());
  if (v.visit_type.empty()) v.visit_type = "visit";
  db::Params values = {v.member_id, v.visit_date,      v.visit_type,   v.content,
                       v.result,    v.next_visit_date, v.operator_name};
  if (v.id != 0) {
    values.push_back(v.id);
    return rewritten(db::run(db,
                             "UPDATE member_visit SET member_id = ?, visit_date = ?, visit_type = ?, content = ?, "
                             "result = ?, next_visit_date = ?, operator = ? WHERE id = ?",
                             values));
  }
  return added(db::run(db,
                       "INSERT INTO member_visit (member_id, visit_date, visit_type, content, result, "
                       "next_visit_date, operator) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       values));
}

Status deleteMemberVisit(db::Database& db, const std::string& params) {
  auto p = read_params<RecordId>(params);
  return db::run(db, "DELETE FROM member_visit WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::eyewear
