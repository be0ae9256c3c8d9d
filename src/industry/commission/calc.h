#pragma once
// The commission of a sales order: one record per order line and salesman,
// computed after the order's approval and whenever its payments change,
// removed and clawed back when the order is unapproved or deleted.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "core/documents/document_events.h"
#include "db/database.h"
#include "industry/action_params.h"

namespace orlu::industry::commission {

// Replaces the order's open records by a fresh calculation; an order that
// is not approved gets none and keeps only the claw-backs of its unapproval
// (the negative copies of its settled records). The deletion and the new
// records are written in one transaction. A line and salesman whose settled records still stand
// (they do not net to zero) get no new record: that commission is paid.
[[nodiscard]] Status CalcOrder(db::Database& db, std::int64_t order_id);

// Removes the order's open records and writes, dated today, a negative copy
// of each settled record with an amount, for the next settlement to deduct.
// Failures are ignored.
void OnUnapprove(db::Database& db, std::int64_t order_id);
void OnDelete(db::Database& db, std::int64_t order_id);

// The follow-up of sales orders' approvals, unapprovals, deletions and
// payment changes.
core::DocumentSubscriber commission_subscriber();

struct RecalcParams {
  std::int64_t order_id = 0;
};
ORLU_ACTION_PARAMS(RecalcParams, order_id)

// CalcOrder of the order `order_id`.
Status recalc_order(db::Database& db, const RecalcParams& p);

}  // namespace orlu::industry::commission
