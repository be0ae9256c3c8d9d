#pragma once
// Exchange orders: goods a customer bought handed back against other goods.
// Every save makes a new pending order (1) with its price difference;
// completing it (2) takes the returned goods back into the shop's stock at
// their current cost, sends the new goods out, puts the returned serial
// number back in stock and sells the new one to the customer.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// Every exchange order, newest first; the parameters are not read.
ActionResult list_exchange_orders(const ActionCall& call);

// Writes a new order with an "HH" number (today when no date); answers
// {id, order_no, price_diff}.
ActionResult save_exchange_order(const ActionCall& call);

// {id} → completes a pending order.
ActionResult complete_exchange(const ActionCall& call);

}  // namespace orlu::industry::digital
