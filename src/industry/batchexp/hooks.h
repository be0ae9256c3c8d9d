#pragma once
// The batch/expiry hooks of the core documents (purchase orders, sales
// orders, stocktakes and transfers). The core calls them inside each
// document operation's own transaction and hands that transaction in as the
// `db::Queryer`, so that batch movements commit and roll back with the core
// stock; an error makes the core operation fail and roll back. The hooks
// move only batch stock and write only the batch journal and the allocation
// table. Products not enrolled for batch management are never touched.
//
// Document types: "purchase", "sales", "adjust" (stocktakes), "transfer".
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/orders/order_allocation.h"
#include "db/queryer.h"

namespace orlu::industry::batchexp {

// Replaces the document's stored allocations (those with a product and a
// quantity), batch numbers trimmed. Called after the document's lines are
// written.
[[nodiscard]] Status SaveOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id,
                                          const std::vector<core::OrderAllocation>& list);
// The document's stored allocations in the order they were stored; an empty
// list when there are none or they cannot be read.
std::vector<core::OrderAllocation> LoadOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id);

// Books a purchase order's receipts into the allocated batches, or into one
// automatic batch named after the order date. Called after the core stock
// movements, before the order is marked approved.
[[nodiscard]] Status OnPurchaseApprove(db::Queryer& q, std::int64_t order_id);
// Takes a sales order's lines out of the allocated batches ("manual") or
// earliest expiry first; return lines go back in. Same point of the call.
[[nodiscard]] Status OnSalesApprove(db::Queryer& q, std::int64_t order_id);
// Books a stocktake's gains and losses; called right after its allocations
// are saved.
[[nodiscard]] Status OnAdjustApply(db::Queryer& q, std::int64_t adjust_id);
// Moves a transfer's batches from the source to the destination warehouse;
// called right after its allocations are saved.
[[nodiscard]] Status OnTransferApply(db::Queryer& q, std::int64_t transfer_id);
// Undoes every batch movement journalled for the document and removes those
// journal rows; for "sales" also every allocation row of the order.
[[nodiscard]] Status Reverse(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id);

}  // namespace orlu::industry::batchexp
