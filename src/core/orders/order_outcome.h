#pragma once
// What an order operation answers once it has committed, besides the order
// itself: the warnings of its follow-ups (core/documents/document_events.h),
// "" when there are none, which its answer puts behind its own message.
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "base/psi_result.h"

namespace orlu::core {

// The messages of the order operations' answers, before the warnings.
inline constexpr const char* kPurchaseApproved = "审核成功，已入库";
inline constexpr const char* kSalesApproved = "审核成功，已出库";
inline constexpr const char* kUnapproved = "已反审核，库存已回滚";

// An approval, unapproval or deletion that has committed.
struct Committed {
  std::string warnings;
};

// A record saved, as it was saved.
template <class Record>
struct Saved {
  Record record;
  std::string warnings;
};

// The answer of a committed change: `done` and the warnings as its message.
inline PsiResult committed_answer(Result<Committed> r, std::string_view done) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(done) + r->warnings);
}

// The answer of a save: `done` and the warnings as its message, the record
// as its data.
template <class Record>
PsiResult saved_answer(Result<Saved<Record>> r, std::string_view done) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(done) + r->warnings, Json(std::move(r->record)));
}

}  // namespace orlu::core
