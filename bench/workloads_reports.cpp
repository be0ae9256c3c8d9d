// Workloads of the report centre on the generated 1M book (100,000 sales
// orders over the last year, 1M journal rows, 10,000 products with stock),
// each over the last 30 days unless its name says otherwise. The baselines
// are hand-written queries that name the index each range is read from and
// walk the month's orders before their lines and payments (the planner would
// otherwise walk every line of the year): the orders' date index, then the
// lines' order index, the journal's date index and the payments' date index.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

// One statement of a baseline and its parameters (texts or integers).
struct Query {
  // One statement's text, prepared once in report's setup.
  std::string sql;
  // Bound in order: element i goes to ?i+1. Strings are bound as text and every other value as a
  // 64-bit integer.
  Json params = Json::array();
};

// The last 30 days up to today, and today, as the database reckons them.
struct Days {
  // Dates as YYYY-MM-DD texts. Both are empty if the date query returns no row.
  std::string from, to;
};

Days last_month(RawDb& raw) {
  // Today minus 29 days through today makes 30 days counted inclusive, in local time.
  Stmt s(raw.get(), "SELECT date('now', 'localtime', '-29 days'), date('now', 'localtime')");
  Days d;
  if (s.step()) d = {s.text_at(0), s.text_at(1)};
  return d;
}

// The program's call of `op` against the baseline's statements, in order.
Sides report(Env& env, std::string op, std::function<Json(const Days&)> args,
             std::function<std::vector<Query>(const Days&)> queries) {
  // Sets up one report benchmark on the 1M book. The range is fixed at setup. `args` and `queries`
  // are called once with it, and every baseline statement is prepared here, so the timed sides
  // only bind, step and call.
  env.open(BookKind::kRows1M);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
  const Days days = last_month(*raw);
  auto stmts = std::make_shared<std::vector<std::pair<std::unique_ptr<Stmt>, Json>>>();
  for (auto& q : queries(days)) stmts->emplace_back(std::make_unique<Stmt>(raw->get(), q.sql), q.params);
  // The program's arguments are built once and copied into the lambda, and `op` is called directly
  // with them.
  return {timed([&env, op, a = args(days)] { env.call(op, a); }), timed([raw, stmts] {
            for (auto& [stmt, params] : *stmts) {
              // Parameters are bound again on every run from the stored array, in order.
              for (std::size_t i = 0; i < params.size(); ++i) {
                const int at = static_cast<int>(i) + 1;
                // Only strings are bound as text; numbers such as the 90-day cut-off in the
                // arguments never reach this path, since every baseline passes texts or no
                // parameters.
                if (params[i].is_string()) {
                  stmt->bind(at, params[i].get<std::string>());
                } else {
                  stmt->bind(at, params[i].get<std::int64_t>());
                }
              }
              (void)rows_json(*stmt);
            }
          }),
          [&env] { env.close(); }};
}

// The month as ?1 and ?2: from, then to.
Json range(const Days& d) { return Json::array({d.from, d.to}); }

// Line profit at today's cost, as the baselines write it.
constexpr const char* kProfit =
    "i.amount - i.quantity * (CASE WHEN i.unit_factor IS NULL OR i.unit_factor = 0 THEN 1 ELSE i.unit_factor END) * "
    "IFNULL(s.cost_price, 0)";
// Quantity in base units with the same rule for the factor: 3 at factor 12 gives 36, and 3 at
// factor NULL gives 3.
constexpr const char* kBaseQty =
    "i.quantity * (CASE WHEN i.unit_factor IS NULL OR i.unit_factor = 0 THEN 1 ELSE i.unit_factor END)";

// Orders per day with count, amount and unpaid amount. The table name and the condition are pasted
// in as text, so the condition must use the alias o or bare columns of that table.
std::string orders_by_day(const char* orders, const std::string& where) {
  return std::string("SELECT order_date, COUNT(*), TOTAL(total_amount), TOTAL(total_amount - paid_amount) FROM ") +
         orders + " o WHERE " + where + " GROUP BY order_date";
}

}  // namespace

