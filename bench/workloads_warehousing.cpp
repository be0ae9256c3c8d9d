// Workloads of the warehousing module's all-day reads: the temperature log
// list and the alert centre, on the generated 100k book with 100,000
// readings over 50 locations and 10,000 dated location-stock rows added to it
// once (the warehousing tables of that book are used by nothing else).
#include <memory>
#include <string>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

constexpr std::int64_t kReadings = 100'000;

// The reading list's statement: readings with their location's name, zone
// and ranges, newest first.
constexpr const char* kTempLogSelect =
    "SELECT t.id AS id, t.warehouse_id AS warehouse_id, t.location_id AS location_id, "
    "COALESCE(l.name, '') AS location_name, COALESCE(l.temp_zone, '') AS temp_zone, "
    "COALESCE(l.temp_min, 0) AS temp_min, COALESCE(l.temp_max, 0) AS temp_max, "
    "COALESCE(l.humidity_min, 0) AS humidity_min, COALESCE(l.humidity_max, 0) AS humidity_max, "
    "t.device_id AS device_id, t.recorded_at AS recorded_at, t.temperature AS temperature, t.humidity AS humidity, "
    "COALESCE(t.source, '') AS source, COALESCE(t.is_abnormal, 0) AS is_abnormal, COALESCE(t.remark, '') AS remark "
    "FROM wh_temp_log t LEFT JOIN wh_location l ON l.id = t.location_id ";

// Opens the 100k book and gives it its readings and location stock once.
std::shared_ptr<RawDb> monitored_book(Env& env) {
  env.open(BookKind::kRows100k);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows100k).file);
  if (raw->scalar("SELECT COUNT(*) FROM wh_temp_log") >= kReadings) return raw;
  raw->exec("BEGIN");
  raw->exec("DELETE FROM wh_temp_log");
  raw->exec("DELETE FROM wh_location_stock");
  raw->exec("DELETE FROM wh_location");
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
      "INSERT INTO wh_location (id, warehouse_id, node_type, name, path, temp_zone, temp_min, temp_max, "
      "humidity_min, humidity_max) SELECT i, 1, 'bin', 'C-' || i, '/' || i || '/', 'chilled', 2, 8, 40, 70 FROM n");
  // One reading a minute per location, about one in twenty out of range.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
      "INSERT INTO wh_temp_log (warehouse_id, location_id, device_id, recorded_at, temperature, humidity, source, "
      "is_abnormal) SELECT 1, 1 + i % 50, 0, datetime('2026-01-01', '+' || (i / 50) || ' minutes'), "
      "CASE WHEN i % 20 = 0 THEN 9.5 ELSE 5 END, 55, 'api', CASE WHEN i % 20 = 0 THEN 1 ELSE 0 END FROM n");
  // Expiry dates spread over the year around today.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
      "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, expire_date, "
      "quantity) SELECT 1 + i % 1000, 0, 1, 1 + i % 50, 'B' || i, date('now', 'localtime', '+' || (i % 365 - 60) "
      "|| ' days'), 10 FROM n");
  raw->exec("COMMIT");
  return raw;
}

}  // namespace

ORLU_BENCHMARK({.order = 160,
                .name = "`ListTempLogs`, newest 200 of 100,000 readings",
                .baseline = "same join on the time index as bare SQL",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = monitored_book(env);
                  auto stmt = std::make_shared<Stmt>(
                      raw->get(), std::string(kTempLogSelect) + "ORDER BY t.recorded_at DESC, t.id DESC LIMIT 200");
                  return {timed([&env] {
                            env.call("PsiIndustryCall", Json::array({"warehousing.ListTempLogs", "{}"}));
                          }),
                          timed([raw, stmt] { (void)rows_json(*stmt); }), [&env] { env.close(); }};
                }});

ORLU_BENCHMARK({.order = 161,
                .name = "`ListAlertCenter`, 30 days, 10,000 stock rows, 100,000 readings",
                .baseline = "the expiring rows and the 100 newest abnormal readings as bare SQL",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = monitored_book(env);
                  auto expiring = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT s.id AS id, s.product_id AS product_id, COALESCE(s.sku_id, 0) AS sku_id, "
                      "COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code, "
                      "s.warehouse_id AS warehouse_id, s.location_id AS location_id, "
                      "COALESCE(l.name, '') AS location_name, COALESCE(l.code, '') AS location_code, "
                      "COALESCE(s.batch_no, '') AS batch_no, COALESCE(s.prod_date, '') AS prod_date, "
                      "COALESCE(s.expire_date, '') AS expire_date, s.quantity AS quantity, "
                      "s.cost_price AS cost_price, COALESCE(s.updated_at, '') AS updated_at "
                      "FROM wh_location_stock s LEFT JOIN product p ON p.id = s.product_id "
                      "LEFT JOIN wh_location l ON l.id = s.location_id WHERE s.expire_date <> '' AND "
                      "s.expire_date <= date('now', 'localtime', '+30 days') AND s.quantity > 0 "
                      "ORDER BY s.expire_date, s.product_id");
                  auto alerts = std::make_shared<Stmt>(
                      raw->get(), std::string(kTempLogSelect) +
                                      "WHERE t.is_abnormal = 1 ORDER BY t.recorded_at DESC, t.id DESC LIMIT 100");
                  return {timed([&env] {
                            env.call("PsiIndustryCall", Json::array({"warehousing.ListAlertCenter", "{\"days\":0}"}));
                          }),
                          timed([raw, expiring, alerts] {
                            (void)rows_json(*expiring);
                            (void)rows_json(*alerts);
                          }),
                          [&env] { env.close(); }};
                }});

}  // namespace orlu::bench
