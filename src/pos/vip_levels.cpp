/*
 * Keeps membership levels and the point rule in the book, and keeps members' levels in step with
 * their spending. The point rule is read from text values in vip_setting, and each value falls
 * back to its default when it is missing, unreadable or out of range. Both rule values are written
 * in one transaction. Saving or deleting a level runs in a transaction that ends with
 * vipReassignLevels. That step uses vip_auto_level to pick each unlocked member's level by
 * threshold, so member levels change in the same commit as the level table.
 */
#include "pos/vip_levels.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "db/database.h"
#include "db/tx_helpers.h"
#include "pos/vip_book.h"

namespace orlu::pos {

namespace {

constexpr int kDefaultPointsPerYuan = 100;
constexpr int kDefaultMaxDeductPct = 50;

// The whole text as an optionally signed decimal integer.
std::optional<int> read_int(std::string_view text) {
  // std::from_chars for int takes no leading '+', so it is dropped first. Text such as "12abc", an
  // empty text and a lone "+" all answer none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value that does not fit an int sets ec and answers none, so the caller keeps its default.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A query error, a missing row and unreadable text all answer none.
std::optional<int> stored_int(db::Queryer& db, std::string_view key) {
  auto row = db.QueryRow("SELECT value FROM vip_setting WHERE key = ?", {key});
  if (!row || !*row) return std::nullopt;
  return read_int((*row)->get_text(0));
}

}  // namespace

PsiVipPointRule psiVipGetPointRule(db::Queryer& db) {
  PsiVipPointRule rule;
  // A stored "0" or "-5" keeps 100, and "30" gives 30. For the share, "101" keeps 50, while "0" is
  // taken, so points may then pay nothing.
  if (auto points = stored_int(db, "points_per_yuan"); points && *points > 0) rule.points_per_yuan = *points;
  if (auto pct = stored_int(db, "max_deduct_pct"); pct && *pct >= 0 && *pct <= 100) rule.max_deduct_pct = *pct;
  return rule;
}

Result<PsiVipPointRule> vip_point_rule_get() {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  return psiVipGetPointRule(**db);
}

Status vip_point_rule_save(int points_per_yuan, int max_deduct_pct) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipLevelManage));
  // These ranges are the ones psiVipGetPointRule accepts, so a saved rule reads back exactly as
  // saved.
  if (points_per_yuan <= 0) return fail(ErrorKind::invalid_input, "抵现比例必须大于 0");
  if (max_deduct_pct < 0 || max_deduct_pct > 100) return fail(ErrorKind::invalid_input, "抵扣上限须在 0-100 之间");
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // Both values in one write: a locked or read-only book stores neither and says so.
  return db::in_transaction(**db, [&](db::Tx& tx) -> Status {
    for (auto [key, value] : {std::pair<std::string_view, int>{"points_per_yuan", points_per_yuan},
                              std::pair<std::string_view, int>{"max_deduct_pct", max_deduct_pct}}) {
      ORLU_RETURN_IF_ERROR(db::run(tx,
                                   "INSERT INTO vip_setting (key, value) VALUES (?, ?) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                   {key, std::to_string(value)}));
    }
    return {};
  });
}

Result<std::vector<PsiVipLevel>> vip_level_list() {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // The COALESCE fallbacks are the PsiVipLevel defaults, so a null column reads like an unset
  // field. The member count includes locked members.
  auto rows = (*db)->Query(
      "SELECT l.id, l.name, COALESCE(l.threshold, 0), COALESCE(l.discount, 100), "
      "COALESCE(l.point_rate, 1), COALESCE(l.color, ''), COALESCE(l.sort_order, 0), "
      "(SELECT COUNT(*) FROM vip_member m WHERE m.level_id = l.id) "
      "FROM vip_level l ORDER BY l.sort_order, l.id");
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiVipLevel> levels;
  levels.reserve(rows->size());
  for (const auto& row : *rows) {
    levels.push_back(PsiVipLevel{row.get_int(0), row.get_text(1), row.get_double(2), row.get_double(3),
                                 row.get_double(4), row.get_text(5), row.get_int(6), row.get_int(7)});
  }
  return levels;
}

Result<PsiVipLevel> vip_level_save(PsiVipLevel level) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipLevelManage));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // The name is trimmed before both the empty test and the uniqueness test, so " Gold" and "Gold"
  // collide.
  level.name = trim_space(level.name);
  if (level.name.empty()) return fail(ErrorKind::invalid_input, "等级名称不能为空");
  if (level.discount <= 0 || level.discount > 100) {
    return fail(ErrorKind::invalid_input, "折扣需在 1-100 之间（95=95折）");
  }
  // The name test, the write and the members' new levels land together.
  auto saved = db::in_transaction(**db, [&](db::Tx& tx) -> Status {
    // For a new level the id is 0, so every existing row takes part in the name test. An update
    // skips its own row, so it may keep its name.
    ORLU_RETURN_IF_ERROR(db::refuse_if_row(tx, "SELECT 1 FROM vip_level WHERE name = ? AND id <> ? LIMIT 1",
                                           {level.name, level.id}, "等级名称已存在", ErrorKind::conflict));
    if (level.id != 0) {
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "UPDATE vip_level SET name = ?, threshold = ?, discount = ?, point_rate = ?, "
          "color = ?, sort_order = ? WHERE id = ?",
          {level.name, level.threshold, level.discount, level.point_rate, level.color, level.sort_order, level.id}));
    } else {
      auto inserted = tx.Exec(
          "INSERT INTO vip_level (name, threshold, discount, point_rate, color, sort_order) VALUES (?, ?, ?, ?, ?, ?)",
          {level.name, level.threshold, level.discount, level.point_rate, level.color, level.sort_order});
      if (!inserted) return std::unexpected(inserted.error());
      // The new id is copied into `level` before the commit; if the transaction fails, the error
      // is answered instead.
      level.id = inserted->last_insert_id;
    }
    // vipReassignLevels reports no errors, so a member update that fails does not undo the level
    // save.
    vipReassignLevels(tx);
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return level;
}

