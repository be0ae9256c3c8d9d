#pragma once
// A member's total spending and automatic level, recomputed from the sales
// orders after a sales order's approval, unapproval or deletion.
#include <cstdint>

#include "db/queryer.h"

namespace orlu::pos {

// Sets the member's `total_spent` to the paid amounts of the member's
// approved, active sales orders and, unless the level is locked, moves the
// member to the level of the highest threshold not above that total (0 when
// none). Does nothing for an id below 1; failures are not reported.
void vipRecalcMember(db::Queryer& db, std::int64_t member_id);

// vipRecalcMember of the sales order's member (none when the order is
// missing or has no member).
void psiVipRecalcOrderMember(db::Queryer& db, std::int64_t sales_order_id);

}  // namespace orlu::pos
