#pragma once
// Processing orders ("配镜加工单"): the work ticket for one pair of glasses of
// a member (`vip_member.id` in `customer_id`), made in the shop or by an
// outside workshop, from "pending" through "done" and the pickup notice to
// the handing over ("picked_up"), or "cancelled".
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct ProcessingOrder {
  std::int64_t id = 0;
  std::int64_t prescription_id = 0;
  std::int64_t customer_id = 0;
  std::string process_mode;
  std::string outsource_factory;
  std::string outsource_contact;
  std::string order_date;
  std::string expect_date;
  std::int64_t od_axis = 0;
  double od_ph = 0;
  std::int64_t os_axis = 0;
  double os_ph = 0;
  double frame_amount = 0;
  double lens_amount = 0;
  double process_fee = 0;
  double discount_amount = 0;
  std::int64_t package_id = 0;
  std::string remark;
};
ORLU_ACTION_PARAMS(ProcessingOrder, id, prescription_id, customer_id, process_mode, outsource_factory,
                   outsource_contact, order_date, expect_date, od_axis, od_ph, os_axis, os_ph, frame_amount,
                   lens_amount, process_fee, discount_amount, package_id, remark)

struct ProcessingOrderFilter {
  std::string status;
  std::string keyword;
};
ORLU_ACTION_PARAMS(ProcessingOrderFilter, status, keyword)

struct ProcessingStatusChange {
  std::int64_t id = 0;
  std::string status;
};
ORLU_ACTION_PARAMS(ProcessingStatusChange, id, status)

struct Delivery {
  std::int64_t id = 0;
  std::string pickup_remark;
  std::string operator_name;
};

// `operator` is a keyword of the language; the record reads it by hand.
[[maybe_unused]] inline void read_action_params(const Json& json, Delivery& d, ParamReader& reader) {
  reader.field(json, "id", d.id);
  reader.field(json, "pickup_remark", d.pickup_remark);
  reader.field(json, "operator", d.operator_name);
}

struct OverdueFilter {
  std::int64_t days = 0;
};
ORLU_ACTION_PARAMS(OverdueFilter, days)

// The orders, newest first, at most 200, with the member's name and phone and
// the linked sales order's number; an exact `status` and a `keyword` found in
// the number, the workshop, the sales-order number or the member's name or
// phone narrow the list.
Result<Rows> ListProcessingOrders(db::Database& db, const ProcessingOrderFilter& params);
// Creates an order (with its new "PO" number) or rewrites the given one's own
// values; the total and the final amount are computed, number, status, stamps
// and the sales-order link never change here.
Result<Saved> SaveProcessingOrder(db::Database& db, const ProcessingOrder& params);
// Sets one of the eight status words with its stamps.
Status UpdateProcessingStatus(db::Database& db, const ProcessingStatusChange& params);
// Hands the glasses over: "picked_up" with the stamp, `operator` and
// `pickup_remark`, and a visit of the member. A missing order is not found;
// a delivered one conflicts, a cancelled one is refused.
Status DeliverProcessingOrder(db::Database& db, const Delivery& params);
// Notified orders not picked up for at least `days` days (7 when 0 or less),
// oldest notice first, at most 200.
Result<Rows> GetOverduePickups(db::Database& db, const OverdueFilter& params);

}  // namespace orlu::industry::eyewear
