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
#include "core/documents/change_outcome.h"

namespace orlu::core {

// The messages of the order operations' answers, before the warnings.
inline constexpr const char* kPurchaseApproved = "审核成功，已入库";
inline constexpr const char* kSalesApproved = "审核成功，已出库";
inline constexpr const char* kUnapproved = "已反审核，库存已回滚";

}  // namespace orlu::core
