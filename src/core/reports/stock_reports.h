#pragma once
// Stock and margin analysis of the open book: sales orders sold below cost,
// products with stock that have not sold for a while, stock turnover per
// product or category, and the value of the stock on hand. Current cost is
// the cost price of the stock row of a product in a warehouse now; nothing
// is written.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "core/reports/report_sql.h"
#include "db/database.h"

namespace orlu::core {

struct PsiNegProfitOrder {
  std::int64_t order_id = 0;
  std::string order_no;
  std::string order_date;
  std::string customer_name;
  double amount = 0;  // the order's line amounts
  double profit = 0;
};
ORLU_JSON_FIELDS(PsiNegProfitOrder, order_id, order_no, order_date, customer_name, amount, profit)

struct PsiUnsoldProduct {
  std::int64_t product_id = 0;
  std::string product_code;
  std::string product_name;
  std::string category_name;
  double stock_qty = 0;
  double cost_amount = 0;
  std::string last_sale_date;  // '' when never sold
};
ORLU_JSON_FIELDS(PsiUnsoldProduct, product_id, product_code, product_name, category_name, stock_qty, cost_amount,
                 last_sale_date)

struct PsiTurnoverRow {
  std::string key;
  std::string name;
  double outbound_qty = 0;
  double outbound_cost = 0;
  double begin_qty = 0;
  double end_qty = 0;
  double avg_stock_cost = 0;
  double turnover = 0;
};
ORLU_JSON_FIELDS(PsiTurnoverRow, key, name, outbound_qty, outbound_cost, begin_qty, end_qty, avg_stock_cost, turnover)

struct PsiStockCostRow {
  std::string key;
  std::string name;
  double qty = 0;
  double cost_amount = 0;
};
ORLU_JSON_FIELDS(PsiStockCostRow, key, name, qty, cost_amount)

// The days of an unsold-products report when none below 1 is given.
inline constexpr std::int64_t kDefaultUnsoldDays = 90;

// Sales orders of the range whose line profit sums below 0, most negative first.
Result<std::vector<PsiNegProfitOrder>> report_neg_profit_orders(db::Database& db, const std::string& date_from,
                                                                const std::string& date_to);
// Products with stock above 0 and no sale in the last `days` days (90 below
// 1), the highest stock cost first.
Result<std::vector<PsiUnsoldProduct>> report_unsold_products(db::Database& db, std::int64_t days);
// Turnover of the range per product, or per category for "category", the
// highest outbound cost first.
Result<std::vector<PsiTurnoverRow>> report_stock_turnover(db::Database& db, const std::string& date_from,
                                                          const std::string& date_to, const std::string& group_by);
// Stock on hand per warehouse, or per category for "category", the highest
// cost first.
Result<std::vector<PsiStockCostRow>> report_stock_cost(db::Database& db, const std::string& group_by);

// The reads, for checking their query plans.
namespace stock_report_sql {
inline constexpr std::string_view kNegProfitOrders =
    "SELECT o.id, o.order_no, o.order_date, COALESCE(pt.name, '(散客)'), COALESCE(SUM(i.amount), 0), "
    "COALESCE(SUM(" ORLU_REPORT_LINE_PROFIT
    "), 0) AS profit FROM sales_order o CROSS JOIN sales_order_item i "
    "ON i.order_id = o.id" ORLU_REPORT_STOCK_JOIN
    "LEFT JOIN partner pt ON pt.id = o.customer_id "
    "WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY +o.id HAVING profit < 0 ORDER BY profit";

// ?1: the date modifier ("-N days").
inline constexpr std::string_view kUnsoldProducts =
    "SELECT p.id, COALESCE(p.code, ''), COALESCE(p.name, ''), COALESCE(c.name, '(未分类)'), "
    "SUM(s.quantity) AS qty, SUM(s.quantity * s.cost_price) AS cost, "
    "COALESCE((SELECT MAX(o.order_date) FROM sales_order_item i CROSS JOIN sales_order o ON o.id = i.order_id "
    "WHERE i.product_id = p.id), '') FROM product p CROSS JOIN stock s ON s.product_id = p.id "
    "LEFT JOIN product_category c ON c.id = p.category_id WHERE (p.deleted_at IS NULL OR p.deleted_at = '') "
    "AND NOT EXISTS (SELECT 1 FROM sales_order_item i CROSS JOIN sales_order o ON o.id = i.order_id "
    "WHERE i.product_id = p.id AND o.order_date >= date('now', 'localtime', ?1)) "
    "GROUP BY p.id HAVING qty > 0 ORDER BY cost DESC";

// The journal and stock sums per product. ?1, ?2: the range. The journal's
// date bound is also given as a text range for its index; the business type
// is kept off the index of kinds, which would read every sale.
#define ORLU_TURNOVER_PARTS                                                                                       \
  "WITH moved AS (SELECT product_id, SUM(direction * quantity) AS net FROM stock_log WHERE created_at >= ?1 "     \
  "GROUP BY +product_id), "                                                                                       \
  "sold AS (SELECT l.product_id, SUM(l.q) AS qty, SUM(l.q * COALESCE(s.cost_price, 0)) AS cost FROM "             \
  "(SELECT product_id, warehouse_id, SUM(CASE WHEN direction = -1 THEN quantity ELSE -quantity END) AS q "        \
  "FROM stock_log WHERE +biz_type = 'sales' AND created_at >= ?1 AND created_at < ?2 || '~' "                     \
  "AND date(created_at) BETWEEN ?1 AND ?2 GROUP BY +product_id, +warehouse_id) l "                                \
  "LEFT JOIN stock s ON s.product_id = l.product_id AND s.warehouse_id = l.warehouse_id GROUP BY l.product_id), " \
  "held AS (SELECT p.id AS product_id, COALESCE(p.category_id, 0) AS category_id, p.name AS name, "               \
  "SUM(s.quantity) AS qty, SUM(s.quantity * s.cost_price) AS cost FROM product p CROSS JOIN stock s "             \
  "ON s.product_id = p.id WHERE p.deleted_at IS NULL OR p.deleted_at = '' GROUP BY p.id) "
// Columns: key, name, outbound qty, outbound cost, end qty, end cost, net movement.
inline constexpr std::string_view kTurnoverByProduct = ORLU_TURNOVER_PARTS
    "SELECT CAST(h.product_id AS TEXT), COALESCE(h.name, ''), COALESCE(sd.qty, 0) AS out_qty, "
    "COALESCE(sd.cost, 0) AS out_cost, COALESCE(h.qty, 0) AS end_qty, COALESCE(h.cost, 0), COALESCE(mv.net, 0) "
    "FROM held h LEFT JOIN moved mv ON mv.product_id = h.product_id LEFT JOIN sold sd ON sd.product_id = h.product_id "
    "WHERE end_qty <> 0 OR out_qty <> 0 ORDER BY out_cost DESC";
// Every product of a category counts in the journal sums, recycled ones too.
inline constexpr std::string_view kTurnoverByCategory = ORLU_TURNOVER_PARTS
    ", groups AS (SELECT category_id, SUM(qty) AS qty, SUM(cost) AS cost FROM held GROUP BY category_id), "
    "cat_moved AS (SELECT COALESCE(p.category_id, 0) AS category_id, SUM(mv.net) AS net FROM moved mv "
    "CROSS JOIN product p ON p.id = mv.product_id GROUP BY 1), "
    "cat_sold AS (SELECT COALESCE(p.category_id, 0) AS category_id, SUM(sd.qty) AS qty, SUM(sd.cost) AS cost "
    "FROM sold sd CROSS JOIN product p ON p.id = sd.product_id GROUP BY 1) "
    "SELECT CAST(g.category_id AS TEXT), COALESCE(c.name, '(未分类)'), COALESCE(cs.qty, 0) AS out_qty, "
    "COALESCE(cs.cost, 0) AS out_cost, COALESCE(g.qty, 0) AS end_qty, COALESCE(g.cost, 0), COALESCE(cm.net, 0) "
    "FROM groups g LEFT JOIN product_category c ON c.id = g.category_id "
    "LEFT JOIN cat_moved cm ON cm.category_id = g.category_id LEFT JOIN cat_sold cs ON cs.category_id = g.category_id "
    "WHERE end_qty <> 0 OR out_qty <> 0 ORDER BY out_cost DESC";
#undef ORLU_TURNOVER_PARTS

inline constexpr std::string_view kStockCostByCategory =
    "SELECT CAST(COALESCE(p.category_id, 0) AS TEXT), COALESCE(c.name, '(未分类)'), COALESCE(SUM(s.quantity), 0), "
    "COALESCE(SUM(s.quantity * s.cost_price), 0) AS cost FROM stock s CROSS JOIN product p ON p.id = s.product_id "
    "LEFT JOIN product_category c ON c.id = p.category_id WHERE p.deleted_at IS NULL OR p.deleted_at = '' "
    "GROUP BY COALESCE(p.category_id, 0) ORDER BY cost DESC";
inline constexpr std::string_view kStockCostByWarehouse =
    "SELECT CAST(s.warehouse_id AS TEXT), COALESCE(w.name, '(未知仓库)'), COALESCE(SUM(s.quantity), 0), "
    "COALESCE(SUM(s.quantity * s.cost_price), 0) AS cost FROM stock s LEFT JOIN warehouse w ON w.id = s.warehouse_id "
    "GROUP BY s.warehouse_id ORDER BY cost DESC";
}  // namespace stock_report_sql

}  // namespace orlu::core
