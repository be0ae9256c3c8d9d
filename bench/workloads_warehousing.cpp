// Workloads of the warehousing module's all-day reads: the temperature log
// list and the alert centre, on the generated 100k book with 100,000
// readings over 50 locations and 10,000 dated location-stock rows added to it
// once (the warehousing tables of that book are used by nothing else).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

// Row count that marks the readings as already added: monitored_book fills the book only while
// wh_temp_log holds fewer rows than this, so each benchmark can call it and the filling happens
// once per book file.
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
  // The raw connection below is opened on the same file as the book that env opened, so the timed
  // calls and the bare statements read the same rows.
  env.open(BookKind::kRows100k);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows100k).file);
  // A count from an earlier fill skips the rest. A partial count, say 99,999, goes on to empty all
  // three tables and refill them.
  if (raw->scalar("SELECT COUNT(*) FROM wh_temp_log") >= kReadings) return raw;
  // One transaction around the deletes and the inserts, so the rows are written in a single commit
  // rather than one per statement.
  raw->exec("BEGIN");
  // Readings and stock go before the locations they point at. Locations are reinserted with the
  // fixed ids 1 to 50, so old rows have to be cleared first.
  raw->exec("DELETE FROM wh_temp_log");
  raw->exec("DELETE FROM wh_location_stock");
  raw->exec("DELETE FROM wh_location");
  // Fifty locations with ids 1 to 50, all in the chilled zone with a 2 to 8 degree and 40 to 70
  // humidity range, so a 9.5 degree reading is outside its range.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
      "INSERT INTO wh_location (id, warehouse_id, node_type, name, path, temp_zone, temp_min, temp_max, "
      "humidity_min, humidity_max) SELECT i, 1, 'bin', 'C-' || i, '/' || i || '/', 'chilled', 2, 8, 40, 70 FROM n");
  // A reading every 263 minutes per location over the year from October
  // 2025 (half of them in the reports' half year), about one in twenty out of range.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
      "INSERT INTO wh_temp_log (warehouse_id, location_id, device_id, recorded_at, temperature, humidity, source, "
      "is_abnormal) SELECT 1, 1 + i % 50, 0, datetime('2025-10-01', '+' || (i / 50 * 263) || ' minutes'), "
      "CASE WHEN i % 20 = 0 THEN 9.5 ELSE 5 END, 55, 'api', CASE WHEN i % 20 = 0 THEN 1 ELSE 0 END FROM n");
  // Expiry dates spread over the year around today.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
      "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, expire_date, "
      "quantity) SELECT 1 + i % 1000, 0, 1, 1 + i % 50, 'B' || i, date('now', 'localtime', '+' || (i % 365 - 60) "
      "|| ' days'), 10 FROM n");
  // Ends the transaction opened above. Rows become visible to other connections only from here.
  raw->exec("COMMIT");
  return raw;
}

// Move count that marks the report data as present. reported_book adds moves, lines, leases and
// bills only below it.
constexpr std::int64_t kMoves = 5'000;

