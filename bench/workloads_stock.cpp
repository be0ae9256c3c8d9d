// Workloads of the read-only stock views and the home page: the stock list,
// the stock log and the two dashboard calls, on the generated 1M book
// (10,000 products with stock, 1M journal rows, 100,000 sales orders).
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

// One figure of a statement that yields one number.
double figure(Stmt& s) {
  // Only the first column of the first row is read, and a statement that yields no row counts as
  // 0.
  double value = s.step() ? s.double_at(0) : 0;
  // The reset lets the same prepared statement start over on the next timed run; without it, the
  // next step would continue the finished statement instead of yielding the figure again.
  s.reset();
  return value;
}

// The order number comes from the table that biz_type names, and any other type or a missing order
// gives '' through COALESCE. Amount is quantity times price, and the trailing space lets a WHERE
// or ORDER BY be appended directly.
constexpr const char* kJournalSelect =
    "SELECT l.id AS id, l.biz_type AS biz_type, l.biz_id AS biz_id, "
    "COALESCE(CASE l.biz_type WHEN 'sales' THEN (SELECT order_no FROM sales_order WHERE id = l.biz_id) "
    "WHEN 'purchase' THEN (SELECT order_no FROM purchase_order WHERE id = l.biz_id) "
    "WHEN 'adjust' THEN (SELECT order_no FROM stock_adjust WHERE id = l.biz_id) "
    "WHEN 'transfer' THEN (SELECT order_no FROM stock_transfer WHERE id = l.biz_id) END, '') AS order_no, "
    "l.product_id AS product_id, COALESCE(p.code, '') AS product_code, COALESCE(p.name, '') AS product_name, "
    "COALESCE(p.unit, '') AS unit, l.warehouse_id AS warehouse_id, COALESCE(w.name, '') AS warehouse_name, "
    "l.direction AS direction, l.quantity AS quantity, l.price AS price, l.quantity * l.price AS amount, "
    "l.created_at AS created_at FROM stock_log l LEFT JOIN product p ON p.id = l.product_id "
    "LEFT JOIN warehouse w ON w.id = l.warehouse_id ";

// Builds both sides of a stock-log workload: the program's PsiListStockLog call, and one bare
// statement over the same journal. The statement covers every product, or only one product when
// one_product is set.
Sides stock_log(Env& env, bool one_product) {
  env.open(BookKind::kRows1M);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
  // The product of the highest journal id, so the filtered query always has at least that newest
  // row to return.
  const std::int64_t product = raw->scalar("SELECT product_id FROM stock_log ORDER BY id DESC LIMIT 1");
  // The statement is prepared once here, so the timed side only binds and steps. In the filtered
  // form, ?1 is the product bound on each run.
  auto stmt =
      std::make_shared<Stmt>(raw->get(), std::string(kJournalSelect) + (one_product ? "WHERE l.product_id = ?1 " : "") +
                                             "ORDER BY l.id DESC LIMIT 500");
  // The program side passes 0 as the product when unfiltered, along with three empty strings. The
  // product is captured by value because setup's locals end when it returns.
  return {timed([&env, one_product, product] {
            env.call("PsiListStockLog", Json::array({one_product ? product : 0, "", "", ""}));
          }),
          timed([raw, stmt, one_product, product] {
            // Without the filter the statement has no parameter, so nothing is bound. The shared
            // pointer to raw, captured next to stmt, keeps the connection open as long as the
            // statement is used.
            if (one_product) stmt->bind(1, product);
            (void)rows_json(*stmt);
          }),
          [&env] { env.close(); }};
}

}  // namespace

// The program lists the stock rows with nonzero quantity together with product and warehouse
// details, and is compared against one bare join ordered by product name.
ORLU_BENCHMARK({.order = 150,
                .name = "`PsiListStock`, 10,000 rows",
                .baseline = "one query with product and warehouse joined",
                .setup = [](Env& env) -> Sides {
                  // The book is opened through env first, and the bare side then opens its own
                  // connection to the same file.
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // Zero-quantity rows are left out, and stock_value is quantity times cost_price.
                  // The LEFT JOINs with COALESCE keep a stock row whose product or warehouse is
                  // missing, giving it '' for those fields.
                  auto stmt = std::make_shared<Stmt>(
                      raw->get(),
                      "SELECT s.product_id AS product_id, COALESCE(p.code, '') AS product_code, "
                      "COALESCE(p.name, '') AS product_name, COALESCE(p.spec, '') AS spec, COALESCE(p.unit, '') "
                      "AS unit, s.warehouse_id AS warehouse_id, COALESCE(w.name, '') AS warehouse_name, "
                      "s.quantity AS quantity, s.cost_price AS cost_price, s.quantity * s.cost_price AS stock_value "
                      "FROM stock s LEFT JOIN product p ON p.id = s.product_id LEFT JOIN warehouse w "
                      "ON w.id = s.warehouse_id WHERE s.quantity <> 0 ORDER BY p.name");
                  // The sides are, in order: the program's timed call, the bare timed call, and
                  // the teardown that closes the book. The bare lambda holds raw and stmt by
                  // shared pointer, so both outlive setup.
                  return {timed([&env] { env.call("PsiListStock", Json::array({""})); }),
                          timed([raw, stmt] { (void)rows_json(*stmt); }), [&env] { env.close(); }};
                }});

// Unfiltered journal: ORDER BY l.id DESC LIMIT 500 lets the database walk ids backwards and stop
// after 500 of the 1M rows.
ORLU_BENCHMARK({.order = 151,
                .name = "`PsiListStockLog`, newest 500 of 1M journal rows",
                .baseline = "one query backwards on the journal's ids",
                .setup = [](Env& env) { return stock_log(env, false); }});