Status vip_level_delete(std::int64_t id) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipLevelManage));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // The level goes only together with the release of its members, so that no
  // member stays locked to a level that no longer exists.
  return db::in_transaction(**db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM vip_level WHERE id = ?", {id}));
    // Members locked to the deleted level are released too; the reassignment that follows gives
    // them the level of their spending.
    ORLU_RETURN_IF_ERROR(db::run(tx,
                                 "UPDATE vip_member SET level_id = 0, level_locked = 0, "
                                 "updated_at = datetime('now','localtime') WHERE level_id = ?",
                                 {id}));
    vipReassignLevels(tx);
    return {};
  });
}

Result<std::int64_t> vip_auto_level(db::Queryer& db, double total_spent) {
  // With thresholds 0, 1000 and 5000, a spending of 3200 picks the 1000 level.
  return db::query_int(db, "SELECT id FROM vip_level WHERE threshold <= ? ORDER BY threshold DESC, sort_order LIMIT 1",
                       {total_spent});
}

// Any failure of the query reads as level 0.
std::int64_t vipAutoLevel(db::Queryer& db, double total_spent) { return vip_auto_level(db, total_spent).value_or(0); }

void vipReassignLevels(db::Queryer& db) {
  struct Member {
    std::int64_t id;
    double total_spent;
    std::int64_t level_id;
  };
  std::vector<Member> members;
  {
    auto rows = db.Query(
        "SELECT id, COALESCE(total_spent, 0), COALESCE(level_id, 0) FROM vip_member "
        "WHERE COALESCE(level_locked, 0) = 0");
    // If the query fails, nothing changes and the caller is not told.
    if (!rows) return;
    members.reserve(rows->size());
    for (const auto& row : *rows) members.push_back({row.get_int(0), row.get_double(1), row.get_int(2)});
  }
  for (const auto& member : members) {
    auto level = vip_auto_level(db, member.total_spent);
    // Skipping an unchanged level leaves that member's updated_at as it was.
    if (!level || *level == member.level_id) continue;
    (void)db.Exec("UPDATE vip_member SET level_id = ?, updated_at = datetime('now','localtime') WHERE id = ?",
                  {*level, member.id});
  }
}

}  // namespace orlu::pos