ORLU_BENCHMARK({.order = 160,
                .name = "`PsiReportMonthly` for the current year at 1M",
                .baseline = "two month groupings on the orders' date index",
                .setup = [](Env& env) {
                  // The year is the first four characters of today's date.
                  return report(
                      env, "PsiReportMonthly", [](const Days& d) { return Json::array({d.to.substr(0, 4)}); },
                      [](const Days& d) {
                        std::vector<Query> q;
                        // One statement per table, grouped by day and then by month. The year's
                        // range is ?1 || '-' up to ?1 || '.'. '.' sorts right after '-', so every
                        // "YYYY-MM-DD" of that year lies between them, and the range can be read
                        // from the date index.
                        for (const char* t : {"purchase_order", "sales_order"}) {
                          // Days in the index's order, then folded into months.
                          q.push_back({std::string("SELECT substr(day, 1, 7) AS m, TOTAL(a), TOTAL(n), SUM(c) FROM "
                                                   "(SELECT order_date AS day, TOTAL(total_amount) AS a, "
                                                   "TOTAL(total_qty) AS n, COUNT(*) AS c FROM ") +
                                           t +
                                           " WHERE order_date >= ?1 || '-' AND order_date < ?1 || '.' GROUP BY "
                                           "order_date) GROUP BY m",
                                       Json::array({d.to.substr(0, 4)})});
                        }
                        return q;
                      });
                }});

ORLU_BENCHMARK({.order = 161,
                .name = "`PsiReportByProduct`, one month at 1M",
                .baseline = "two product groupings of the month's lines with the product joined",
                .setup = [](Env& env) {
                  // Each pair names an orders table and its lines table.
                  return report(env, "PsiReportByProduct", range, [](const Days& d) {
                    std::vector<Query> q;
                    // INDEXED BY makes the orders' date index the only way into the range. CROSS
                    // JOIN keeps the orders as the outer loop in SQLite, so only the month's
                    // orders reach the lines' order index.
                    for (auto [o, l] : {std::pair{"purchase_order", "purchase_order_item"},
                                        std::pair{"sales_order", "sales_order_item"}}) {
                      q.push_back({std::string("SELECT i.product_id, TOTAL(i.quantity), TOTAL(i.amount), p.code, "
                                               "p.name, p.unit FROM ") +
                                       o + " o INDEXED BY idx_" + o + "_date CROSS JOIN " + l +
                                       " i ON i.order_id = o.id LEFT JOIN product p ON p.id = i.product_id "
                                       "WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY i.product_id",
                                   range(d)});
                    }
                    return q;
                  });
                }});

ORLU_BENCHMARK({.order = 162,
                .name = "`PsiReportByCustomer`, one month at 1M",
                .baseline = "one customer grouping of the month's orders",
                .setup = [](Env& env) {
                  // One statement; customers are ordered by amount, largest first.
                  return report(env, "PsiReportByCustomer", range, [](const Days& d) {
                    return std::vector<Query>{
                        {"SELECT o.customer_id, p.name, COUNT(*), TOTAL(o.total_amount) AS a, TOTAL(o.total_qty) "
                         "FROM sales_order o LEFT JOIN partner p ON p.id = o.customer_id "
                         "WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY o.customer_id ORDER BY a DESC",
                         range(d)}};
                  });
                }});

ORLU_BENCHMARK({.order = 176,
                .name = "`PsiReportBySupplier`, one month at 1M",
                .baseline = "one supplier grouping of the month's purchase orders",
                .setup = [](Env& env) {
                  // Like the customer grouping, on purchase orders and their suppliers.
                  return report(env, "PsiReportBySupplier", range, [](const Days& d) {
                    return std::vector<Query>{
                        {"SELECT o.supplier_id, p.name, COUNT(*), TOTAL(o.total_amount) AS a, TOTAL(o.total_qty) "
                         "FROM purchase_order o LEFT JOIN partner p ON p.id = o.supplier_id "
                         "WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY o.supplier_id ORDER BY a DESC",
                         range(d)}};
                  });
                }});

