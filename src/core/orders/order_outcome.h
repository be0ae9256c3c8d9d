#pragma once
// The outcomes of the order operations: the records of a committed change
// (core/documents/change_outcome.h, with the warnings of its follow-ups) and
// the messages the interface's answers put before those warnings.
#include "core/documents/change_outcome.h"

namespace orlu::core {

// The messages of the order operations' answers, before the warnings.
inline constexpr const char* kPurchaseApproved = "审核成功，已入库";
inline constexpr const char* kSalesApproved = "审核成功，已出库";
inline constexpr const char* kUnapproved = "已反审核，库存已回滚";

}  // namespace orlu::core
