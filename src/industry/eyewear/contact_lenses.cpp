/*
 * Lists contact-lens stock and soon-expiring SKUs, counts the days left to each expiry, and finds
 * in-stock lens SKUs whose powers equal a prescription's. Expiry filters compare date texts, so
 * local_cutoff_date always returns a ten-character YYYY-MM-DD text, and days_left then measures
 * each row from one shared moment. MatchLensByRx turns each eye's powers into text with
 * lens_power_text and runs matches_for once per eye, sharing a single LocationLookup for the
 * storage-box paths.
 */
#include "industry/eyewear/contact_lenses.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "base/dates.h"
#include "base/json.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/lens_skus.h"
#include "industry/eyewear/sku_locations.h"

namespace orlu::industry::eyewear {

namespace {

// A cut-off stays a date of four-digit years, so that texts keep comparing
// as dates: about 1,900 years back at most and up to the last such date.
constexpr const char* kLastDate = "9999-12-31";
// 700,000 days is about 1,916 years. 3,000,000 days reaches past year 9999, where the kLastDate
// check takes over; the clamp also keeps the later int cast in range.
constexpr std::int64_t kMinDays = -700'000;
constexpr std::int64_t kMaxDays = 3'000'000;

// Matches SKUs in use whose sphere and cylinder texts equal the given ones exactly. Stock is
// summed over all warehouses, or one warehouse when its id is above 0, and only positive totals
// are kept, ordered by product name and then SKU id. The numbered placeholders let warehouse_id be
// passed once.
std::vector<LensMatch> matches_for(db::Database& db, LocationLookup& locations, const std::string& sph,
                                   const std::string& cyl, std::int64_t warehouse_id) {
  std::vector<LensMatch> list;
  auto rows = db.Query(
      "SELECT s.product_id, ifnull(p.name, ''), s.id, s.attr1_value, s.attr2_value, SUM(k.quantity), "
      "ifnull(s.sale_price, 0) "
      "FROM product_sku s JOIN stock_sku k ON k.sku_id = s.id JOIN product p ON p.id = s.product_id "
      "WHERE s.status = 1 AND s.attr1_value = ?1 AND s.attr2_value = ?2 AND (?3 <= 0 OR k.warehouse_id = ?3) "
      "GROUP BY s.id HAVING SUM(k.quantity) > 0 ORDER BY ifnull(p.name, ''), s.id",
      {sph, cyl, warehouse_id});
  // A failed query gives an empty list rather than an error, which is how MatchLensByRx avoids
  // failing.
  if (!rows) return list;
  for (const auto& row : *rows) {
    const auto sku_id = row.get_int(2);
    // Looks up the SKU's storage box through the shared lookup; the box ids and names go into the
    // match.
    const auto box = skuBoxPath(locations, sku_id);
    list.push_back({.product_id = row.get_int(0),
                    .product_name = row.get_text(1),
                    .sku_id = sku_id,
                    .sph = row.get_text(3),
                    .cyl = row.get_text(4),
                    .quantity = row.get_double(5),
                    .sale_price = row.get_double(6),
                    .location_id = box.location_id,
                    .location = box.path_name});
  }
  return list;
}

}  // namespace

// Example: an expiry whose UTC midnight is 36 hours ahead gives 1, one 12 hours past gives 0, and
// one 30 hours past gives -1.
int days_left(std::string_view expiry_date, SystemTime now) {
  if (!is_ymd(expiry_date)) return 0;
  // The date is valid, so every part reads.
  auto part = [&](std::size_t from, std::size_t len) {
    int v = 0;
    for (auto c : expiry_date.substr(from, len)) v = v * 10 + (c - '0');
    return v;
  };
  const std::chrono::year_month_day date{std::chrono::year(part(0, 4)),
                                         std::chrono::month(static_cast<unsigned>(part(5, 2))),
                                         std::chrono::day(static_cast<unsigned>(part(8, 2)))};
  // In microseconds, which hold the whole range of four-digit years.
  using std::chrono::microseconds;
  // sys_days puts the date at midnight UTC, not at local midnight.
  const auto midnight = std::chrono::time_point_cast<microseconds>(std::chrono::sys_days(date));
  const auto until = midnight - std::chrono::time_point_cast<microseconds>(now);
  // Integer division truncates toward zero, which gives the cut-toward-zero days that the header
  // describes.
  return static_cast<int>(until / std::chrono::days(1));
}

// Clamps the offset, then adds it to today's local date. A failed add, a result that is not ten
// characters (such as a five-digit year), or a date past kLastDate all yield kLastDate. For
// example, 5,000,000 days is clamped to 3,000,000, lands past year 9999 and gives "9999-12-31".
std::string local_cutoff_date(std::int64_t days) {
  days = std::clamp(days, kMinDays, kMaxDays);
  auto date = add_days(local_date(now()), static_cast<int>(days));
  if (!date || date->size() != 10 || *date > kLastDate) return kLastDate;
  return *date;
}

// The LEFT JOIN keeps SKUs that have no stock row, with quantity 0 and warehouse 0. Such SKUs
// still appear when a warehouse is chosen, because of the k.id IS NULL test. Only SKUs with a
// non-empty expiry date are listed.
Result<Rows> ListContactLensStock(db::Database& db, const ContactLensFilter& p) {
  return rows_of(db,
                 "SELECT s.id AS sku_id, s.product_id, s.attr1_value AS sph, ifnull(s.batch_no, '') AS batch_no, "
                 "s.expiry_date, ifnull(s.sale_price, 0) AS sale_price, ifnull(k.quantity, 0) AS quantity, "
                 "ifnull(k.warehouse_id, 0) AS warehouse_id "
                 "FROM product_sku s LEFT JOIN stock_sku k ON k.sku_id = s.id "
                 "WHERE s.status = 1 AND ifnull(s.expiry_date, '') <> '' "
                 "AND (?1 <= 0 OR s.product_id = ?1) AND (?2 <= 0 OR k.warehouse_id = ?2 OR k.id IS NULL) "
                 "ORDER BY s.expiry_date, s.id, k.warehouse_id LIMIT 500",
                 {p.product_id, p.warehouse_id});
}

Result<std::vector<ExpiringLens>> ListExpiringContactLens(db::Database& db, const ExpiringFilter& filter) {
  auto p = filter;
  // Both 0 and negative values fall back to 90 days.
  if (p.days <= 0) p.days = 90;
  // Expiry is compared to the cut-off as text, so any date up to the cut-off qualifies,
  // already-expired ones included.
  auto rows = db.Query(
      "SELECT s.id, s.product_id, s.attr1_value, ifnull(s.batch_no, ''), s.expiry_date, SUM(k.quantity) "
      "FROM product_sku s JOIN stock_sku k ON k.sku_id = s.id "
      "WHERE s.status = 1 AND ifnull(s.expiry_date, '') <> '' AND s.expiry_date <= ? "
      "GROUP BY s.id HAVING SUM(k.quantity) > 0 ORDER BY s.expiry_date, s.id LIMIT 200",
      {local_cutoff_date(p.days)});
  if (!rows) return std::unexpected(rows.error());
  // One moment is used for every row, so all days_left values are measured from the same time.
  const auto at = now();
  std::vector<ExpiringLens> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    auto expiry = row.get_text(4);
    const auto left = days_left(expiry, at);
    list.push_back({.sku_id = row.get_int(0),
                    .product_id = row.get_int(1),
                    .sph = row.get_text(2),
                    .batch_no = row.get_text(3),
                    .expiry_date = std::move(expiry),
                    .quantity = row.get_double(5),
                    .days_left = left});
  }
  return list;
}

// Each power goes through lens_power_text so that it can equal the stored attribute texts exactly;
// od_rx and os_rx join those texts as "sph/cyl".
Result<RxMatches> MatchLensByRx(db::Database& db, const RxPowers& p) {
  LocationLookup locations(db);
  const auto od_sph = lens_power_text(p.od_sph);
  const auto od_cyl = lens_power_text(p.od_cyl);
  const auto os_sph = lens_power_text(p.os_sph);
  const auto os_cyl = lens_power_text(p.os_cyl);
  return RxMatches{.od_matches = matches_for(db, locations, od_sph, od_cyl, p.warehouse_id),
                   .os_matches = matches_for(db, locations, os_sph, os_cyl, p.warehouse_id),
                   .od_rx = od_sph + "/" + od_cyl,
                   .os_rx = os_sph + "/" + os_cyl};
}

}  // namespace orlu::industry::eyewear
