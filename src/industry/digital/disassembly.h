#pragma once
// Disassembly orders: a machine taken apart into parts. Every save makes a
// new draft (1); completing it (2) takes the machine out of the order's
// warehouse, marks its serial number taken apart, and puts every recovered
// part into stock at its estimated value with its serial number back in
// stock there.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// Every order, newest first, without lines.
ActionResult list_disassembly_orders(const ActionCall& call);

// Writes a new order with a "CJ" number and its lines in one transaction;
// answers {id, order_no}.
ActionResult save_disassembly_order(const ActionCall& call);

// {id} → completes a draft.
ActionResult complete_disassembly(const ActionCall& call);

}  // namespace orlu::industry::digital
