#pragma once
// The home-page figures of the open book: eight key figures, the most recent
// orders, a seven-day trend of purchase and sales amounts and the low-stock
// list. They cover the whole book (drafts included, no data scope), sum
// amounts as stored and write nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/stock/stock_log.h"
#include "db/database.h"

namespace orlu::core {

struct PsiDashboardData {
  std::int64_t product_count = 0;
  std::int64_t customer_count = 0;
  std::int64_t supplier_count = 0;
  double stock_value = 0;
  double today_purchase = 0;
  double today_sales = 0;
  double month_purchase = 0;
  double month_sales = 0;
};
ORLU_JSON_FIELDS(PsiDashboardData, product_count, customer_count, supplier_count, stock_value, today_purchase,
                 today_sales, month_purchase, month_sales)

struct PsiDashboardRecentOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::string biz_type;    // "purchase" or "sales"
  std::string party_name;  // the supplier's or customer's name, "" without one
  std::string order_date;
  double total_amount = 0;
};
ORLU_JSON_FIELDS(PsiDashboardRecentOrder, id, order_no, biz_type, party_name, order_date, total_amount)

struct PsiDashboardTrendPoint {
  std::string date;  // YYYY-MM-DD, local
  double purchase = 0;
  double sales = 0;
};
ORLU_JSON_FIELDS(PsiDashboardTrendPoint, date, purchase, sales)

struct PsiDashboardExt {
  std::vector<PsiDashboardRecentOrder> recent_orders;
  std::vector<PsiDashboardTrendPoint> trend;
  std::vector<PsiLowStockItem> low_stock;
};
ORLU_JSON_FIELDS(PsiDashboardExt, recent_orders, trend, low_stock)

// How many days the home-page trend spans, today included.
inline constexpr int kTrendDays = 7;

// The eight figures, one query each; a figure whose query fails stays 0.
Result<PsiDashboardData> dashboard(db::Database& db);
// The 8 most recent purchase and sales orders together (by order date, then
// id, both descending), the seven days up to today oldest first, and the
// low-stock list as list_low_stock gives it; a failing part stays empty
// or 0.
Result<PsiDashboardExt> dashboard_extra(db::Database& db);

// The reads, for checking their query plans.
namespace dashboard_sql {
inline constexpr std::string_view kProductCount =
    "SELECT COUNT(*) FROM product WHERE status = 1 AND (deleted_at IS NULL OR deleted_at = '')";
inline constexpr std::string_view kPartnerCount =
    "SELECT COUNT(DISTINCT p.id) FROM partner p JOIN partner_type_link l ON l.partner_id = p.id "
    "JOIN partner_type t ON t.id = l.type_id WHERE p.status = 1 AND t.code = ?";
inline constexpr std::string_view kStockValue =
    "SELECT COALESCE(SUM(quantity * cost_price), 0) FROM stock WHERE quantity > 0";
inline constexpr std::string_view kPurchaseOnDay =
    "SELECT COALESCE(SUM(total_amount), 0) FROM purchase_order WHERE order_date = ?";
inline constexpr std::string_view kSalesOnDay =
    "SELECT COALESCE(SUM(total_amount), 0) FROM sales_order WHERE order_date = ?";
inline constexpr std::string_view kPurchaseInMonth =
    "SELECT COALESCE(SUM(total_amount), 0) FROM purchase_order WHERE order_date LIKE ?";
inline constexpr std::string_view kSalesInMonth =
    "SELECT COALESCE(SUM(total_amount), 0) FROM sales_order WHERE order_date LIKE ?";
inline constexpr std::string_view kRecentOrders =
    "SELECT id, order_no, biz_type, party_name, order_date, total_amount FROM ("
    "SELECT o.id, o.order_no, 'purchase' AS biz_type, COALESCE(p.name, '') AS party_name, o.order_date, "
    "o.total_amount FROM purchase_order o LEFT JOIN partner p ON p.id = o.supplier_id "
    "UNION ALL "
    "SELECT o.id, o.order_no, 'sales' AS biz_type, COALESCE(p.name, '') AS party_name, o.order_date, "
    "o.total_amount FROM sales_order o LEFT JOIN partner p ON p.id = o.customer_id) "
    "ORDER BY order_date DESC, id DESC LIMIT 8";
inline constexpr std::string_view kPurchaseByDay =
    "SELECT order_date, SUM(total_amount) FROM purchase_order WHERE order_date >= ? GROUP BY order_date";
inline constexpr std::string_view kSalesByDay =
    "SELECT order_date, SUM(total_amount) FROM sales_order WHERE order_date >= ? GROUP BY order_date";
}  // namespace dashboard_sql

}  // namespace orlu::core
