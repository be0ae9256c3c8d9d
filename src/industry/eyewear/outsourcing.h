#pragma once
// Shipments of processing orders to outside workshops ("外发加工"): when and
// by which courier the work left, when it came back, the quality check and
// what the workshop charged. A record names its order by
// `processing_order_id` and never changes the order itself.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// The records, newest first, at most 200; one order's (`processing_order_id`
// above 0) or all.
Result<Json> ListOutsourceTracking(db::Database& db, const std::string& params);
// Records a shipment (today's date and "sent" when not given) or rewrites
// one (its order stays).
Result<Saved> SaveOutsourceTracking(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
