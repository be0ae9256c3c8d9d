// Workloads of the eyewear module's figures: the report and the business
// analysis over one month of the generated optical shop (100k prescriptions,
// processing orders and visits, 100k sales lines, 10,000 members and lens SKUs).
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

// Each figure written by hand as its one query; ?1 and ?2 the range.
const std::vector<std::string> kReportSql = {
    "SELECT COUNT(*) FROM prescription WHERE rx_date >= ?1 AND rx_date <= ?2",
    "SELECT status, COUNT(*) FROM processing_order WHERE order_date >= ?1 AND order_date <= ?2 GROUP BY status",
    "SELECT COUNT(*), total(final_amount) FROM processing_order WHERE order_date >= ?1 AND order_date <= ?2",
    "SELECT COUNT(*), total(balance) FROM vip_member WHERE status = 1",
    "SELECT total(amount) FROM vip_balance_log WHERE biz_type = 'recharge'",
    "SELECT p.name AS product_name, s.attr1_value AS sph, s.attr2_value AS cyl, total(k.quantity) AS quantity "
    "FROM product_sku s JOIN stock_sku k ON k.sku_id = s.id LEFT JOIN product p ON p.id = s.product_id "
    "WHERE s.status = 1 GROUP BY s.id ORDER BY quantity DESC LIMIT 10",
    "SELECT rx_date, COUNT(*) FROM prescription WHERE rx_date >= date('now', '-7 days') GROUP BY rx_date",
    "SELECT process_mode, COUNT(*) FROM processing_order WHERE order_date >= ?1 AND order_date <= ?2 "
    "GROUP BY process_mode",
};

// The six analysis figures, all bound to the same month. The category figure prices each sold line
// at the stock row's cost_price for the order's warehouse, so its cost is today's cost, not the
// cost at sale time.
const std::vector<std::string> kAnalysisSql = {
    "SELECT COUNT(*) FROM prescription WHERE rx_date >= ?1 AND rx_date <= ?2",
    "SELECT COUNT(DISTINCT r.id), COUNT(DISTINCT o.id), total(o.final_amount) FROM prescription r "
    "JOIN processing_order o ON o.prescription_id = r.id WHERE o.status <> 'cancelled' "
    "AND r.rx_date >= ?1 AND r.rx_date <= ?2",
    "SELECT c.name, total(i.amount), total(i.quantity * i.unit_factor * st.cost_price), total(i.quantity) "
    "FROM sales_order o JOIN sales_order_item i ON i.order_id = o.id LEFT JOIN product p ON p.id = i.product_id "
    "LEFT JOIN product_category c ON c.id = p.category_id "
    "LEFT JOIN stock st ON st.product_id = i.product_id AND st.warehouse_id = o.warehouse_id "
    "WHERE o.status = 1 AND o.order_date >= ?1 AND o.order_date <= ?2 GROUP BY c.name ORDER BY 2 DESC",
    "SELECT r.optometrist, COUNT(DISTINCT r.id), COUNT(DISTINCT o.id), total(o.final_amount) AS amount "
    "FROM prescription r LEFT JOIN processing_order o ON o.prescription_id = r.id AND o.status <> 'cancelled' "
    "WHERE r.rx_date >= ?1 AND r.rx_date <= ?2 GROUP BY r.optometrist ORDER BY amount DESC",
    "SELECT COUNT(*), SUM(review_status = 'visited') FROM customer_eyewear "
    "WHERE next_review_date >= ?1 AND next_review_date <= ?2",
    "SELECT COUNT(*), SUM(EXISTS (SELECT 1 FROM member_visit w WHERE w.member_id = v.member_id AND w.id > v.id)) "
    "FROM member_visit v WHERE v.next_visit_date >= ?1 AND v.next_visit_date <= ?2",
};

// Builds one benchmark pair over the same book and month. The first timed side sends `action` with
// the month as JSON text to the program, and the second runs the same figures as bare statements
// on a second connection to the book's file. The third closes the environment. The connection and
// statements sit in shared pointers copied into the lambdas, so they outlive this call. `env` is
// captured by reference and must outlive the returned Sides.
Sides figures(Env& env, const char* action, const std::vector<std::string>& sql) {
  env.open(BookKind::kEyewear100k);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kEyewear100k).file);
  auto stmts = std::make_shared<std::vector<std::unique_ptr<Stmt>>>();
  // Every statement is prepared here, during setup, so SQL compilation stays out of the timed
  // baseline.
  for (const auto& text : sql) stmts->push_back(std::make_unique<Stmt>(raw->get(), text));
  // The month before today, as the report page opens with it.
  Stmt month(raw->get(), "SELECT date('now', 'localtime', '-1 month'), date('now', 'localtime')");
  // With no row there is no range to bind, so the workload stops instead of timing empty queries.
  if (!month.step()) fail_workload("no dates");
  const std::string from = month.text_at(0);
  const std::string to = month.text_at(1);
  // Resetting lets the date statement finish its read before the timed runs use the same
  // connection.
  month.reset();
  // Both sides get the same two dates: the program as an object with date_from and date_to, the
  // baseline as ?1 and ?2.
  const std::string params = Json({{"date_from", from}, {"date_to", to}}).dump();
  return {timed([&env, action, params] {
            env.call("PsiIndustryCall", Json::array({action, params}));
          }),
          timed([raw, stmts, from, to] {
            Json answer = Json::array();
            for (auto& s : *stmts) {
              // Statements without placeholders are left unbound: the member balance, the recharge
              // total, the top-ten stock and the last-seven-days figures. Every other statement
              // takes from as ?1 and to as ?2, rebound on each run.
              if (sqlite3_bind_parameter_count(s->get()) > 0) s->bind(1, from).bind(2, to);
              answer.push_back(rows_json(*s));
            }
          }),
          [&env] { env.close(); }};
}

}  // namespace

// Order 160: the eight report statements above, timed against the report action on the eyewear
// book.
ORLU_BENCHMARK({.order = 160,
                .name = "`GetEyewearReport`, one month of 100k prescriptions and processing orders",
                .baseline = "the eight figures as hand-written queries",
                .setup = [](Env& env) { return figures(env, "GetEyewearReport", kReportSql); }});

// Order 161: the six analysis statements, each bound to the month, against the analysis action.
ORLU_BENCHMARK({.order = 161,
                .name = "`GetEyewearAnalysis`, one month of 100k prescriptions, orders, visits and sales lines",
                .baseline = "the six figures as hand-written queries",
                .setup = [](Env& env) { return figures(env, "GetEyewearAnalysis", kAnalysisSql); }});

}  // namespace orlu::bench
