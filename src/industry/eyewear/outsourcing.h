#pragma once
// Shipments of processing orders to outside workshops ("外发加工"): when and
// by which courier the work left, when it came back, the quality check and
// what the workshop charged. A record names its order by
// `processing_order_id` and never changes the order itself.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct Shipment {
  std::int64_t id = 0;
  std::int64_t processing_order_id = 0;
  std::string factory_name;
  std::string send_date;
  std::string send_express;
  std::string send_tracking_no;
  std::string receive_date;
  std::string receive_express;
  std::string receive_tracking_no;
  std::string qc_result;
  double outsource_cost = 0;
  std::string status;
};
ORLU_ACTION_PARAMS(Shipment, id, processing_order_id, factory_name, send_date, send_express, send_tracking_no,
                   receive_date, receive_express, receive_tracking_no, qc_result, outsource_cost, status)

struct OutsourceFilter {
  std::int64_t processing_order_id = 0;
};
ORLU_ACTION_PARAMS(OutsourceFilter, processing_order_id)

// The records, newest first, at most 200; one order's (`processing_order_id`
// above 0) or all.
Result<Rows> ListOutsourceTracking(db::Database& db, const OutsourceFilter& params);
// Records a shipment (today's date and "sent" when not given) or rewrites
// one (its order stays).
Result<Saved> SaveOutsourceTracking(db::Database& db, const Shipment& params);

}  // namespace orlu::industry::eyewear
