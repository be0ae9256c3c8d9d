#pragma once
// Processing orders ("配镜加工单"): the work ticket for one pair of glasses of
// a member (`vip_member.id` in `customer_id`), made in the shop or by an
// outside workshop, from "pending" through "done" and the pickup notice to
// the handing over ("picked_up"), or "cancelled".
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// The orders, newest first, at most 200, with the member's name and phone and
// the linked sales order's number; an exact `status` and a `keyword` found in
// the number, the workshop, the sales-order number or the member's name or
// phone narrow the list.
Result<Json> ListProcessingOrders(db::Database& db, const std::string& params);
// Creates an order (with its new "PO" number) or rewrites the given one's own
// values; the total and the final amount are computed, number, status, stamps
// and the sales-order link never change here.
Result<Saved> SaveProcessingOrder(db::Database& db, const std::string& params);
// Sets one of the eight status words with its stamps.
Status UpdateProcessingStatus(db::Database& db, const std::string& params);
// Hands the glasses over: "picked_up" with the stamp, `operator` and
// `pickup_remark`, and a visit of the member. A missing order is not found;
// a delivered one conflicts, a cancelled one is refused.
Status DeliverProcessingOrder(db::Database& db, const std::string& params);
// Notified orders not picked up for at least `days` days (7 when 0 or less),
// oldest notice first, at most 200.
Result<Json> GetOverduePickups(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
