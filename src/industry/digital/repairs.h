#pragma once
// Repair orders: a customer's device through the workshop, with the parts
// replaced, labour and parts fees and a status word that moves from received
// to done to picked up. Repairs move no stock; the pickup marks the device's
// serial number sold.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// {search} → every repair, newest first, each with its parts and their
// product names; a search keeps those whose number, customer name or serial
// number contains it.
ActionResult list_repair_orders(const ActionCall& call);

// Writes a new repair (a "WX" number, today and "received" when not given) or
// rewrites an existing one, replacing its parts, in one transaction. The
// fees are computed from the parts and the labour; those sent are ignored.
ActionResult save_repair_order(const ActionCall& call);

// {id, status} → sets the status: "done" (also for an empty one) with
// today's finish date, "picked_up" with today's pickup date and the device's
// serial number sold, any other word as it is.
ActionResult complete_repair(const ActionCall& call);

}  // namespace orlu::industry::digital
