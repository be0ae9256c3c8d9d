/*
 * Lists, saves and deletes vision function exam records, each a customer's measurements on one
 * date; nothing else in the module is read or written.
 */
#include "industry/eyewear/vision_exams.h"

#include <cstdint>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

constexpr int kListLimit = 200;

}  // namespace

Result<Rows> listVisionExams(db::Database& db, const VisionExamFilter& filter) {
  // ?1 is used twice: a customer id of 0 or below lists every customer's exams, newest exam date
  // first, at most 200 rows. Measurements come back as reals, 0 when unset.
  return rows_of(db, R"(SELECT id, customer_id, COALESCE(exam_date, '') AS exam_date,
    COALESCE(examiner, '') AS examiner, CAST(COALESCE(npc, 0) AS REAL) AS npc,
    CAST(COALESCE(amp_od, 0) AS REAL) AS amp_od, CAST(COALESCE(amp_os, 0) AS REAL) AS amp_os,
    CAST(COALESCE(facility_od, 0) AS REAL) AS facility_od, CAST(COALESCE(facility_os, 0) AS REAL) AS facility_os,
    CAST(COALESCE(facility_ou, 0) AS REAL) AS facility_ou, COALESCE(phoria_distance, '') AS phoria_distance,
    COALESCE(phoria_near, '') AS phoria_near, COALESCE(remark, '') AS remark,
    COALESCE(created_at, '') AS created_at
FROM vision_function_exam
WHERE (?1 <= 0 OR customer_id = ?1)
ORDER BY exam_date DESC, id DESC
LIMIT ?2)",
                 {filter.customer_id, kListLimit});
}

Result<Saved> saveVisionExam(db::Database& db, const VisionExam& exam) {
  auto e = exam;
  // Only 0 is refused as missing.
  if (e.customer_id == 0) return missing("customer_id");
  // A copy lets a missing date default to today's local date.
  if (e.exam_date.empty()) e.exam_date = local_date(now());
  // One value list serves both statements; for an update the id is appended last to bind the WHERE
  // id = ?.
  db::Params values = {e.customer_id, e.exam_date,       e.examiner,    e.npc,
                       e.amp_od,      e.amp_os,          e.facility_od, e.facility_os,
                       e.facility_ou, e.phoria_distance, e.phoria_near, e.remark};
  if (e.id != 0) {
    values.push_back(e.id);
    return rewritten(db::run(db, R"(UPDATE vision_function_exam SET customer_id = ?, exam_date = ?, examiner = ?,
    npc = ?, amp_od = ?, amp_os = ?, facility_od = ?, facility_os = ?, facility_ou = ?, phoria_distance = ?,
    phoria_near = ?, remark = ?
WHERE id = ?)",
                             values));
  }
  return added(db::run(db, R"(INSERT INTO vision_function_exam (customer_id, exam_date, examiner, npc, amp_od,
    amp_os, facility_od, facility_os, facility_ou, phoria_distance, phoria_near, remark)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                       values));
}

Status deleteVisionExam(db::Database& db, const RecordId& p) {
  // No id check here; an id that matches no row deletes nothing.
  return db::run(db, "DELETE FROM vision_function_exam WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::eyewear
