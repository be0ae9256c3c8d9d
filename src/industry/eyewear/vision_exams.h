#pragma once
// Binocular vision function exams of members (`vip_member.id` in
// `customer_id`), kept for the myopia follow-up of children.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// The exams, newest first; one member's (`customer_id` > 0) or all; at most 200.
ActionResult listVisionExams(db::Database& db, const std::string& params);
// "视功能检查已保存" for a new exam, "视功能检查已更新" for an existing one.
ActionResult saveVisionExam(db::Database& db, const std::string& params);
// Deletes an exam; a missing one counts as deleted.
ActionResult deleteVisionExam(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
