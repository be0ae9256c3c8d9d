#pragma once
// Peer transfers: goods that go out to another shop of the trade or come in
// from one, outright or as a borrowing. A transfer in progress (1) moves
// nothing; completing it (2) moves the stock of the shop's warehouse in its
// direction, the serial numbers and a peer price point. A completed
// borrowing is given back once with ReturnPeerTransfer, which moves the stock
// against its direction. A completed transfer is no longer changed.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// {search} → every transfer, newest first, each with its lines and their
// product names; a search keeps the transfers whose number or peer name
// contains it.
ActionResult list_peer_transfers(const ActionCall& call);

// Writes a new transfer (a "DH" number, today when no date) or rewrites one
// in progress, replacing its lines, in one transaction; line amounts are
// price × quantity and the total their sum.
ActionResult save_peer_transfer(const ActionCall& call);

// {id} → completes a transfer in progress.
ActionResult complete_peer_transfer(const ActionCall& call);

// {id} → gives a completed borrowing back.
ActionResult return_peer_transfer(const ActionCall& call);

}  // namespace orlu::industry::digital
