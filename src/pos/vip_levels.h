#pragma once
// Membership levels, the automatic choice of a member's level from the
// member's total spending, and the point rule (how many points pay one yuan
// and how much of an order points may pay).
//
// The bound operations reach the book through psiVipDB; the ones that change
// levels or the point rule need "vip.level.manage".
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::pos {

struct PsiVipLevel {
  std::int64_t id = 0;
  std::string name;
  double threshold = 0;   // total spending from which the level applies
  double discount = 100;  // percentage of the price the member pays
  double point_rate = 1;  // points per yuan paid
  std::string color;
  std::int64_t sort_order = 0;
  std::int64_t members = 0;  // members at this level; filled by the list, ignored by the save
};
ORLU_JSON_FIELDS(PsiVipLevel, id, name, threshold, discount, point_rate, color, sort_order, members)

struct PsiVipPointRule {
  int points_per_yuan = 100;  // points that pay one yuan
  int max_deduct_pct = 50;    // the largest share of an order, in per cent, that points may pay
};
ORLU_JSON_FIELDS(PsiVipPointRule, points_per_yuan, max_deduct_pct)

// The stored point rule: `points_per_yuan` 100 unless stored as an integer
// above 0, `max_deduct_pct` 50 unless stored as an integer from 0 to 100.
PsiVipPointRule psiVipGetPointRule(db::Queryer& db);

// The stored point rule of the open book.
[[nodiscard]] Result<PsiVipPointRule> vip_point_rule_get();
// Stores both values of the point rule; a failed write answers the
// database's error and stores neither.
[[nodiscard]] Status vip_point_rule_save(int points_per_yuan, int max_deduct_pct);

// Every level by sort order, then id, with its members counted.
[[nodiscard]] Result<std::vector<PsiVipLevel>> vip_level_list();
// Inserts (id 0) or updates a level, then moves every unlocked member to the
// level of its spending; answers the level as saved, with its id.
[[nodiscard]] Result<PsiVipLevel> vip_level_save(PsiVipLevel level);
// Deletes a level; its members, locked or not, become unlocked members at
// the level of their spending.
[[nodiscard]] Status vip_level_delete(std::int64_t id);

// The level for a total spending: the highest threshold not above it, the
// lower sort order between equal thresholds; 0 when none.
[[nodiscard]] Result<std::int64_t> vip_auto_level(db::Queryer& db, double total_spent);
// vip_auto_level with a failure read as no level.
std::int64_t vipAutoLevel(db::Queryer& db, double total_spent);

// Moves every unlocked member whose level differs from the level of its
// spending; members already right are not touched. A member whose level
// cannot be computed keeps its level. Errors are not reported.
void vipReassignLevels(db::Queryer& db);

}  // namespace orlu::pos