// The monitored book with confirmed and draft moves of four lines each over
// a year and 200 leases with a year of monthly bills, added once.
std::shared_ptr<RawDb> reported_book(Env& env) {
  // The readings and stock come first, through monitored_book's own check, so the report
  // benchmarks share that data with the list benchmarks.
  auto raw = monitored_book(env);
  if (raw->scalar("SELECT COUNT(*) FROM wh_move") >= kMoves) return raw;
  raw->exec("BEGIN");
  // Move lines and bills are deleted before the moves and leases they belong to. Moves and leases
  // are reinserted with fixed ids.
  raw->exec("DELETE FROM wh_move_item");
  raw->exec("DELETE FROM wh_move");
  raw->exec("DELETE FROM wh_lease_bill");
  raw->exec("DELETE FROM wh_lease");
  // Type cycles with i % 3, and dates spread from 2026-01-01 by i % 365 days. Every tenth move
  // (500 of 5,000) has status 0 and the other 4,500 have status 1, which is the only status
  // StockTurnover's baseline counts.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO wh_move (id, order_no, warehouse_id, move_type, move_date, status) SELECT i, 'MV' || i, 1, "
      "CASE i % 3 WHEN 0 THEN 'putaway' WHEN 1 THEN 'pick' ELSE 'relocate' END, "
      "date('2026-01-01', '+' || (i % 365) || ' days'), CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END FROM n");
  // i / 4 gives each move four lines. For example, i = 7 gives move 2, product 8 and quantity 1 +
  // 7 % 7 = 1.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
      "INSERT INTO wh_move_item (move_id, product_id, quantity) SELECT 1 + i / 4, 1 + i % 1000, 1 + i % 7 FROM n");
  // Every fourth lease is terminated, so 150 of the 200 are active.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
      "INSERT INTO wh_lease (id, lease_no, warehouse_id, status) SELECT i, 'LS' || i, 1, "
      "CASE WHEN i % 4 = 0 THEN 'terminated' ELSE 'active' END FROM n");
  // i / 200 steps the month and i % 200 the lease, so each lease gets one bill per month for the
  // twelve months of 2026. For example, i = 405 gives lease 6 in 2026-03, fully paid since 405 % 3
  // = 0. That makes 800 paid bills and 1,600 unpaid.
  raw->exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2399) "
      "INSERT INTO wh_lease_bill (lease_id, period_start, amount, paid_amount) SELECT 1 + i % 200, "
      "date('2026-01-01', '+' || (i / 200) || ' months'), 1000, CASE WHEN i % 3 = 0 THEN 1000 ELSE 0 END FROM n");
  // Commits the moves, lines, leases and bills together.
  raw->exec("COMMIT");
  return raw;
}

// The report request of warehouse 1 over the first half of 2026.
constexpr const char* kReportParams =
    R"({"warehouse_id":1,"start_date":"2026-01-01","end_date":"2026-06-30","days":30})";

// One report action against its bare statements, each run once per round.
Sides report_sides(Env& env, std::shared_ptr<RawDb> raw, const char* action, std::vector<std::string> sql) {
  // Statements are prepared at setup, outside the timed sides, so the baseline times only their
  // execution.
  std::vector<std::shared_ptr<Stmt>> stmts;
  for (const auto& text : sql) stmts.push_back(std::make_shared<Stmt>(raw->get(), text));
  // Prefixes the module name, giving for example "warehousing.StockTurnover".
  const std::string name = std::string("warehousing.") + action;
  // The module side calls through env with the action name and the fixed request text. It captures
  // env by reference and name by value.
  return {timed([&env, name] {
            env.call("PsiIndustryCall", Json::array({name, kReportParams}));
          }),
          timed([raw, stmts] {
            // Results are built and dropped. Each statement runs once per round, in the given
            // order.
            for (const auto& stmt : stmts) (void)rows_json(*stmt);
          }),
          [&env] { env.close(); }};
}

}  // namespace

// Stock totals cover 1,000 products and a quantity of 100,000. Active leases count 150. Bills sum
// to 2,400,000 with 800,000 paid.
ORLU_BENCHMARK({.order = 162,
                .name = "`WarehouseOverview`, 10,000 stock rows, 100,000 readings, 2,400 bills",
                .baseline = "the five figures' statements as bare SQL",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = reported_book(env);
                  // Only 1,000 of the 5,000 abnormal readings are listed.
                  return report_sides(
                      env, raw, "WarehouseOverview",
                      {"SELECT COUNT(DISTINCT product_id), COALESCE(SUM(quantity), 0) FROM wh_location_stock "
                       "WHERE warehouse_id = 1",
                       "SELECT s.id, s.product_id, COALESCE(p.name, ''), s.quantity FROM wh_location_stock s "
                       "LEFT JOIN product p ON p.id = s.product_id LEFT JOIN wh_location l ON l.id = s.location_id "
                       "WHERE s.expire_date <> '' AND s.expire_date <= date('now', 'localtime', '+30 days') AND "
                       "s.quantity > 0 AND s.warehouse_id = 1 ORDER BY s.expire_date, s.product_id",
                       std::string(kTempLogSelect) +
                           "WHERE t.warehouse_id = 1 AND t.is_abnormal = 1 ORDER BY t.recorded_at DESC, t.id DESC "
                           "LIMIT 1000",
                       "SELECT COUNT(*) FROM wh_lease WHERE status = 'active' AND warehouse_id = 1",
                       "SELECT COALESCE(SUM(b.amount), 0), COALESCE(SUM(b.paid_amount), 0) FROM wh_lease_bill b "
                       "WHERE b.lease_id IN (SELECT id FROM wh_lease WHERE warehouse_id = 1)"});
                }});

