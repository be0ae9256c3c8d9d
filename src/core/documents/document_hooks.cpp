#include "core/documents/document_hooks.h"

#include <mutex>
#include <utility>

namespace orlu::core {

namespace {

struct Installed {
  std::mutex mu;
  std::shared_ptr<const BatchHooks> batch = std::make_shared<const BatchHooks>();
  std::shared_ptr<const CommissionHooks> commission = std::make_shared<const CommissionHooks>();
};

Installed& installed() {
  static Installed state;
  return state;
}

std::shared_ptr<const BatchHooks> batch_hooks() {
  std::lock_guard lock(installed().mu);
  return installed().batch;
}

std::shared_ptr<const CommissionHooks> commission_hooks() {
  std::lock_guard lock(installed().mu);
  return installed().commission;
}

void set_hooks(std::shared_ptr<const BatchHooks> batch, std::shared_ptr<const CommissionHooks> commission) {
  std::lock_guard lock(installed().mu);
  if (batch) installed().batch = std::move(batch);
  if (commission) installed().commission = std::move(commission);
}

// Calls the installed callable `member` with `args`, or answers success.
template <class Hooks, class Member, class... Args>
Status call_status(const std::shared_ptr<const Hooks>& hooks, Member member, Args&&... args) {
  const auto& fn = (*hooks).*member;
  if (!fn) return {};
  return fn(std::forward<Args>(args)...);
}

}  // namespace

void installBatchHooks(BatchHooks hooks) { set_hooks(std::make_shared<const BatchHooks>(std::move(hooks)), nullptr); }

void installCommissionHooks(CommissionHooks hooks) {
  set_hooks(nullptr, std::make_shared<const CommissionHooks>(std::move(hooks)));
}

ScopedDocumentHooks::ScopedDocumentHooks(BatchHooks batch, CommissionHooks commission)
    : batch_(batch_hooks()), commission_(commission_hooks()) {
  set_hooks(std::make_shared<const BatchHooks>(std::move(batch)),
            std::make_shared<const CommissionHooks>(std::move(commission)));
}

ScopedDocumentHooks::~ScopedDocumentHooks() { set_hooks(batch_, commission_); }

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
  if (!hooks->LoadOrderAllocations) return {};
  return hooks->LoadOrderAllocations(q, doc_type, doc_id);
}

Status CalcOrder(db::Database& db, std::int64_t order_id) {
  return call_status(commission_hooks(), &CommissionHooks::CalcOrder, db, order_id);
}

void OnUnapprove(db::Database& db, std::int64_t order_id) {
  auto hooks = commission_hooks();
  if (hooks->OnUnapprove) hooks->OnUnapprove(db, order_id);
}

void OnDelete(db::Database& db, std::int64_t order_id) {
  auto hooks = commission_hooks();
  if (hooks->OnDelete) hooks->OnDelete(db, order_id);
}

}  // namespace hooks

}  // namespace orlu::core
