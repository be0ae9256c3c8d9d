#pragma once
// Trade-in orders: a customer's old device taken in at an appraised price
// against a new one. A save writes a pending order (1) with the difference
// the customer pays and its pay method; completing it (2) takes the old
// device into the shop's stock with its serial number, sends the new device
// out and sells its serial number to the customer. Only the completion sets
// the status.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// {search} → every trade-in, newest first; a search keeps those whose
// number, customer name, old serial number or second IMEI contains it.
ActionResult list_trade_in_orders(const ActionCall& call);

// Writes a new order (a "JH" number, today when no date) or rewrites an
// existing one, keeping its number, customer, products, date and status.
ActionResult save_trade_in_order(const ActionCall& call);

// {id} → completes a pending order.
ActionResult complete_trade_in(const ActionCall& call);

}  // namespace orlu::industry::digital
