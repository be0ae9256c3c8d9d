#pragma once
// Processing orders ("配镜加工单"): the work ticket for one pair of glasses of
// a member (`vip_member.id` in `customer_id`), made in the shop or by an
// outside workshop, from "pending" through "done" and the pickup notice to
// the handing over ("picked_up"), or "cancelled".
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// The orders, newest first, at most 200, with the member's name and phone and
// the linked sales order's number; an exact `status` and a `keyword` found in
// the number, the workshop, the sales-order number or the member's name or
// phone narrow the list.
ActionResult ListProcessingOrders(db::Database& db, const std::string& params);
// Creates an order ("加工单已创建: " and its new "PO" number) or rewrites the
// given one's own values ("加工单已更新"); the total and the final amount are
// computed, number, status, stamps and the sales-order link never change here.
ActionResult SaveProcessingOrder(db::Database& db, const std::string& params);
// Sets one of the eight status words with its stamps ("状态已更新").
ActionResult UpdateProcessingStatus(db::Database& db, const std::string& params);
// Hands the glasses over: "picked_up" with the stamp, `operator` and
// `pickup_remark`, and a visit of the member ("已登记交付").
ActionResult DeliverProcessingOrder(db::Database& db, const std::string& params);
// Notified orders not picked up for at least `days` days (7 when 0 or less),
// oldest notice first, at most 200.
ActionResult GetOverduePickups(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
