#pragma once
// Binocular vision function exams of members (`vip_member.id` in
// `customer_id`), kept for the myopia follow-up of children.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// The exams, newest first; one member's (`customer_id` > 0) or all; at most 200.
Result<Json> listVisionExams(db::Database& db, const std::string& params);
// Adds an exam or rewrites the given one.
Result<Saved> saveVisionExam(db::Database& db, const std::string& params);
// Deletes an exam; a missing one counts as deleted.
Status deleteVisionExam(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
