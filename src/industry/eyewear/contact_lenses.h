#pragma once
// Contact lenses (SKUs with an expiry date) by batch and expiry, and the lens
// SKUs in stock whose powers equal a prescription's.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// Whole days from `now` until midnight UTC at the start of the expiry date,
// cut toward zero (so less than a day either side is 0); 0 for a text that is
// not a YYYY-MM-DD date.
int days_left(std::string_view expiry_date, SystemTime now);

// Today's local date plus `days`, as a ten-character date text.
std::string local_cutoff_date(std::int64_t days);

// {product_id, warehouse_id}: one row per contact-lens SKU and stock row (a
// SKU without stock rows as quantity 0 in warehouse 0), by expiry, at most 500.
ActionResult ListContactLensStock(db::Database& db, const std::string& params);

// {days} (90 when 0 or less): contact-lens SKUs in stock that expire by today
// plus that many days, expired ones included, by expiry, at most 200.
ActionResult ListExpiringContactLens(db::Database& db, const std::string& params);

// {od_sph, od_cyl, os_sph, os_cyl, warehouse_id}: for each eye the SKUs in
// use and in stock whose sphere and cylinder texts equal the prescription's.
// Never fails: an eye whose read fails has no matches.
ActionResult MatchLensByRx(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
