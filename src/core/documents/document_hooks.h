#pragma once
// The seams through which the add-on modules take part in the core's
// documents without the core knowing them by name.
//
// Batch hooks run inside the document operation's own transaction, on the
// `db::Queryer&` the core hands them (the open `db::Tx`; for
// LoadOrderAllocations the book's database): whatever they write commits or
// rolls back with the document, and an error they answer makes the whole
// operation fail and roll back. What follows a committed document is not a
// hook but a subscriber of core/documents/document_events.h.
//
// A module installs its callables once at start-up, before any bound call
// runs; a callable left empty does nothing (errors: none; allocations: an
// empty list):
//
//   core::BatchHooks batch;
//   batch.SaveOrderAllocations = [](db::Queryer& q, std::string_view doc_type, std::int64_t doc_id,
//                                   const std::vector<core::OrderAllocation>& list) -> Status { ... };
//   batch.OnSalesApprove = [](db::Queryer& q, std::int64_t order_id) -> Status { ... };
//   core::install_batch_hooks(std::move(batch));
//
// The core calls them through the functions of namespace `core::hooks`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/orders/order_allocation.h"
#include "db/database.h"

namespace orlu::core {

// Document types: "purchase", "sales", "adjust" (stocktakes), "transfer".
struct BatchHooks {
  // Replaces the document's stored allocations; called in a save's
  // transaction after the document's lines are written.
  std::function<Status(db::Queryer&, std::string_view doc_type, std::int64_t doc_id,
                       const std::vector<OrderAllocation>&)>
      SaveOrderAllocations;
  // Book batch stock in an approval's transaction, after the core stock
  // movements and before the order is marked approved.
  std::function<Status(db::Queryer&, std::int64_t order_id)> OnPurchaseApprove;
  std::function<Status(db::Queryer&, std::int64_t order_id)> OnSalesApprove;
  // Book batch stock in a stocktake's or transfer's save, right after its
  // SaveOrderAllocations.
  std::function<Status(db::Queryer&, std::int64_t adjust_id)> OnAdjustApply;
  std::function<Status(db::Queryer&, std::int64_t transfer_id)> OnTransferApply;
  // Undoes the document's batch movements (unapproval, re-save, deletion),
  // after the core stock of the document is reversed.
  std::function<Status(db::Queryer&, std::string_view doc_type, std::int64_t doc_id)> Reverse;
  // The document's stored allocations, read outside any transaction; never fails.
  std::function<std::vector<OrderAllocation>(db::Queryer&, std::string_view doc_type, std::int64_t doc_id)>
      LoadOrderAllocations;
};

// Stock per SKU (a variant of a product, such as one lens power) that a
// module keeps beside the core's per-product stock, moved with purchase and
// sales orders. Like the batch hooks they run inside the document's own
// transaction and an error they answer rolls the whole operation back.
// Document types: "purchase", "sales".
struct SkuStockHooks {
  // Books the order's SKU stock in its approval's transaction, after the core
  // and batch movements and before the order is marked approved.
  std::function<Status(db::Queryer&, std::string_view doc_type, std::int64_t order_id, std::int64_t warehouse_id)>
      OnApprove;
  // Undoes what OnApprove booked for the order (unapproval, deletion), after
  // the core and batch undo; nothing when it booked nothing.
  std::function<Status(db::Queryer&, std::string_view doc_type, std::int64_t order_id)> Reverse;
};

// Replace the installed set; safe while calls are under way (a call in
// progress finishes with the set it started with).
void install_batch_hooks(BatchHooks hooks);
void install_sku_stock_hooks(SkuStockHooks hooks);

// Installs hooks for the life of the object and puts the earlier ones back
// afterwards; for tests.
class ScopedDocumentHooks {
 public:
  explicit ScopedDocumentHooks(BatchHooks batch);
  ~ScopedDocumentHooks();
  ScopedDocumentHooks(const ScopedDocumentHooks&) = delete;
  ScopedDocumentHooks& operator=(const ScopedDocumentHooks&) = delete;

 private:
  std::shared_ptr<const BatchHooks> batch_;
};

// The same for the SKU-stock hooks.
class ScopedSkuStockHooks {
 public:
  explicit ScopedSkuStockHooks(SkuStockHooks hooks);
  ~ScopedSkuStockHooks();
  ScopedSkuStockHooks(const ScopedSkuStockHooks&) = delete;
  ScopedSkuStockHooks& operator=(const ScopedSkuStockHooks&) = delete;

 private:
  std::shared_ptr<const SkuStockHooks> earlier_;
};

// The calls the core makes; each does nothing when no module installed it.
namespace hooks {
[[nodiscard]] Status SaveOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id,
                                          const std::vector<OrderAllocation>& list);
[[nodiscard]] Status OnPurchaseApprove(db::Queryer& q, std::int64_t order_id);
[[nodiscard]] Status OnSalesApprove(db::Queryer& q, std::int64_t order_id);
[[nodiscard]] Status OnAdjustApply(db::Queryer& q, std::int64_t adjust_id);
[[nodiscard]] Status OnTransferApply(db::Queryer& q, std::int64_t transfer_id);
[[nodiscard]] Status Reverse(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id);
std::vector<OrderAllocation> LoadOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id);
[[nodiscard]] Status on_sku_stock_approve(db::Queryer& q, std::string_view doc_type, std::int64_t order_id,
                                          std::int64_t warehouse_id);
[[nodiscard]] Status reverse_sku_stock(db::Queryer& q, std::string_view doc_type, std::int64_t order_id);
}  // namespace hooks

}  // namespace orlu::core
