/*
 * Holds the batch hooks and the SKU-stock hooks in two process-wide Installed slots and forwards
 * each core::hooks call to the current set. Every call takes a fresh snapshot with get. A set
 * replaced during a call therefore stays alive through the shared_ptr until that call returns.
 * call_status turns a callable left empty into success.
 */
#include "core/documents/document_hooks.h"

#include <utility>

#include "base/installed.h"

namespace orlu::core {

namespace {

Installed<BatchHooks>& installed() {
  static Installed<BatchHooks> batch;
  return batch;
}

std::shared_ptr<const BatchHooks> batch_hooks() { return installed().get(); }

Installed<SkuStockHooks>& installed_sku_stock() {
  static Installed<SkuStockHooks> sku_stock;
  return sku_stock;
}

// Calls the installed callable `member` with `args`, or answers success.
template <class Hooks, class Member, class... Args>
Status call_status(const std::shared_ptr<const Hooks>& hooks, Member member, Args&&... args) {
  // Member is a pointer to a std::function member of Hooks, so this one template serves every
  // Status-returning hook of both sets.
  const auto& fn = (*hooks).*member;
  if (!fn) return {};
  // The arguments are forwarded as given, so the hook works on the same Queryer, and thus in the
  // same open transaction, as the caller.
  return fn(std::forward<Args>(args)...);
}

}  // namespace

void install_batch_hooks(BatchHooks hooks) { installed().set(std::move(hooks)); }

// batch_ keeps the set installed before this object, and the destructor puts it back; nested
// scopes restore properly only when they end in the reverse order of their creation.
ScopedDocumentHooks::ScopedDocumentHooks(BatchHooks batch) : batch_(batch_hooks()) {
  installed().set(std::move(batch));
}

ScopedDocumentHooks::~ScopedDocumentHooks() { installed().set(batch_); }

void install_sku_stock_hooks(SkuStockHooks hooks) { installed_sku_stock().set(std::move(hooks)); }

ScopedSkuStockHooks::ScopedSkuStockHooks(SkuStockHooks hooks) : earlier_(installed_sku_stock().get()) {
  installed_sku_stock().set(std::move(hooks));
}

ScopedSkuStockHooks::~ScopedSkuStockHooks() { installed_sku_stock().set(earlier_); }

namespace hooks {

Status SaveOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id,
                            const std::vector<OrderAllocation>& list) {
  return call_status(batch_hooks(), &BatchHooks::SaveOrderAllocations, q, doc_type, doc_id, list);
}

Status OnPurchaseApprove(db::Queryer& q, std::int64_t order_id) {
  return call_status(batch_hooks(), &BatchHooks::OnPurchaseApprove, q, order_id);
}

Status OnSalesApprove(db::Queryer& q, std::int64_t order_id) {
  return call_status(batch_hooks(), &BatchHooks::OnSalesApprove, q, order_id);
}

Status OnAdjustApply(db::Queryer& q, std::int64_t adjust_id) {
  return call_status(batch_hooks(), &BatchHooks::OnAdjustApply, q, adjust_id);
}

Status OnTransferApply(db::Queryer& q, std::int64_t transfer_id) {
  return call_status(batch_hooks(), &BatchHooks::OnTransferApply, q, transfer_id);
}

Status Reverse(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id) {
  return call_status(batch_hooks(), &BatchHooks::Reverse, q, doc_type, doc_id);
}

std::vector<OrderAllocation> LoadOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id) {
  auto hooks = batch_hooks();
  // LoadOrderAllocations answers a list rather than a Status, so it checks the callable itself and
  // gives an empty list when none is installed.
  if (!hooks->LoadOrderAllocations) return {};
  return hooks->LoadOrderAllocations(q, doc_type, doc_id);
}

Status on_sku_stock_approve(db::Queryer& q, std::string_view doc_type, std::int64_t order_id,
                            std::int64_t warehouse_id) {
  return call_status(installed_sku_stock().get(), &SkuStockHooks::OnApprove, q, doc_type, order_id, warehouse_id);
}

Status reverse_sku_stock(db::Queryer& q, std::string_view doc_type, std::int64_t order_id) {
  return call_status(installed_sku_stock().get(), &SkuStockHooks::Reverse, q, doc_type, order_id);
}

}  // namespace hooks

}  // namespace orlu::core
