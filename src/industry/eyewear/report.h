#pragma once
// The eyewear shop's figures for a date range (`date_from`, `date_to`,
// YYYY-MM-DD texts, both included, an empty one no bound): the report
// (prescriptions, processing orders by status and mode, members' stored
// value, lens stock, the recent prescription trend) and the business
// analysis (conversion of prescriptions, sales and estimated margin by
// category, optometrists, reviews and visits). Each figure is one aggregate
// query; a figure whose query fails reads as 0 or empty, and both actions
// always succeed.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

ActionResult GetEyewearReport(db::Database& db, const std::string& params);
ActionResult GetEyewearAnalysis(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
