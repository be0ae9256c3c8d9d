/*
 * Reads and writes the commission participant table: per-member lookups of the enabled flag and
 * the name, a list in id order, and a save that replaces the whole set of participants in one
 * transaction.
 */
#include "industry/commission/staff.h"

#include <vector>

#include "db/tx_helpers.h"

namespace orlu::industry::commission {

bool staffEnabled(db::Queryer& q, std::int64_t member_id) {
  auto found = db::has_row(q, "SELECT 1 FROM commission_staff WHERE member_id = ? AND status = 1", {member_id});
  // A failed read counts as not enabled.
  return found && *found;
}

std::string staff_name(db::Queryer& q, std::int64_t member_id) {
  auto row = q.QueryRow("SELECT COALESCE(member_name, '') FROM commission_staff WHERE member_id = ?", {member_id});
  return row && *row ? (*row)->get_text(0) : std::string();
}

Result<std::vector<Staff>> list_staff(db::Database& db) {
  return db::read_rows(db,
                       "SELECT id, member_id, COALESCE(member_name, ''), COALESCE(status, 0), COALESCE(remark, '') "
                       "FROM commission_staff ORDER BY id",
                       [](const db::Row& r) {
                         return Staff{r.get_int(0), r.get_int(1), r.get_text(2), r.get_int(3), r.get_text(4)};
                       });
}

Status save_staff(db::Database& db, const SaveStaffParams& p) {
  // The list is the complete set of participants: whoever it leaves out stops
  // taking part, but keeps the row.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Every row is switched off first, so only the entries sent with a nonzero status end up at 1.
    ORLU_RETURN_IF_ERROR(db::run(tx, "UPDATE commission_staff SET status = 0"));
    for (const auto& entry : p.staff) {
      // A negative member id is skipped; 0 is written.
      if (entry.member_id < 0) continue;
      // Keyed on member_id, so a member listed twice keeps the last entry; any nonzero status is
      // stored as 1, so 5 becomes 1.
      ORLU_RETURN_IF_ERROR(db::run(tx,
                                   "INSERT INTO commission_staff (member_id, member_name, status, remark) "
                                   "VALUES (?, ?, ?, ?) ON CONFLICT(member_id) DO UPDATE SET "
                                   "member_name = excluded.member_name, status = excluded.status, "
                                   "remark = excluded.remark",
                                   {entry.member_id, entry.member_name, entry.status != 0 ? 1 : 0, entry.remark}));
    }
    return {};
  });
}

}  // namespace orlu::industry::commission
