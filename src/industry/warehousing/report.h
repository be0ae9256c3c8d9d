#pragma once
// The four read-only warehouse reports: key figures of a warehouse, the
// quantities moved per product, the temperature compliance per location and
// the lease revenue per billing month. Each reads its request leniently
// ({warehouse_id, days, start_date, end_date}; warehouse 0 means all) and
// writes nothing.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::warehousing {

// Never fails: a figure whose query fails is 0.
ActionResult warehouseOverview(db::Database& db, const std::string& params);
// Confirmed moves only, dated within the window (both bounds inclusive).
ActionResult stockTurnover(db::Database& db, const std::string& params);
// Readings whose recording date (the first ten characters) lies in the window.
ActionResult tempCompliance(db::Database& db, const std::string& params);
// Bills grouped by the month of their period start.
ActionResult leaseRevenue(db::Database& db, const std::string& params);

}  // namespace orlu::industry::warehousing
