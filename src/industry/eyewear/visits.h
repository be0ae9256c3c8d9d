#pragma once
// Visit records of members (`vip_member.id` in `member_id`): each contact
// with its date, type, content, result, next planned visit and who recorded
// it. A member's latest visit is the one with the highest id.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// The visits, newest date first, with the member's name and phone; one
// member's (`member_id` > 0) or all; at most 200.
Result<Json> listMemberVisits(db::Database& db, const std::string& params);
// Adds a visit or rewrites the given one; the `operator` is taken as the
// parameters carry it.
Result<Saved> saveMemberVisit(db::Database& db, const std::string& params);
// Deletes a visit; a missing one counts as deleted.
Status deleteMemberVisit(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
