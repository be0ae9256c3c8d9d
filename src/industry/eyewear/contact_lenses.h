#pragma once
// Contact lenses (SKUs with an expiry date) by batch and expiry, and the lens
// SKUs in stock whose powers equal a prescription's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// Whole days from `now` until midnight UTC at the start of the expiry date,
// cut toward zero (so less than a day either side is 0); 0 for a text that is
// not a YYYY-MM-DD date.
int days_left(std::string_view expiry_date, SystemTime now);

// Today's local date plus `days`, as a ten-character date text.
std::string local_cutoff_date(std::int64_t days);

// A filter id of 0 or below takes every product or warehouse.
struct ContactLensFilter {
  std::int64_t product_id = 0;
  std::int64_t warehouse_id = 0;
};
ORLU_ACTION_PARAMS(ContactLensFilter, product_id, warehouse_id)

// One row per contact-lens SKU and stock row (a SKU without stock rows as
// quantity 0 in warehouse 0), by expiry, at most 500.
Result<Rows> ListContactLensStock(db::Database& db, const ContactLensFilter& params);

struct ExpiringFilter {
  std::int64_t days = 90;
};
ORLU_ACTION_PARAMS(ExpiringFilter, days)

// {days} (90 when 0 or less): contact-lens SKUs in stock that expire by today
// plus that many days, expired ones included, by expiry, at most 200.
struct ExpiringLens {
  std::int64_t sku_id = 0;
  std::int64_t product_id = 0;
  std::string sph;
  std::string batch_no;
  std::string expiry_date;
  double quantity = 0;
  int days_left = 0;
};
ORLU_JSON_FIELDS(ExpiringLens, sku_id, product_id, sph, batch_no, expiry_date, quantity, days_left)
Result<std::vector<ExpiringLens>> ListExpiringContactLens(db::Database& db, const ExpiringFilter& params);

// The powers of a prescription's two eyes, and the warehouse (0 or below:
// all).
struct RxPowers {
  double od_sph = 0;
  double od_cyl = 0;
  double os_sph = 0;
  double os_cyl = 0;
  std::int64_t warehouse_id = 0;
};
ORLU_ACTION_PARAMS(RxPowers, od_sph, od_cyl, os_sph, os_cyl, warehouse_id)

// {od_sph, od_cyl, os_sph, os_cyl, warehouse_id}: for each eye the SKUs in
// use and in stock whose sphere and cylinder texts equal the prescription's.
// Never fails: an eye whose read fails has no matches.
struct LensMatch {
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t sku_id = 0;
  std::string sph;
  std::string cyl;
  double quantity = 0;
  double sale_price = 0;
  std::int64_t location_id = 0;  // the SKU's storage box, 0 = none
  std::string location;
};
ORLU_JSON_FIELDS(LensMatch, product_id, product_name, sku_id, sph, cyl, quantity, sale_price, location_id, location)

// The matches of both eyes and the powers looked for ("-2.00/-0.50").
struct RxMatches {
  std::vector<LensMatch> od_matches;
  std::vector<LensMatch> os_matches;
  std::string od_rx;
  std::string os_rx;
};
ORLU_JSON_FIELDS(RxMatches, od_matches, os_matches, od_rx, os_rx)
Result<RxMatches> MatchLensByRx(db::Database& db, const RxPowers& params);

}  // namespace orlu::industry::eyewear
