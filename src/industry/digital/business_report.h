#pragma once
// The business report of a digital shop: for a period, its completed
// assemblies, the serial numbers by state, the money exchanged with each peer
// shop, the repairs taken in and the after-sales orders.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// {period_start, period_end} → the figures of the period (by default the
// first of the current month to today, local dates, both ends included).
// Always succeeds: a figure whose query fails stays at 0 or empty.
ActionResult get_digital_report(const ActionCall& call);

}  // namespace orlu::industry::digital
