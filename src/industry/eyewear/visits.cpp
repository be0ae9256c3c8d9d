/*
 * Reads, saves and deletes rows of member_visit. The list joins each visit to its vip_member row
 * for the member's name and phone. Saving copies the request, fills a blank date with today's
 * local date and a blank type with "visit", then updates the row when an id is given and inserts
 * one when the id is 0.
 */
#include "industry/eyewear/visits.h"

#include <cstdint>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

constexpr int kListLimit = 200;

}  // namespace

// A member_id of 0 or below makes ?1 <= 0 true, so every member's visits are listed. The LEFT JOIN
// keeps visits whose member row is gone, with an empty name and phone. Visits on the same date
// come newest id first.
Result<Rows> listMemberVisits(db::Database& db, const VisitFilter& filter) {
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

Result<Saved> saveMemberVisit(db::Database& db, const Visit& visit) {
  auto v = visit;
  // Only 0 is refused here; a negative member_id passes this check.
  if (v.member_id == 0) return missing("member_id");
  if (v.visit_date.empty()) v.visit_date = local_date(now());
  if (v.visit_type.empty()) v.visit_type = "visit";
  db::Params values = {v.member_id, v.visit_date,      v.visit_type,   v.content,
                       v.result,    v.next_visit_date, v.operator_name};
  // The id goes last because the UPDATE's WHERE placeholder follows the seven column values; the
  // INSERT binds those seven alone.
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

Status deleteMemberVisit(db::Database& db, const RecordId& p) {
  return db::run(db, "DELETE FROM member_visit WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::eyewear