// Same journal query restricted to the product of the newest row, which is bound afresh on each
// run.
ORLU_BENCHMARK({.order = 152,
                .name = "`PsiListStockLog` for one product at 1M",
                .baseline = "one query on the journal's product index",
                .setup = [](Env& env) { return stock_log(env, true); }});

// The dashboard call is timed against eight single-number statements stepped one after another.
ORLU_BENCHMARK({.order = 153,
                .name = "`PsiDashboard` at 1M",
                .baseline = "the eight figures as bare prepared statements",
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  // The statements sit in a vector shared with the timed lambda, so they stay
                  // prepared after setup returns.
                  auto stmts = std::make_shared<std::vector<std::unique_ptr<Stmt>>>();
                  // The figures are: active undeleted products; distinct active customers and
                  // suppliers by type code; the value of positive stock; and today's and this
                  // month's purchase and sales totals. TOTAL gives 0.0 rather than NULL when no
                  // row matches. The month test is LIKE on the 'YYYY-MM' prefix followed by '%'.
                  for (const char* sql :
                       {"SELECT COUNT(*) FROM product WHERE status = 1 AND COALESCE(deleted_at, '') = ''",
                        "SELECT COUNT(DISTINCT l.partner_id) FROM partner_type_link l JOIN partner_type t ON "
                        "t.id = l.type_id JOIN partner p ON p.id = l.partner_id WHERE t.code = 'customer' AND "
                        "p.status = 1",
                        "SELECT COUNT(DISTINCT l.partner_id) FROM partner_type_link l JOIN partner_type t ON "
                        "t.id = l.type_id JOIN partner p ON p.id = l.partner_id WHERE t.code = 'supplier' AND "
                        "p.status = 1",
                        "SELECT TOTAL(quantity * cost_price) FROM stock WHERE quantity > 0",
                        "SELECT TOTAL(total_amount) FROM purchase_order WHERE order_date = date('now', "
                        "'localtime')",
                        "SELECT TOTAL(total_amount) FROM sales_order WHERE order_date = date('now', 'localtime')",
                        "SELECT TOTAL(total_amount) FROM purchase_order WHERE order_date LIKE "
                        "strftime('%Y-%m', 'now', 'localtime') || '%'",
                        "SELECT TOTAL(total_amount) FROM sales_order WHERE order_date LIKE "
                        "strftime('%Y-%m', 'now', 'localtime') || '%'"}) {
                    stmts->push_back(std::make_unique<Stmt>(raw->get(), sql));
                  }
                  // The figures are summed only so each result is read; the sum is then discarded.
                  return {timed([&env] { env.call("PsiDashboard"); }), timed([raw, stmts] {
                            double sum = 0;
                            for (auto& s : *stmts) sum += figure(*s);
                            (void)sum;
                          }),
                          [&env] { env.close(); }};
                }});

// Four statements, each read in full as JSON rows, stand against the program's extra dashboard
// call.
ORLU_BENCHMARK({.order = 154,
                .name = "`PsiDashboardExtra` at 1M",
                .baseline = "recent orders, the two trend groupings and low stock as bare prepared statements",
                .setup = [](Env& env) -> Sides {
                  env.open(BookKind::kRows1M);
                  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
                  auto stmts = std::make_shared<std::vector<std::unique_ptr<Stmt>>>();
                  // The first statement merges purchase and sales orders with UNION ALL and keeps
                  // the eight newest by date, then id. The trend groupings cover today and the six
                  // days before. Low stock totals each product's quantity across warehouses and
                  // keeps products below their minimum, largest gap first. A NULL track_stock
                  // counts as tracked.
                  for (const char* sql :
                       {"SELECT * FROM (SELECT o.id AS id, o.order_no AS order_no, 'purchase' AS biz_type, "
                        "COALESCE(p.name, '') AS party_name, o.order_date AS order_date, o.total_amount AS "
                        "total_amount FROM purchase_order o LEFT JOIN partner p ON p.id = o.supplier_id UNION ALL "
                        "SELECT o.id, o.order_no, 'sales', COALESCE(p.name, ''), o.order_date, o.total_amount "
                        "FROM sales_order o LEFT JOIN partner p ON p.id = o.customer_id) "
                        "ORDER BY order_date DESC, id DESC LIMIT 8",
                        "SELECT order_date, SUM(total_amount) FROM purchase_order WHERE order_date >= "
                        "date('now', 'localtime', '-6 days') GROUP BY order_date",
                        "SELECT order_date, SUM(total_amount) FROM sales_order WHERE order_date >= "
                        "date('now', 'localtime', '-6 days') GROUP BY order_date",
                        "SELECT *, min_stock - current_qty AS gap FROM (SELECT p.id AS product_id, p.code AS "
                        "product_code, p.name AS product_name, p.unit AS unit, p.min_stock AS min_stock, "
                        "(SELECT TOTAL(s.quantity) FROM stock s WHERE s.product_id = p.id) AS current_qty "
                        "FROM product p WHERE p.status = 1 AND COALESCE(p.deleted_at, '') = '' AND "
                        "COALESCE(p.track_stock, 1) = 1 AND p.min_stock > 0) WHERE current_qty < min_stock "
                        "ORDER BY gap DESC"}) {
                    // Each statement is prepared once on the bare connection, so runs time only
                    // stepping and the conversion of rows.
                    stmts->push_back(std::make_unique<Stmt>(raw->get(), sql));
                  }
                  return {timed([&env] { env.call("PsiDashboardExtra"); }), timed([raw, stmts] {
                            // Every statement's rows are converted to JSON and dropped, matching
                            // the work of building the answer.
                            for (auto& s : *stmts) (void)rows_json(*s);
                          }),
                          [&env] { env.close(); }};
                }});

}  // namespace orlu::bench
