#pragma once
// Assembly orders: one machine built from parts. A draft (1) may be saved any
// number of times; completing it (2) takes the parts out of the order's
// warehouse, marks their serial numbers assembled and, in mode "stock", puts
// the finished machine into stock at the order's cost. A completed order is
// no longer changed.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// {search} → the orders, newest first, each with its customer's name and its
// lines; a search keeps the orders whose number or customer name contains it.
ActionResult list_assembly_orders(const ActionCall& call);

// Writes a new order (a "ZZ" number, today when no date) or rewrites a draft,
// replacing its lines, in one transaction; `profit` is always the selling
// price less the total cost.
ActionResult save_assembly_order(const ActionCall& call);

// {id} → completes a draft.
ActionResult complete_assembly(const ActionCall& call);

}  // namespace orlu::industry::digital
