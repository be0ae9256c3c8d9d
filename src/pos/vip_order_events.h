#pragma once
// The membership follow-ups of sales orders, as a subscriber of the core's
// after-commit document events.
#include "core/documents/document_events.h"

namespace orlu::pos {

// After a sales order's approval: the member's totals recalculated. After
// its unapproval: the totals recalculated, then the wallet movements of the
// order reversed on the cloud (vipRefundOrderCloud). After its deletion: the
// wallet reversed by the member and number read inside the deletion
// (vip_refund_order), then the member's totals recalculated. A reversal's
// warning is the subscriber's warning. Purchase orders and saves: nothing.
core::DocumentSubscriber vip_order_subscriber();

}  // namespace orlu::pos
