#pragma once
// Compatibility of the parts of one machine: the active rules name two
// component types and the attribute they must agree on, and the allowed
// value pairs say which values go together (a rule's pairs are directional).
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct CompatRule {
  std::int64_t id = 0;
  std::string rule_name;
  std::string source_type;
  std::string target_type;
  std::string match_field;
  std::string description;
  std::int64_t is_active = 0;
};
ORLU_JSON_FIELDS(CompatRule, id, rule_name, source_type, target_type, match_field, description, is_active)

struct CompatWarning {
  std::string level;
  std::string message;
};
ORLU_JSON_FIELDS(CompatWarning, level, message)

// The verdict on one machine: compatible when no warning was raised.
struct CompatCheck {
  bool compatible = true;
  std::vector<CompatWarning> warnings;
};
ORLU_JSON_FIELDS(CompatCheck, compatible, warnings)

// One part of the machine checked: its component type and its attributes
// as a JSON object text.
struct CompatItem {
  std::int64_t product_id = 0;  // read, not used
  std::string component_type;
  std::string extra_attrs;
};
ORLU_ACTION_PARAMS(CompatItem, product_id, component_type, extra_attrs)

struct CompatParams {
  std::vector<CompatItem> items;
};
ORLU_ACTION_PARAMS(CompatParams, items)

// Every rule, active or not, by ascending id.
Result<std::vector<CompatRule>> list_compat_rules(db::Database& db);

// {items: [{product_id, component_type, extra_attrs}]} → {compatible,
// warnings}: one warning for each source and target pair of an active rule
// whose values are not an allowed pair.
Result<CompatCheck> check_compatibility(db::Database& db, const CompatParams& p);

}  // namespace orlu::industry::digital
