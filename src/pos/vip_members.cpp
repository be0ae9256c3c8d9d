#include "pos/vip_members.h"

namespace orlu::pos {

void vipRecalcMember(db::Queryer& db, std::int64_t member_id) {
  if (member_id < 1) return;
  auto total = db.QueryRow(
      "SELECT COALESCE(SUM(paid_amount), 0) FROM sales_order "
      "WHERE member_id = ? AND COALESCE(audit_status, 0) = 1 AND status = 1",
      {member_id});
  if (!total || !*total) return;
  const double spent = (*total)->get_double(0);
  if (!db.Exec("UPDATE vip_member SET total_spent = ?, updated_at = datetime('now','localtime') WHERE id = ?",
               {spent, member_id})) {
    return;
  }
  auto member =
      db.QueryRow("SELECT COALESCE(level_locked, 0), COALESCE(level_id, 0) FROM vip_member WHERE id = ?", {member_id});
  if (!member || !*member || (*member)->get_int(0) != 0) return;
  auto level =
      db.QueryRow("SELECT id FROM vip_level WHERE threshold <= ? ORDER BY threshold DESC, sort_order LIMIT 1", {spent});
  if (!level) return;
  const std::int64_t level_id = *level ? (*level)->get_int(0) : 0;
  if (level_id != (*member)->get_int(1)) {
    (void)db.Exec("UPDATE vip_member SET level_id = ? WHERE id = ?", {level_id, member_id});
  }
}

void psiVipRecalcOrderMember(db::Queryer& db, std::int64_t sales_order_id) {
  auto row = db.QueryRow("SELECT COALESCE(member_id, 0) FROM sales_order WHERE id = ?", {sales_order_id});
  vipRecalcMember(db, row && *row ? (*row)->get_int(0) : 0);
}

}  // namespace orlu::pos
