/*
 * Checks whether a set of parts fits together, using rules and allowed value pairs stored in the
 * database. Each item's attribute JSON is parsed once up front into a map from key to text. Then,
 * for every active rule, each item of the rule's source type is paired with each item of its
 * target type. Each pair whose two values under the rule's field are both present is looked up in
 * compat_value. A pair with no matching row raises an error-level warning.
 */
#include "industry/digital/compatibility.h"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "db/queryer.h"
#include "industry/action_params.h"

namespace orlu::industry::digital {

namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// The attributes of an item that have text values; a text that is not a
// JSON object gives none.
Attributes attributes_of(const std::string& extra_attrs) {
  Attributes out;
  if (extra_attrs.empty()) return out;
  // With exceptions off, bad text parses to a discarded value, which is not an object, so
  // malformed attributes read as none instead of throwing.
  Json parsed = Json::parse(extra_attrs, nullptr, false);
  if (!parsed.is_object()) return out;
  for (const auto& [key, value] : parsed.items()) {
    // Numbers and booleans are dropped, so a field stored as a number never takes part in any
    // rule.
    if (value.is_string()) out.emplace(key, value.get<std::string>());
  }
  return out;
}

// The item's value under `field`, empty when it has none.
std::string value_of(const Attributes& attrs, const std::string& field) {
  auto it = attrs.find(field);
  return it == attrs.end() ? std::string() : it->second;
}

}  // namespace

Result<std::vector<CompatRule>> list_compat_rules(db::Database& db) {
  auto rows = db.Query(
      "SELECT id, rule_name, source_type, target_type, match_field, COALESCE(description, ''), is_active "
      "FROM compat_rule ORDER BY id ASC");
  if (!rows) return std::unexpected(rows.error());
  std::vector<CompatRule> list;
  for (const auto& r : *rows) {
    list.push_back(CompatRule{
        .id = r.get_int(0),
        .rule_name = r.get_text(1),
        .source_type = r.get_text(2),
        .target_type = r.get_text(3),
        .match_field = r.get_text(4),
        .description = r.get_text(5),
        .is_active = r.get_int(6),
    });
  }
  return list;
}

Result<CompatCheck> check_compatibility(db::Database& db, const CompatParams& p) {
  // A book whose rules cannot be read answers the database's error rather
  // than calling every machine compatible.
  auto rules =
      db.Query("SELECT id, source_type, target_type, match_field FROM compat_rule WHERE is_active = 1 ORDER BY id");
  if (!rules) return std::unexpected(rules.error());

  std::vector<Attributes> attrs;
  // attrs[i] belongs to p.items[i]; the loops below index both by the same position.
  attrs.reserve(p.items.size());
  for (const auto& item : p.items) attrs.push_back(attributes_of(item.extra_attrs));

  CompatCheck check;
  for (const auto& rule : *rules) {
    const std::int64_t rule_id = rule.get_int(0);
    const std::string source_type = rule.get_text(1);
    const std::string target_type = rule.get_text(2);
    const std::string field = rule.get_text(3);
    for (std::size_t s = 0; s < p.items.size(); ++s) {
      if (p.items[s].component_type != source_type) continue;
      const std::string source_value = value_of(attrs[s], field);
      // A source part without the field is skipped rather than flagged, so missing attributes
      // never raise a warning.
      if (source_value.empty()) continue;
      // t runs over every item, s included. A rule whose source and target types are the same
      // therefore also pairs a part with itself.
      for (std::size_t t = 0; t < p.items.size(); ++t) {
        if (p.items[t].component_type != target_type) continue;
        const std::string target_value = value_of(attrs[t], field);
        if (target_value.empty()) continue;
        // There is one lookup per pair, so with 2 source parts and 3 target parts a rule makes 6
        // queries.
        auto allowed =
            db.QueryRow("SELECT COUNT(*) FROM compat_value WHERE rule_id = ? AND source_value = ? AND target_value = ?",
                        {rule_id, source_value, target_value});
        // A pair that cannot be looked up is not taken for allowed.
        if (allowed && *allowed && (**allowed).get_int(0) > 0) continue;
        check.warnings.push_back(CompatWarning{
            .level = "error",
            .message = fmt::format("{}({}) 与 {}({}) 不兼容", source_type, source_value, target_type, target_value),
        });
      }
    }
  }
  // Any single warning, from any rule, makes the whole machine incompatible.
  check.compatible = check.warnings.empty();
  return check;
}

}  // namespace orlu::industry::digital
