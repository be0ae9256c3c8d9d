#pragma once
// The members of the cloud account who take part in commission in this book.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"

namespace orlu::industry::commission {

struct Staff {
  std::int64_t id = 0;
  std::int64_t member_id = 0;
  std::string member_name;
  std::int64_t status = 0;  // 1 takes part, 0 does not
  std::string remark;
};
ORLU_JSON_FIELDS(Staff, id, member_id, member_name, status, remark)
ORLU_ACTION_PARAMS(Staff, id, member_id, member_name, status, remark)

// Whether the member has a participant row of status 1; false when it cannot be read.
bool staffEnabled(db::Queryer& q, std::int64_t member_id);

// The member's name in the participant list ("" when there is no row).
std::string staff_name(db::Queryer& q, std::int64_t member_id);

Result<std::vector<Staff>> list_staff(db::Database& db);
// Replaces the set of participants by the list `staff`.
struct SaveStaffParams {
  std::vector<Staff> staff;
};
ORLU_ACTION_PARAMS(SaveStaffParams, staff)

Status save_staff(db::Database& db, const SaveStaffParams& p);

}  // namespace orlu::industry::commission
