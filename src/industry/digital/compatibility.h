#pragma once
// Compatibility of the parts of one machine: the active rules name two
// component types and the attribute they must agree on, and the allowed
// value pairs say which values go together (a rule's pairs are directional).
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// Every rule, active or not, by ascending id.
ActionResult list_compat_rules(const ActionCall& call);

// {items: [{product_id, component_type, extra_attrs}]} → {compatible,
// warnings}: one warning for each source and target pair of an active rule
// whose values are not an allowed pair.
ActionResult check_compatibility(const ActionCall& call);

}  // namespace orlu::industry::digital
