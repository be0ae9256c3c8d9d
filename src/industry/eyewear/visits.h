#pragma once
// Visit records of members (`vip_member.id` in `member_id`): each contact
// with its date, type, content, result, next planned visit and who recorded
// it. A member's latest visit is the one with the highest id.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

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

struct VisitFilter {
  std::int64_t member_id = 0;
};
ORLU_ACTION_PARAMS(VisitFilter, member_id)

// The visits, newest date first, with the member's name and phone; one
// member's (`member_id` > 0) or all; at most 200.
Result<Rows> listMemberVisits(db::Database& db, const VisitFilter& params);
// Adds a visit or rewrites the given one; the `operator` is taken as the
// parameters carry it.
Result<Saved> saveMemberVisit(db::Database& db, const Visit& params);
// Deletes a visit; a missing one counts as deleted.
Status deleteMemberVisit(db::Database& db, const RecordId& params);

}  // namespace orlu::industry::eyewear