// Confirmed moves dated 2026-01-01 to 2026-06-30, that is offsets 0 to 180 of i % 365, with their
// lines summed per product and per move type.
ORLU_BENCHMARK({.order = 163,
                .name = "`StockTurnover`, half a year of 20,000 move lines",
                .baseline = "the grouped join as bare SQL",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = reported_book(env);
                  return report_sides(
                      env, raw, "StockTurnover",
                      {"SELECT i.product_id, COALESCE(pr.name, ''), COALESCE(pr.code, ''), "
                       "SUM(CASE WHEN m.move_type = 'putaway' THEN i.quantity ELSE 0 END), "
                       "SUM(CASE WHEN m.move_type = 'pick' THEN i.quantity ELSE 0 END), "
                       "SUM(CASE WHEN m.move_type = 'relocate' THEN i.quantity ELSE 0 END) FROM wh_move_item i "
                       "JOIN wh_move m ON m.id = i.move_id LEFT JOIN product pr ON pr.id = i.product_id "
                       "WHERE m.status = 1 AND m.warehouse_id = 1 AND m.move_date >= '2026-01-01' AND "
                       "m.move_date <= '2026-06-30' GROUP BY i.product_id ORDER BY SUM(i.quantity) DESC"});
                }});

// recorded_at is text in datetime's form, so the string bounds select the first half of 2026.
// TOTAL gives a float sum per location.
ORLU_BENCHMARK({.order = 164,
                .name = "`TempCompliance`, half a year of a year's 100,000 readings over 50 locations",
                .baseline = "the readings grouped per location, a range on their time",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = reported_book(env);
                  return report_sides(env, raw, "TempCompliance",
                                      {"SELECT t.location_id, IFNULL(l.name, ''), IFNULL(l.temp_zone, ''), n, a "
                                       "FROM (SELECT location_id, COUNT(*) AS n, TOTAL(is_abnormal) AS a FROM "
                                       "wh_temp_log WHERE recorded_at >= '2026-01-01' AND recorded_at < "
                                       "'2026-07-01' AND warehouse_id = 1 GROUP BY location_id) t LEFT JOIN "
                                       "wh_location l ON l.id = t.location_id ORDER BY t.location_id"});
                }});

// substr(period_start, 1, 7) keeps "YYYY-MM", grouping six months of 200 bills each, with an
// amount of 200,000 per month.
ORLU_BENCHMARK({.order = 165,
                .name = "`LeaseRevenue`, 2,400 bills of 200 leases",
                .baseline = "the bills grouped by month as bare SQL",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = reported_book(env);
                  return report_sides(env, raw, "LeaseRevenue",
                                      {"SELECT substr(b.period_start, 1, 7) AS month, SUM(b.amount), "
                                       "SUM(b.paid_amount) FROM wh_lease_bill b WHERE b.lease_id IN (SELECT id FROM "
                                       "wh_lease WHERE warehouse_id = 1) AND b.period_start >= '2026-01-01' AND "
                                       "b.period_start <= '2026-06-30' GROUP BY month ORDER BY month"});
                }});

// Needs only the readings, so it uses monitored_book without the move and lease data.
ORLU_BENCHMARK({.order = 160,
                .name = "`ListTempLogs`, newest 200 of 100,000 readings",
                .baseline = "same join on the time index as bare SQL",
                .runs = 41,
                .setup = [](Env& env) -> Sides {
                  auto raw = monitored_book(env);
                  // Fifty readings share each timestamp, so the 200 rows span four timestamps and
                  // t.id DESC fixes the order within each.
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
                  // No warehouse filter here. Expiry offsets 0 to 90 of i % 365 fall within 30
                  // days of the fill day, which is 91 residues times 28 rows, or 2,548 rows. The
                  // dates stay fixed after the first fill while 'now' moves on.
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
                  // Abnormal readings come from i values that are multiples of 20, which map to
                  // locations 1, 11, 21, 31 and 41 only.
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
