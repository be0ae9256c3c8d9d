#pragma once
// Binocular vision function exams of members (`vip_member.id` in
// `customer_id`), kept for the myopia follow-up of children.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct VisionExam {
  std::int64_t id = 0;
  std::int64_t customer_id = 0;
  std::string exam_date;
  std::string examiner;
  double npc = 0;
  double amp_od = 0;
  double amp_os = 0;
  double facility_od = 0;
  double facility_os = 0;
  double facility_ou = 0;
  std::string phoria_distance;
  std::string phoria_near;
  std::string remark;
};
ORLU_ACTION_PARAMS(VisionExam, id, customer_id, exam_date, examiner, npc, amp_od, amp_os, facility_od, facility_os,
                   facility_ou, phoria_distance, phoria_near, remark)

struct VisionExamFilter {
  std::int64_t customer_id = 0;
};
ORLU_ACTION_PARAMS(VisionExamFilter, customer_id)

// The exams, newest first; one member's (`customer_id` > 0) or all; at most 200.
Result<Rows> listVisionExams(db::Database& db, const VisionExamFilter& params);
// Adds an exam or rewrites the given one.
Result<Saved> saveVisionExam(db::Database& db, const VisionExam& params);
// Deletes an exam; a missing one counts as deleted.
Status deleteVisionExam(db::Database& db, const RecordId& params);

}  // namespace orlu::industry::eyewear
