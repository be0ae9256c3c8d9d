/*
 * Stores one alert setting per product and evaluates the active ones against the current SKU
 * stock. GetStockAlerts reads each active setting into an ActiveSetting, runs either the series
 * checks or the per-SKU check on it, then the expiry check, and every helper appends to one shared
 * list in setting order. Only active SKUs (status 1) are counted. A query that fails inside a
 * helper adds nothing or, for the series check, counts as zero stock.
 */
#include "industry/eyewear/stock_alerts.h"

#include <cstdint>
#include <utility>
#include <variant>

#include "base/clock.h"
#include "base/json.h"
#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/contact_lenses.h"

namespace orlu::industry::eyewear {

namespace {

constexpr const char* kNeedId = "参数错误：需要 id";
constexpr const char* kSeries = "series";
constexpr const char* kSku = "sku";
constexpr std::int64_t kDefaultWarnDays = 90;

// One active setting as the evaluation reads it.
struct ActiveSetting {
  std::int64_t product_id = 0;
  std::string product_name;
  std::string alert_mode;
  std::int64_t series_min_total = 0;
  std::int64_t series_min_variety = 0;
  std::int64_t sku_min_qty = 0;
  std::int64_t expiry_warn_days = 0;
};

StockAlert alert_of(const char* type, const ActiveSetting& s) {
  StockAlert alert;
  alert.type = type;
  alert.product_id = s.product_id;
  alert.product_name = s.product_name;
  return alert;
}

using Alerts = std::vector<StockAlert>;

// The inner query sums each active SKU's stock over all warehouses, a SKU with no stock row
// counting as 0; the outer one totals those sums and counts the SKUs above zero, so SKUs holding
// 4, 0 and -1 give a total of 3 and a variety of 1.
void series_alerts(db::Database& db, const ActiveSetting& s, Alerts& alerts) {
  double total = 0;
  std::int64_t variety = 0;
  auto row = db.QueryRow(
      "SELECT ifnull(SUM(q), 0), ifnull(SUM(q > 0), 0) FROM ("
      "SELECT ifnull(SUM(k.quantity), 0) AS q FROM product_sku s LEFT JOIN stock_sku k ON k.sku_id = s.id "
      "WHERE s.product_id = ? AND s.status = 1 GROUP BY s.id)",
      {s.product_id});
  if (row && *row) {
    total = (*row)->get_double(0);
    variety = (*row)->get_int(1);
  }
  // Here and below, a threshold of 0 or below switches its check off.
  if (s.series_min_total > 0 && total < static_cast<double>(s.series_min_total)) {
    auto alert = alert_of("series_total", s);
    alert.current = total;
    alert.threshold = s.series_min_total;
    alerts.push_back(std::move(alert));
  }
  if (s.series_min_variety > 0 && variety < s.series_min_variety) {
    auto alert = alert_of("series_variety", s);
    alert.current = variety;
    alert.threshold = s.series_min_variety;
    alerts.push_back(std::move(alert));
  }
}

void sku_alerts(db::Database& db, const ActiveSetting& s, Alerts& alerts) {
  // HAVING keeps SKUs whose summed stock is below the minimum; with a minimum of 0 only SKUs below
  // zero are listed.
  auto rows = db.Query(
      "SELECT s.id, s.attr1_value, ifnull(s.attr2_value, ''), ifnull(SUM(k.quantity), 0) AS q "
      "FROM product_sku s LEFT JOIN stock_sku k ON k.sku_id = s.id "
      "WHERE s.product_id = ? AND s.status = 1 GROUP BY s.id HAVING q < ? ORDER BY s.id",
      {s.product_id, s.sku_min_qty});
  if (!rows) return;
  for (const auto& row : *rows) {
    auto alert = alert_of("sku_low", s);
    alert.sku_id = row.get_int(0);
    // Both attributes joined by one space; a missing second attribute leaves a trailing space.
    alert.sku_attrs = row.get_text(1) + " " + row.get_text(2);
    alert.current = row.get_double(3);
    alert.threshold = s.sku_min_qty;
    alerts.push_back(std::move(alert));
  }
}

void expiry_alerts(db::Database& db, const ActiveSetting& s, SystemTime at, Alerts& alerts) {
  // The inner join and the positive-sum test keep only SKUs actually in stock; there is no lower
  // date bound, so already expired SKUs stay listed, earliest expiry first. Dates compare as text
  // against the cutoff.
  auto rows = db.Query(
      "SELECT s.id, s.attr1_value, ifnull(s.batch_no, ''), s.expiry_date, SUM(k.quantity) "
      "FROM product_sku s JOIN stock_sku k ON k.sku_id = s.id "
      "WHERE s.product_id = ? AND s.status = 1 AND ifnull(s.expiry_date, '') <> '' AND s.expiry_date <= ? "
      "GROUP BY s.id HAVING SUM(k.quantity) > 0 ORDER BY s.expiry_date, s.id",
      {s.product_id, local_cutoff_date(s.expiry_warn_days)});
  if (!rows) return;
  for (const auto& row : *rows) {
    auto alert = alert_of("expiry", s);
    auto expiry = row.get_text(3);
    alert.sku_id = row.get_int(0);
    alert.sku_attrs = row.get_text(1);
    alert.batch_no = row.get_text(2);
    alert.days_left = days_left(expiry, at);
    alert.expiry_date = std::move(expiry);
    alert.current = row.get_double(4);
    alerts.push_back(std::move(alert));
  }
}

}  // namespace

void to_json(Json& j, const StockAlert& alert) {
  j = Json{{"type", alert.type}, {"product_id", alert.product_id}, {"product_name", alert.product_name}};
  if (alert.sku_id) j["sku_id"] = *alert.sku_id;
  if (alert.sku_attrs) j["sku_attrs"] = *alert.sku_attrs;
  if (alert.batch_no) j["batch_no"] = *alert.batch_no;
  if (alert.days_left) j["days_left"] = *alert.days_left;
  if (alert.expiry_date) j["expiry_date"] = *alert.expiry_date;
  // current is written as whichever alternative it holds: a real for stock amounts, an integer for
  // the variety count.
  std::visit([&](auto current) { j["current"] = current; }, alert.current);
  if (alert.threshold) j["threshold"] = *alert.threshold;
}

Result<Rows> ListStockAlertConfigs(db::Database& db) {
  return rows_of(db,
                 "SELECT c.id, c.product_id, ifnull(p.name, '') AS product_name, "
                 "ifnull(c.alert_mode, '') AS alert_mode, ifnull(c.series_min_total, 0) AS series_min_total, "
                 "ifnull(c.series_min_variety, 0) AS series_min_variety, ifnull(c.sku_min_qty, 0) AS sku_min_qty, "
                 "ifnull(c.expiry_warn_days, 0) AS expiry_warn_days, ifnull(c.is_active, 0) AS is_active, "
                 "ifnull(c.created_at, '') AS created_at "
                 "FROM stock_alert_config c LEFT JOIN product p ON p.id = c.product_id ORDER BY c.id DESC");
}

Status SaveStockAlertConfig(db::Database& db, const AlertConfig& config) {
  if (config.product_id <= 0) return fail(ErrorKind::invalid_input, kNeedProduct);
  auto c = config;
  // Copied so the defaults can be filled in: any mode other than the two known ones becomes
  // series, and a warning period of 0 or below becomes 90 days.
  if (c.alert_mode != kSeries && c.alert_mode != kSku) c.alert_mode = kSeries;
  if (c.expiry_warn_days <= 0) c.expiry_warn_days = kDefaultWarnDays;
  // ON CONFLICT on product_id turns a second save for the same product into an update of the
  // existing row.
  auto done = db::run(db,
                      "INSERT INTO stock_alert_config (product_id, alert_mode, series_min_total, series_min_variety, "
                      "sku_min_qty, expiry_warn_days, is_active) VALUES (?, ?, ?, ?, ?, ?, ?) "
                      "ON CONFLICT(product_id) DO UPDATE SET alert_mode = excluded.alert_mode, "
                      "series_min_total = excluded.series_min_total, "
                      "series_min_variety = excluded.series_min_variety, sku_min_qty = excluded.sku_min_qty, "
                      "expiry_warn_days = excluded.expiry_warn_days, is_active = excluded.is_active",
                      {c.product_id, c.alert_mode, c.series_min_total, c.series_min_variety, c.sku_min_qty,
                       c.expiry_warn_days, c.is_active});
  return done;
}

Status DeleteStockAlertConfig(db::Database& db, const RecordId& p) {
  if (p.id <= 0) return fail(ErrorKind::invalid_input, kNeedId);
  return db::run(db, "DELETE FROM stock_alert_config WHERE id = ?", {p.id});
}

Result<std::vector<StockAlert>> GetStockAlerts(db::Database& db) {
  auto rows = db.Query(
      "SELECT c.product_id, ifnull(p.name, ''), ifnull(c.alert_mode, ''), ifnull(c.series_min_total, 0), "
      "ifnull(c.series_min_variety, 0), ifnull(c.sku_min_qty, 0), ifnull(c.expiry_warn_days, 0) "
      "FROM stock_alert_config c LEFT JOIN product p ON p.id = c.product_id WHERE c.is_active = 1 ORDER BY c.id");
  if (!rows) return std::unexpected(rows.error());
  // Taken once so every expiry alert of one evaluation counts its days left from the same moment.
  const auto at = now();
  Alerts alerts;
  for (const auto& row : *rows) {
    const ActiveSetting s{row.get_int(0), row.get_text(1), row.get_text(2), row.get_int(3),
                          row.get_int(4), row.get_int(5),  row.get_int(6)};
    // Any mode other than series, including an empty one, runs the per-SKU check.
    if (s.alert_mode == kSeries) series_alerts(db, s, alerts);
    else sku_alerts(db, s, alerts);
    expiry_alerts(db, s, at, alerts);
  }
  return alerts;
}

}  // namespace orlu::industry::eyewear
