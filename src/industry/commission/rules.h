#pragma once
// Commission rules (schemes): their record, the tiers of a tiered rate and
// the actions that list, save and delete them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/commission/actions.h"

namespace orlu::industry::commission {

struct Rule {
  std::int64_t id = 0;
  std::string name;
  std::string base_type;   // "amount", "profit" or "paid"
  std::string calc_type;   // "percent" or "fixed_per_qty"
  std::string scope_type;  // "all", "category" or "product"
  std::int64_t scope_id = 0;
  std::string staff_scope;  // "member" for one member, anything else for all staff
  std::int64_t staff_member_id = 0;
  double rate = 0;
  std::string tiers;  // empty, or a JSON array of Tier
  std::int64_t priority = 0;
  std::int64_t status = 0;
  std::string effective_from;
  std::string effective_to;
  std::string remark;
  std::string created_at;
};
ORLU_JSON_FIELDS(Rule, id, name, base_type, calc_type, scope_type, scope_id, staff_scope, staff_member_id, rate, tiers,
                 priority, status, effective_from, effective_to, remark, created_at)
ORLU_ACTION_PARAMS(Rule, id, name, base_type, calc_type, scope_type, scope_id, staff_scope, staff_member_id, rate,
                   tiers, priority, status, effective_from, effective_to, remark, created_at)

// One step of a tiered rate: from a cumulative base of `threshold` on, the
// rate is `rate` percent.
struct Tier {
  double threshold = 0;
  double rate = 0;
};
ORLU_JSON_FIELDS(Tier, threshold, rate)
ORLU_ACTION_PARAMS(Tier, threshold, rate)

// The tiers of a rule sorted by threshold ascending, or the decoding error.
Result<std::vector<Tier>> parseTiers(std::string_view text);

// The rate a tiered percent rule gives at a cumulative base: `rate`, replaced
// by the rate of every tier (in ascending order) whose threshold the base
// reaches.
double tier_rate_at(double rate, const std::vector<Tier>& tiers, double cumulative_base);

// The columns of a Rule in its field order, for "SELECT ... FROM commission_rule".
inline constexpr std::string_view kRuleColumns =
    "id, name, base_type, calc_type, scope_type, COALESCE(scope_id, 0), staff_scope, COALESCE(staff_member_id, 0), "
    "COALESCE(rate, 0), COALESCE(tiers, ''), COALESCE(priority, 0), COALESCE(status, 0), "
    "COALESCE(effective_from, ''), COALESCE(effective_to, ''), COALESCE(remark, ''), COALESCE(created_at, '')";
Rule rule_of(const db::Row& row);

// Every rule, the highest priority first, then the newest.
Result<std::vector<Rule>> list_rules(db::Database& db);
// Adds the rule (id 0) or replaces the one with its id; answers it with its id.
Result<Rule> save_rule(db::Database& db, Rule rule);
Status delete_rule(db::Database& db, const IdParams& p);

}  // namespace orlu::industry::commission
