#pragma once
// Peer statements: for one peer and one period, the completed transfers that
// no statement has taken in yet, summed up as what went out, what came in and
// the difference. Each transfer enters one statement at most, ever.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// {search} → every statement, newest first, with its status as text and the
// number of transfers it covers; a search keeps the peer names containing it.
ActionResult list_peer_statements(const ActionCall& call);

// {peer_name, period_start, period_end} → one pending statement per peer
// (exact name) of the completed transfers of the period not yet covered;
// the period defaults to the first of this month up to today.
ActionResult generate_peer_statement(const ActionCall& call);

// {id} → confirmed, whatever the statement's state.
ActionResult confirm_peer_statement(const ActionCall& call);

// {id, reason} → disputed, the reason kept as the remark.
ActionResult dispute_peer_statement(const ActionCall& call);

}  // namespace orlu::industry::digital
