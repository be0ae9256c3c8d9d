/*
 * Manages commission rules. It parses and orders a rule's tiers, picks the rate that a cumulative
 * base reaches, maps rows of kRuleColumns onto Rule, lists the rules, validates and saves them,
 * and deletes them by id. save_rule runs the checks of rule_refusal first. It then updates the row
 * when the rule has an id, or inserts a new row and returns the rule with its new id. When saving,
 * a non-empty tier text is only checked for readability. parseTiers and tier_rate_at are the pair
 * that evaluate the tiers.
 */
#include "industry/commission/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/commission/actions.h"

namespace orlu::industry::commission {

// Reading errors are passed on unchanged, with no prefix. The sort by threshold is stable, so
// tiers with equal thresholds keep their written order, which tier_rate_at depends on.
Result<std::vector<Tier>> parseTiers(std::string_view text) {
  auto tiers = read_params<std::vector<Tier>>(text, "");
  if (!tiers) return tiers;
  std::stable_sort(tiers->begin(), tiers->end(),
                   [](const Tier& a, const Tier& b) { return a.threshold < b.threshold; });
  return tiers;
}

// Expects tiers sorted by threshold and keeps the rate of the last tier whose threshold the base
// has reached, else the passed rate. With tiers 0→2, 10000→3, 50000→5 and a base of 20000, the
// result is 3. Among equal thresholds, the later tier wins.
double tier_rate_at(double rate, const std::vector<Tier>& tiers, double cumulative_base) {
  for (const auto& tier : tiers) {
    if (tier.threshold <= cumulative_base) rate = tier.rate;
  }
  return rate;
}

// The fields are read by position, so the order of kRuleColumns must follow the fields of Rule.
Rule rule_of(const db::Row& r) {
  return {r.get_int(0),   r.get_text(1),  r.get_text(2),   r.get_text(3), r.get_text(4), r.get_int(5),
          r.get_text(6),  r.get_int(7),   r.get_double(8), r.get_text(9), r.get_int(10), r.get_int(11),
          r.get_text(12), r.get_text(13), r.get_text(14),  r.get_text(15)};
}

// Rules are listed highest priority first, and among equal priorities the newest id comes first.
Result<std::vector<Rule>> list_rules(db::Database& db) {
  return db::read_rows(db, fmt::format("SELECT {} FROM commission_rule ORDER BY priority DESC, id DESC", kRuleColumns),
                       rule_of);
}

namespace {

// The first failed check of a rule to save, or none.
std::optional<std::string> rule_refusal(const Rule& rule) {
  // The checks run in this order and only the first failure is reported. A scope of "all" ignores
  // scope_id, and any staff_scope other than "member" ignores staff_member_id.
  if (trim_space(rule.name).empty()) return "方案名称不能为空";
  if (rule.base_type != "amount" && rule.base_type != "profit" && rule.base_type != "paid") return "提成基数无效";
  if (rule.calc_type != "percent" && rule.calc_type != "fixed_per_qty") return "提成方式无效";
  if (rule.scope_type != "all" && rule.scope_type != "category" && rule.scope_type != "product") return "适用范围无效";
  if (rule.scope_type != "all" && rule.scope_id <= 0) return "请选择适用的分类/商品";
  if (rule.staff_scope == "member" && rule.staff_member_id <= 0) return "请选择适用的员工";
  // An empty tier text means the flat rate alone. A non-empty text must read as a tier list, and
  // otherwise the reader's message, with its prefix, becomes the refusal.
  if (!rule.tiers.empty()) {
    if (auto tiers = read_params<std::vector<Tier>>(rule.tiers, "阶梯配置无效: "); !tiers) {
      return tiers.error().message;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<Rule> save_rule(db::Database& db, Rule rule) {
  if (auto refusal = rule_refusal(rule)) return fail(ErrorKind::invalid_input, *refusal);

  const db::Params values = {rule.name,        rule.base_type,       rule.calc_type,    rule.scope_type, rule.scope_id,
                             rule.staff_scope, rule.staff_member_id, rule.rate,         rule.tiers,      rule.priority,
                             rule.status,      rule.effective_from,  rule.effective_to, rule.remark};
  // The update binds the same fourteen values as the insert and adds the id last, for the WHERE
  // clause.
  if (rule.id != 0) {
    db::Params args = values;
    args.emplace_back(rule.id);
    auto updated = db.Exec(
        "UPDATE commission_rule SET name = ?, base_type = ?, calc_type = ?, scope_type = ?, scope_id = ?, "
        "staff_scope = ?, staff_member_id = ?, rate = ?, tiers = ?, priority = ?, status = ?, effective_from = ?, "
        "effective_to = ?, remark = ? WHERE id = ?",
        args);
    if (!updated) return std::unexpected(updated.error());
  } else {
    auto inserted = db.Exec(
        "INSERT INTO commission_rule (name, base_type, calc_type, scope_type, scope_id, staff_scope, "
        "staff_member_id, rate, tiers, priority, status, effective_from, effective_to, remark) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        values);
    if (!inserted) return std::unexpected(inserted.error());
    // The new id is taken from the insert's result, so the caller receives the rule as it was
    // stored.
    rule.id = inserted->last_insert_id;
  }
  return rule;
}

Status delete_rule(db::Database& db, const IdParams& p) {
  // Records that name the deleted rule remain. The record list then shows their rule name as ''
  // through its LEFT JOIN.
  if (p.id == 0) return fail(ErrorKind::invalid_input, "缺少 ID");
  return db::run(db, "DELETE FROM commission_rule WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::commission
