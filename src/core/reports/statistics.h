#pragma once
// Grouped statistics of the open book over a date range: money received and
// paid per pay method or day, the membership summary, and purchase and sales
// lines grouped by product, category, warehouse, party, salesman or period.
// Orders of every approval state count; quantities are in base units; line
// profit is figured at today's cost; nothing is written.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "core/reports/report_sql.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPayMethodStatRow {
  std::string key;
  std::string name;
  std::int64_t received_cnt = 0;
  double received_amt = 0;
  std::int64_t paid_cnt = 0;
  double paid_amt = 0;
  double net_amt = 0;
};
ORLU_JSON_FIELDS(PsiPayMethodStatRow, key, name, received_cnt, received_amt, paid_cnt, paid_amt, net_amt)

struct PsiVipStatsSummary {
  std::string date_from;
  std::string date_to;
  std::int64_t new_members = 0;
  double recharge_amt = 0;
  double balance_consume = 0;
  std::int64_t points_earned = 0;
  std::int64_t points_used = 0;
  std::int64_t active_members = 0;
  double member_sales_amt = 0;
  double total_sales_amt = 0;
  double member_share = 0;
};
ORLU_JSON_FIELDS(PsiVipStatsSummary, date_from, date_to, new_members, recharge_amt, balance_consume, points_earned,
                 points_used, active_members, member_sales_amt, total_sales_amt, member_share)

struct PsiPurchaseStatRow {
  std::string key;
  std::string name;
  std::int64_t order_count = 0;
  double qty = 0;
  double amount = 0;
  double avg_price = 0;
  double paid_amt = 0;
  double debt_amt = 0;
};
ORLU_JSON_FIELDS(PsiPurchaseStatRow, key, name, order_count, qty, amount, avg_price, paid_amt, debt_amt)

struct PsiSalesStatRow {
  std::string key;
  std::string name;
  std::int64_t order_count = 0;
  double qty = 0;
  double amount = 0;
  double profit = 0;
  double profit_rate = 0;
  double received_amt = 0;
  double debt_amt = 0;
};
ORLU_JSON_FIELDS(PsiSalesStatRow, key, name, order_count, qty, amount, profit, profit_rate, received_amt, debt_amt)

// Payments of the range per pay method ("(未指定)" for none), or per day for
// the grouping "daily"; key ascending.
Result<std::vector<PsiPayMethodStatRow>> report_pay_method_stats(db::Database& db, const std::string& date_from,
                                                                 const std::string& date_to,
                                                                 const std::string& grouping);
// The membership summary of the range; a failing figure stays 0.
Result<PsiVipStatsSummary> report_vip_stats(db::Database& db, const std::string& date_from, const std::string& date_to);
// Purchase lines of the range grouped by "product", "category", "warehouse",
// "supplier" or else by period ("week", "month", else day).
Result<std::vector<PsiPurchaseStatRow>> report_purchase_stats(db::Database& db, const std::string& date_from,
                                                              const std::string& date_to, const std::string& group_by,
                                                              const std::string& period);
// Sales lines of the range grouped by "product", "category", "warehouse",
// "customer", "salesman" or else by period; the source "pos" keeps the
// point-of-sale orders, "manual" the others.
Result<std::vector<PsiSalesStatRow>> report_sales_stats(db::Database& db, const std::string& date_from,
                                                        const std::string& date_to, const std::string& group_by,
                                                        const std::string& period, const std::string& source);

// The reads, for checking their query plans.
namespace stats_sql {
inline constexpr std::string_view kPayMethodKey =
    "CASE WHEN pay_method IS NULL OR pay_method = '' THEN '(未指定)' ELSE pay_method END";
inline constexpr std::string_view kPayDayKey = "pay_date";
// Preceded by "SELECT <key> AS k".
inline constexpr std::string_view kPayStatsTail =
    ", SUM(biz_type = 'sales'), COALESCE(SUM(CASE WHEN biz_type = 'sales' THEN amount END), 0), "
    "SUM(biz_type = 'purchase'), COALESCE(SUM(CASE WHEN biz_type = 'purchase' THEN amount END), 0) "
    "FROM payment_record WHERE pay_date BETWEEN ?1 AND ?2 AND +biz_type IN ('sales', 'purchase') "
    "GROUP BY k ORDER BY k";

// The membership figures read from the orders; the others come through the
// membership seam (core/members/member_figures.h).
inline constexpr std::string_view kVipActiveMembers =
    "SELECT COUNT(DISTINCT member_id) FROM sales_order WHERE order_date BETWEEN ?1 AND ?2 AND member_id > 0";
inline constexpr std::string_view kVipSales =
    "SELECT COALESCE(SUM(CASE WHEN COALESCE(member_id, 0) > 0 THEN total_amount END), 0), "
    "COALESCE(SUM(total_amount), 0) FROM sales_order WHERE order_date BETWEEN ?1 AND ?2";

// Paid, received and debt per party of the range (sales: with the source
// condition appended).
inline constexpr std::string_view kSupplierPaid =
    "SELECT o.supplier_id, SUM(r.amount) FROM purchase_order o CROSS JOIN payment_record r "
    "ON r.biz_type = 'purchase' AND r.order_id = o.id WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY +o.supplier_id";
inline constexpr std::string_view kSupplierDebt =
    "SELECT o.supplier_id, SUM(COALESCE(o.total_amount, 0) - COALESCE(o.paid_amount, 0)) FROM purchase_order o "
    "WHERE o.order_date BETWEEN ?1 AND ?2 GROUP BY +o.supplier_id";
inline constexpr std::string_view kCustomerReceived =
    "SELECT o.customer_id, SUM(r.amount) FROM sales_order o CROSS JOIN payment_record r "
    "ON r.biz_type = 'sales' AND r.order_id = o.id WHERE o.order_date BETWEEN ?1 AND ?2";
inline constexpr std::string_view kCustomerDebt =
    "SELECT o.customer_id, SUM(COALESCE(o.total_amount, 0) - COALESCE(o.paid_amount, 0)) FROM sales_order o "
    "WHERE o.order_date BETWEEN ?1 AND ?2";
inline constexpr std::string_view kGroupByCustomer = " GROUP BY +o.customer_id";
inline constexpr std::string_view kPosSource = " AND o.remark LIKE 'POS-%'";
inline constexpr std::string_view kManualSource = " AND o.remark NOT LIKE 'POS-%'";

// The grouped line statistics: the grouping's SQL for the orders `orders`
// and lines `lines`, with the source condition (sales only) appended to the
// range.
std::string grouped_lines_sql(bool sales, std::string_view group_by, std::string_view period,
                              std::string_view source_condition);
}  // namespace stats_sql

}  // namespace orlu::core
