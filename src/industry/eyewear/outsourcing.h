#pragma once
// Shipments of processing orders to outside workshops ("外发加工"): when and
// by which courier the work left, when it came back, the quality check and
// what the workshop charged. A record names its order by
// `processing_order_id` and never changes the order itself.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// The records, newest first, at most 200; one order's (`processing_order_id`
// above 0) or all.
ActionResult ListOutsourceTracking(db::Database& db, const std::string& params);
// Records a shipment ("外发记录已创建"; today's date and "sent" when not
// given) or rewrites one ("外发记录已更新"; its order stays).
ActionResult SaveOutsourceTracking(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
