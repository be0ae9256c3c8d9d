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

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::industry::eyewear {

Result<Json> GetEyewearReport(db::Database& db, const std::string& params);
Result<Json> GetEyewearAnalysis(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