ORLU_BENCHMARK({.order = 163,
                .name = "`PsiReportSalesDaily`, one month at 1M",
                .baseline = "orders, lines with today's cost and payments, each grouped by day",
                .setup = [](Env& env) {
                  // The program gets the range followed by two zeros; the baseline binds only the
                  // range.
                  return report(
                      env, "PsiReportSalesDaily",
                      [](const Days& d) {
                        return Json::array({d.from, d.to, 0, 0});
                      },
                      [](const Days& d) {
                        // Three statements per day. Orders give count, amount and unpaid. Lines
                        // split by the sign of the amount: lines of 50 and -20 give 50 sold and 20
                        // returned, and profit comes from kProfit. Payments of sales orders are
                        // grouped by pay date.
                        return std::vector<Query>{
                            {orders_by_day("sales_order", "order_date BETWEEN ?1 AND ?2"), range(d)},
                            {std::string("SELECT o.order_date, TOTAL(CASE WHEN i.amount >= 0 THEN i.amount END), "
                                         "TOTAL(CASE WHEN i.amount < 0 THEN -i.amount END), TOTAL(") +
                                 kProfit +
                                 ") FROM sales_order o INDEXED BY idx_sales_order_date CROSS JOIN sales_order_item i "
                                 "ON i.order_id = o.id LEFT JOIN stock s "
                                 "ON s.product_id = i.product_id AND s.warehouse_id = o.warehouse_id "
                                 "WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY o.order_date",
                             range(d)},
                            {"SELECT r.pay_date, TOTAL(r.amount) FROM payment_record r INDEXED BY "
                             "idx_payment_record_date JOIN sales_order o ON o.id = "
                             "r.order_id WHERE r.biz_type = 'sales' AND r.pay_date BETWEEN ?1 AND ?2 GROUP BY "
                             "r.pay_date",
                             range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 164,
                .name = "`PsiReportPurchaseDaily`, one month at 1M",
                .baseline = "orders, lines and payments, each grouped by day",
                .setup = [](Env& env) {
                  return report(
                      env, "PsiReportPurchaseDaily",
                      [](const Days& d) {
                        return Json::array({d.from, d.to, 0, 0});
                      },
                      [](const Days& d) {
                        // The purchase side of the daily report: the same three groupings, with no
                        // cost or profit on the lines.
                        return std::vector<Query>{
                            {orders_by_day("purchase_order", "order_date BETWEEN ?1 AND ?2"), range(d)},
                            {"SELECT o.order_date, TOTAL(CASE WHEN i.amount >= 0 THEN i.amount END), "
                             "TOTAL(CASE WHEN i.amount < 0 THEN -i.amount END) FROM purchase_order o INDEXED BY "
                             "idx_purchase_order_date CROSS JOIN "
                             "purchase_order_item i ON i.order_id = o.id WHERE o.order_date BETWEEN ?1 AND ?2 "
                             "GROUP BY o.order_date",
                             range(d)},
                            {"SELECT r.pay_date, TOTAL(r.amount) FROM payment_record r INDEXED BY "
                             "idx_payment_record_date JOIN purchase_order o ON o.id = "
                             "r.order_id WHERE r.biz_type = 'purchase' AND r.pay_date BETWEEN ?1 AND ?2 GROUP BY "
                             "r.pay_date",
                             range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 165,
                .name = "`PsiReportBizDaily` for today at 1M",
                .baseline = "the day's orders, lines, payments and membership rows",
                .setup = [](Env& env) {
                  // A single day, today, for both sides.
                  return report(
                      env, "PsiReportBizDaily", [](const Days& d) { return Json::array({d.to}); },
                      [](const Days& d) {
                        // All six statements take the same one-element parameter.
                        const Json day = Json::array({d.to});
                        // The membership statements compare date(created_at) with the day, so a
                        // stored time such as "YYYY-MM-DD HH:MM:SS" matches its day.
                        return std::vector<Query>{
                            {"SELECT COUNT(*), TOTAL(total_amount) FROM sales_order WHERE order_date = ?1", day},
                            {std::string("SELECT TOTAL(CASE WHEN i.amount >= 0 THEN i.amount END), TOTAL(CASE WHEN "
                                         "i.amount < 0 THEN -i.amount END), TOTAL(") +
                                 kProfit +
                                 ") FROM sales_order o INDEXED BY idx_sales_order_date CROSS JOIN sales_order_item i "
                                 "ON i.order_id = o.id LEFT JOIN stock s "
                                 "ON s.product_id = i.product_id AND s.warehouse_id = o.warehouse_id "
                                 "WHERE o.order_date = ?1",
                             day},
                            {"SELECT COUNT(*), TOTAL(total_amount) FROM purchase_order WHERE order_date = ?1", day},
                            {"SELECT TOTAL(CASE WHEN biz_type = 'sales' THEN amount END), TOTAL(CASE WHEN biz_type = "
                             "'purchase' THEN amount END) FROM payment_record INDEXED BY idx_payment_record_date WHERE "
                             "pay_date = ?1",
                             day},
                            {"SELECT COUNT(*) FROM vip_member WHERE date(created_at) = ?1", day},
                            {"SELECT TOTAL(amount) FROM vip_balance_log WHERE biz_type = 'recharge' AND "
                             "date(created_at) = ?1",
                             day}};
                      });
                }});

ORLU_BENCHMARK({.order = 166,
                .name = "`PsiReportPayMethodStats`, one month at 1M",
                .baseline = "one pay-method grouping on the payments' date index",
                .setup = [](Env& env) {
                  // The third argument is an empty text, passed only to the program.
                  return report(
                      env, "PsiReportPayMethodStats",
                      [](const Days& d) {
                        return Json::array({d.from, d.to, ""});
                      },
                      [](const Days& d) {
                        // Empty and NULL pay methods fall into one group under a fixed label.
                        // SUM(biz_type = 'sales') counts rows, because the comparison yields 1 or
                        // 0. Only sales and purchase payments are read.
                        return std::vector<Query>{
                            {"SELECT IFNULL(NULLIF(pay_method, ''), '(未指定)') AS k, SUM(biz_type = 'sales'), "
                             "TOTAL(CASE WHEN biz_type = 'sales' THEN amount END), SUM(biz_type = 'purchase'), "
                             "TOTAL(CASE WHEN biz_type = 'purchase' THEN amount END) FROM payment_record INDEXED BY "
                             "idx_payment_record_date WHERE "
                             "pay_date BETWEEN ?1 AND ?2 AND biz_type IN ('sales', 'purchase') GROUP BY k ORDER BY k",
                             range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 167,
                .name = "`PsiReportVipStats`, one month at 1M",
                .baseline = "the seven membership figures as bare statements",
                .setup = [](Env& env) {
                  // Seven statements, all bound to the same range.
                  return report(env, "PsiReportVipStats", range, [](const Days& d) {
                    std::vector<Query> q;
                    // The times are "YYYY-MM-DD HH:MM:SS": a day's range is a range of texts.
                    for (const char* sql :
                         {"SELECT COUNT(*) FROM vip_member WHERE created_at >= ?1 AND created_at < date(?2, '+1 day')",
                          "SELECT TOTAL(amount) FROM vip_balance_log WHERE biz_type = 'recharge' AND created_at >= ?1 "
                          "AND created_at < date(?2, '+1 day')",
                          "SELECT TOTAL(-amount) FROM vip_balance_log WHERE biz_type = 'consume' AND created_at >= ?1 "
                          "AND created_at < date(?2, '+1 day')",
                          "SELECT TOTAL(points) FROM vip_point_log WHERE biz_type = 'earn' AND created_at >= ?1 AND "
                          "created_at < date(?2, '+1 day')",
                          "SELECT TOTAL(-points) FROM vip_point_log WHERE biz_type = 'use' AND created_at >= ?1 AND "
                          "created_at < date(?2, '+1 day')",
                          "SELECT COUNT(DISTINCT member_id) FROM sales_order WHERE order_date BETWEEN ?1 AND ?2 AND "
                          "member_id > 0",
                          "SELECT TOTAL(CASE WHEN member_id > 0 THEN total_amount END), TOTAL(total_amount) FROM "
                          "sales_order WHERE order_date BETWEEN ?1 AND ?2"}) {
                      // The upper bound date(?2, '+1 day') is the next day's date text. Every time
                      // on the last day, such as "to 23:59:59", sorts below it, so the whole day
                      // is included. Consume and use rows are negated to sum as positive figures.
                      q.push_back({sql, range(d)});
                    }
                    return q;
                  });
                }});

ORLU_BENCHMARK({.order = 168,
                .name = "`PsiReportSalesStats` by product, one month at 1M",
                .baseline = "one product grouping of the month's lines with today's cost",
                .setup = [](Env& env) {
                  return report(
                      env, "PsiReportSalesStats",
                      [](const Days& d) {
                        // Grouping by product, with two empty texts the program takes and the
                        // baseline ignores.
                        return Json::array({d.from, d.to, "product", "", ""});
                      },
                      [](const Days& d) {
                        // Groups on product id but shows the code, or an empty text for a product
                        // not found. COUNT(DISTINCT o.id) counts orders, not lines, per product.
                        return std::vector<Query>{
                            {std::string("SELECT IFNULL(p.code, '') AS k, IFNULL(p.name, '(未知商品)'), COUNT(DISTINCT "
                                         "o.id), TOTAL(") +
                                 kBaseQty + "), TOTAL(i.amount) AS a, TOTAL(" + kProfit +
                                 ") FROM sales_order o INDEXED BY idx_sales_order_date CROSS JOIN sales_order_item i "
                                 "ON i.order_id = o.id LEFT JOIN stock s "
                                 "ON s.product_id = i.product_id AND s.warehouse_id = o.warehouse_id LEFT JOIN product "
                                 "p ON p.id = i.product_id WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY i.product_id "
                                 "ORDER BY a DESC",
                             range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 169,
                .name = "`PsiReportSalesStats` by customer, one month at 1M",
                .baseline = "one customer grouping of the month's lines, received and debt per customer",
                .setup = [](Env& env) {
                  // Three statements per customer. The line sums and profit come first. Payments
                  // come next, for orders dated in the month whatever their pay date. Last comes
                  // the unpaid remainder of those orders.
                  return report(
                      env, "PsiReportSalesStats",
                      [](const Days& d) {
                        return Json::array({d.from, d.to, "customer", "", ""});
                      },
                      [](const Days& d) {
                        return std::vector<Query>{
                            {std::string("SELECT o.customer_id AS k, IFNULL(c.name, '(散客)'), COUNT(DISTINCT o.id), "
                                         "TOTAL(") +
                                 kBaseQty + "), TOTAL(i.amount) AS a, TOTAL(" + kProfit +
                                 ") FROM sales_order o INDEXED BY idx_sales_order_date CROSS JOIN sales_order_item i "
                                 "ON i.order_id = o.id LEFT JOIN stock s "
                                 "ON s.product_id = i.product_id AND s.warehouse_id = o.warehouse_id LEFT JOIN partner "
                                 "c ON c.id = o.customer_id WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY "
                                 "o.customer_id ORDER BY a DESC",
                             range(d)},
                            {"SELECT o.customer_id, TOTAL(r.amount) FROM sales_order o INDEXED BY idx_sales_order_date "
                             "CROSS JOIN payment_record r ON "
                             "r.biz_type = 'sales' AND r.order_id = o.id WHERE o.order_date BETWEEN ?1 AND ?2 "
                             "GROUP BY o.customer_id",
                             range(d)},
                            {"SELECT customer_id, TOTAL(total_amount - paid_amount) FROM sales_order WHERE order_date "
                             "BETWEEN ?1 AND ?2 GROUP BY customer_id",
                             range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 170,
                .name = "`PsiReportPurchaseStats` by supplier, one month at 1M",
                .baseline = "one supplier grouping of the month's lines, paid and debt per supplier",
                .setup = [](Env& env) {
                  // The purchase side: supplier sums of the month's lines, payments of the month's
                  // orders, and their unpaid remainder. No cost is joined here.
                  return report(
                      env, "PsiReportPurchaseStats",
                      [](const Days& d) {
                        return Json::array({d.from, d.to, "supplier", ""});
                      },
                      [](const Days& d) {
                        return std::vector<Query>{
                            {std::string(
                                 "SELECT o.supplier_id AS k, IFNULL(c.name, '(无供应商)'), COUNT(DISTINCT o.id), "
                                 "TOTAL(") +
                                 kBaseQty +
                                 "), TOTAL(i.amount) AS a FROM purchase_order o INDEXED BY idx_purchase_order_date "
                                 "CROSS JOIN purchase_order_item i ON "
                                 "i.order_id = o.id LEFT JOIN partner c ON c.id = o.supplier_id WHERE o.order_date "
                                 "BETWEEN ?1 AND ?2 GROUP BY o.supplier_id ORDER BY a DESC",
                             range(d)},
                            {"SELECT o.supplier_id, TOTAL(r.amount) FROM purchase_order o INDEXED BY "
                             "idx_purchase_order_date CROSS JOIN payment_record r ON "
                             "r.biz_type = 'purchase' AND r.order_id = o.id WHERE o.order_date BETWEEN ?1 AND ?2 "
                             "GROUP BY o.supplier_id",
                             range(d)},
                            {"SELECT supplier_id, TOTAL(total_amount - paid_amount) FROM purchase_order WHERE "
                             "order_date BETWEEN ?1 AND ?2 GROUP BY supplier_id",
                             range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 171,
                .name = "`PsiReportNegProfitOrders`, one month at 1M",
                .baseline = "one grouping of the month's lines per order with today's cost",
                .setup = [](Env& env) {
                  // Profit is summed per order with kProfit. HAVING keeps only negative orders,
                  // and the most negative comes first.
                  return report(env, "PsiReportNegProfitOrders", range, [](const Days& d) {
                    return std::vector<Query>{
                        {std::string("SELECT o.id, o.order_no, o.order_date, IFNULL(c.name, '(散客)'), "
                                     "TOTAL(i.amount), TOTAL(") +
                             kProfit +
                             ") AS pr FROM sales_order o INDEXED BY idx_sales_order_date CROSS JOIN sales_order_item i "
                             "ON i.order_id = o.id LEFT JOIN stock "
                             "s ON s.product_id = i.product_id AND s.warehouse_id = o.warehouse_id LEFT JOIN partner c "
                             "ON c.id = o.customer_id WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY o.id HAVING pr < 0 "
                             "ORDER BY pr",
                         range(d)}};
                  });
                }});

ORLU_BENCHMARK({.order = 172,
                .name = "`PsiReportUnsoldProducts`, 90 days at 1M",
                .baseline = "the stocked products without a sale since the cut-off, on the lines' product index",
                .setup = [](Env& env) {
                  // The program gets 90 days. The baseline has no parameters and computes its
                  // cut-off in SQL from local time.
                  return report(
                      env, "PsiReportUnsoldProducts", [](const Days&) { return Json::array({90}); },
                      [](const Days&) {
                        // Stock is summed over all warehouses of a product, and HAVING drops
                        // products with none left. The last sale date is taken over all time, and
                        // a product never sold shows an empty text.
                        return std::vector<Query>{
                            {"SELECT p.id, p.code, p.name, IFNULL(c.name, '(未分类)'), SUM(s.quantity) AS q, "
                             "SUM(s.quantity * s.cost_price) AS v, IFNULL((SELECT MAX(o.order_date) FROM "
                             "sales_order_item i JOIN sales_order o ON o.id = i.order_id WHERE i.product_id = p.id), "
                             "'') FROM product p JOIN stock s ON s.product_id = p.id LEFT JOIN product_category c ON "
                             "c.id = p.category_id WHERE IFNULL(p.deleted_at, '') = '' AND NOT EXISTS (SELECT 1 FROM "
                             "sales_order_item i JOIN sales_order o ON o.id = i.order_id WHERE i.product_id = p.id AND "
                             "o.order_date >= date('now', 'localtime', '-90 days')) GROUP BY p.id HAVING q > 0 "
                             "ORDER BY v DESC",
                             Json::array()}};
                      });
                }});

namespace {

// The turnover sums of the month per product, as one baseline statement.
std::string turnover_baseline(bool by_category) {
  // mv is each product's net movement from ?1 to now, with no upper bound. sd is the month's net
  // sales out: direction -1 adds the quantity and other rows subtract it, priced at each
  // warehouse's current cost. The bound ?2 || '~' is above every time on the last day, because '~'
  // sorts after ' ' and the digits. h is today's stock of products not deleted. A unary + stops
  // SQLite from using an index on that column, which leaves the created_at index for the range.
  std::string sql =
      "WITH mv AS (SELECT product_id, TOTAL(direction * quantity) AS net FROM stock_log WHERE created_at >= ?1 GROUP "
      "BY +product_id), sd AS (SELECT l.product_id, TOTAL(l.q) AS qty, TOTAL(l.q * IFNULL(s.cost_price, 0)) AS cost "
      "FROM (SELECT product_id, warehouse_id, TOTAL(CASE WHEN direction = -1 THEN quantity ELSE -quantity END) AS q "
      "FROM stock_log WHERE created_at >= ?1 AND created_at < ?2 || '~' AND +biz_type = 'sales' GROUP BY +product_id, "
      "+warehouse_id) l LEFT JOIN stock s ON s.product_id = l.product_id AND s.warehouse_id = l.warehouse_id GROUP BY "
      "l.product_id), h AS (SELECT p.id, IFNULL(p.category_id, 0) AS cat, p.name, TOTAL(s.quantity) AS qty, "
      "TOTAL(s.quantity * s.cost_price) AS cost FROM product p JOIN stock s ON s.product_id = p.id WHERE "
      "IFNULL(p.deleted_at, '') = '' GROUP BY p.id) ";
  // Per product: kept when it has stock or sales, ordered by the month's sales cost. Products with
  // no journal row show 0.
  if (!by_category) {
    return sql +
           "SELECT h.id, h.name, IFNULL(sd.qty, 0) AS oq, IFNULL(sd.cost, 0) AS oc, h.qty, h.cost, IFNULL(mv.net, 0) "
           "FROM h LEFT JOIN mv ON mv.product_id = h.id LEFT JOIN sd ON sd.product_id = h.id WHERE h.qty <> 0 OR "
           "oq <> 0 ORDER BY oc DESC";
  }
  // Per category, where NULL counts as category 0. Stock is summed from h, and the movement and
  // sales cost come from correlated sums over mv and sd. A category with no stocked product yields
  // no row.
  return sql +
         "SELECT h.cat, TOTAL(h.qty), TOTAL(h.cost), (SELECT TOTAL(mv.net) FROM mv JOIN product p ON p.id = "
         "mv.product_id WHERE IFNULL(p.category_id, 0) = h.cat), (SELECT TOTAL(sd.cost) FROM sd JOIN product p ON "
         "p.id = sd.product_id WHERE IFNULL(p.category_id, 0) = h.cat) AS oc FROM h GROUP BY h.cat ORDER BY oc DESC";
}

}  // namespace

ORLU_BENCHMARK({.order = 173,
                .name = "`PsiReportStockTurnover` per product, one month at 1M",
                .baseline = "one statement over the journal's date index, the stock and the products",
                .setup = [](Env& env) {
                  return report(
                      env, "PsiReportStockTurnover",
                      [](const Days& d) {
                        // "product" selects the per-product grouping in the program; the baseline
                        // uses turnover_baseline(false).
                        return Json::array({d.from, d.to, "product"});
                      },
                      [](const Days& d) {
                        return std::vector<Query>{{turnover_baseline(false), range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 174,
                .name = "`PsiReportStockTurnover` per category, one month at 1M",
                .baseline = "the same sums folded per category",
                .setup = [](Env& env) {
                  return report(
                      env, "PsiReportStockTurnover",
                      [](const Days& d) {
                        // "category" selects the folded grouping, matched by
                        // turnover_baseline(true).
                        return Json::array({d.from, d.to, "category"});
                      },
                      [](const Days& d) {
                        return std::vector<Query>{{turnover_baseline(true), range(d)}};
                      });
                }});

ORLU_BENCHMARK({.order = 175,
                .name = "`PsiReportStockCost` per warehouse at 1M",
                .baseline = "one grouping of the stock rows",
                .setup = [](Env& env) {
                  // Only the grouping key goes to the program. The baseline reads every stock row,
                  // with no date range, and sorts warehouses by stock value.
                  return report(
                      env, "PsiReportStockCost", [](const Days&) { return Json::array({"warehouse"}); },
                      [](const Days&) {
                        return std::vector<Query>{
                            {"SELECT s.warehouse_id, IFNULL(w.name, '(未知仓库)'), TOTAL(s.quantity), "
                             "TOTAL(s.quantity * s.cost_price) AS v FROM stock s LEFT JOIN warehouse w ON w.id = "
                             "s.warehouse_id GROUP BY s.warehouse_id ORDER BY v DESC",
                             Json::array()}};
                      });
                }});

}  // namespace orlu::bench
