#pragma once
// The overview reports of the open book: purchases and sales per calendar
// month, per product, per customer and per supplier. Orders of every approval
// state count; amounts and quantities are summed as stored; the whole book is
// read whatever the operator's data scope; nothing is written.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "core/reports/report_sql.h"
#include "db/database.h"

namespace orlu::core {

struct PsiMonthlySummary {
  std::string month;  // YYYY-MM
  double purchase_amt = 0;
  double purchase_qty = 0;
  std::int64_t purchase_count = 0;
  double sales_amt = 0;
  double sales_qty = 0;
  std::int64_t sales_count = 0;
  double profit = 0;  // sales_amt - purchase_amt
};
ORLU_JSON_FIELDS(PsiMonthlySummary, month, purchase_amt, purchase_qty, purchase_count, sales_amt, sales_qty,
                 sales_count, profit)

struct PsiProductSummary {
  std::int64_t product_id = 0;
  std::string product_code;
  std::string product_name;
  std::string unit;
  double purchase_qty = 0;  // as entered, not in base units
  double purchase_amt = 0;
  double sales_qty = 0;
  double sales_amt = 0;
  double profit = 0;
};
ORLU_JSON_FIELDS(PsiProductSummary, product_id, product_code, product_name, unit, purchase_qty, purchase_amt, sales_qty,
                 sales_amt, profit)

struct PsiPartySummary {
  std::int64_t party_id = 0;
  std::string party_name;
  std::int64_t order_count = 0;
  double total_amount = 0;
  double total_qty = 0;
};
ORLU_JSON_FIELDS(PsiPartySummary, party_id, party_name, order_count, total_amount, total_qty)

// Purchases and sales per month (oldest first) of the year ("" for every
// year). A failing side is left out.
Result<std::vector<PsiMonthlySummary>> report_monthly(db::Database& db, const std::string& year);
// Purchase and sales lines per product, the highest sales amount first. The
// range applies only when both dates are given. A failing side is left out.
Result<std::vector<PsiProductSummary>> report_by_product(db::Database& db, const std::string& date_from,
                                                         const std::string& date_to);
// Sales orders per customer, the highest total first.
Result<std::vector<PsiPartySummary>> report_by_customer(db::Database& db, const std::string& date_from,
                                                        const std::string& date_to);
// Purchase orders per supplier, the highest total first.
Result<std::vector<PsiPartySummary>> report_by_supplier(db::Database& db, const std::string& date_from,
                                                        const std::string& date_to);

// The reads, for checking their query plans: each with and without its
// bound. The year bound is also given as a text range ("YYYY-" up to
// "YYYY.") so that the date index serves it.
namespace summary_sql {
// The orders are summed per day first, in the order of the date index, so
// that the month and year of each day are worked out once (the days are
// kept apart, or the year test would be run on every order).
#define ORLU_MONTHLY_SQL(table, day_bound, year_bound)                                                             \
  "WITH days AS MATERIALIZED (SELECT order_date AS d, SUM(total_amount) AS a, SUM(total_qty) AS q, COUNT(*) AS c " \
  "FROM " table day_bound                                                                                          \
  " GROUP BY order_date) "                                                                                         \
  "SELECT strftime('%Y-%m', d) AS month, COALESCE(SUM(a), 0), COALESCE(SUM(q), 0), SUM(c) FROM days" year_bound    \
  " GROUP BY month"
#define ORLU_DAYS_OF_YEAR " WHERE order_date >= ?1 || '-' AND order_date < ?1 || '.'"
#define ORLU_YEAR_BOUND " WHERE strftime('%Y', d) = ?1"
inline constexpr std::string_view kPurchaseMonthly = ORLU_MONTHLY_SQL("purchase_order", "", "");
inline constexpr std::string_view kSalesMonthly = ORLU_MONTHLY_SQL("sales_order", "", "");
inline constexpr std::string_view kPurchaseMonthlyOfYear =
    ORLU_MONTHLY_SQL("purchase_order", ORLU_DAYS_OF_YEAR, ORLU_YEAR_BOUND);
inline constexpr std::string_view kSalesMonthlyOfYear =
    ORLU_MONTHLY_SQL("sales_order", ORLU_DAYS_OF_YEAR, ORLU_YEAR_BOUND);
#undef ORLU_YEAR_BOUND
#undef ORLU_DAYS_OF_YEAR
#undef ORLU_MONTHLY_SQL

#define ORLU_RANGE_BOUND " WHERE o.order_date BETWEEN ?1 AND ?2"
#define ORLU_BY_PRODUCT_SQL(orders, lines, where)                                                         \
  "SELECT i.product_id, COALESCE(SUM(i.quantity), 0), COALESCE(SUM(i.amount), 0), COALESCE(p.code, ''), " \
  "COALESCE(p.name, ''), COALESCE(p.unit, '') FROM " orders " o CROSS JOIN " lines                        \
  " i ON i.order_id = o.id "                                                                              \
  "LEFT JOIN product p ON p.id = i.product_id" where " GROUP BY i.product_id"
inline constexpr std::string_view kPurchaseByProduct = ORLU_BY_PRODUCT_SQL("purchase_order", "purchase_order_item", "");
inline constexpr std::string_view kSalesByProduct = ORLU_BY_PRODUCT_SQL("sales_order", "sales_order_item", "");
inline constexpr std::string_view kPurchaseByProductInRange =
    ORLU_BY_PRODUCT_SQL("purchase_order", "purchase_order_item", ORLU_RANGE_BOUND);
inline constexpr std::string_view kSalesByProductInRange =
    ORLU_BY_PRODUCT_SQL("sales_order", "sales_order_item", ORLU_RANGE_BOUND);
#undef ORLU_BY_PRODUCT_SQL

#define ORLU_BY_PARTY_SQL(orders, column, fallback, where)                                        \
  "SELECT o." column ", COALESCE(p.name, '" fallback                                              \
  "'), COUNT(*), COALESCE(SUM(o.total_amount), 0) AS amt, "                                       \
  "COALESCE(SUM(o.total_qty), 0) FROM " orders " o LEFT JOIN partner p ON p.id = o." column where \
  " GROUP BY o." column " ORDER BY amt DESC"
inline constexpr std::string_view kByCustomer = ORLU_BY_PARTY_SQL("sales_order", "customer_id", "(无客户)", "");
inline constexpr std::string_view kBySupplier = ORLU_BY_PARTY_SQL("purchase_order", "supplier_id", "(无供应商)", "");
inline constexpr std::string_view kByCustomerInRange =
    ORLU_BY_PARTY_SQL("sales_order", "customer_id", "(无客户)", ORLU_RANGE_BOUND);
inline constexpr std::string_view kBySupplierInRange =
    ORLU_BY_PARTY_SQL("purchase_order", "supplier_id", "(无供应商)", ORLU_RANGE_BOUND);
#undef ORLU_BY_PARTY_SQL
#undef ORLU_RANGE_BOUND
}  // namespace summary_sql

}  // namespace orlu::core
