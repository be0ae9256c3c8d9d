#pragma once
// Figures per business day of the open book: sales and purchases per day of a
// range, and a one-day summary of the whole business. Orders of every
// approval state count; amounts are summed as stored; line profit is figured
// at today's cost; nothing is written.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/reports/report_sql.h"
#include "db/database.h"

namespace orlu::core {

struct PsiSalesDailyRow {
  std::string date;
  std::int64_t order_count = 0;
  double sales_amt = 0;   // non-negative line amounts
  double return_amt = 0;  // negative line amounts, sign reversed
  double net_amt = 0;     // the orders' totals
  double profit = 0;
  double received_amt = 0;  // sales payments dated that day
  double debt_amt = 0;
};
ORLU_JSON_FIELDS(PsiSalesDailyRow, date, order_count, sales_amt, return_amt, net_amt, profit, received_amt, debt_amt)

struct PsiPurchaseDailyRow {
  std::string date;
  std::int64_t order_count = 0;
  double purchase_amt = 0;
  double return_amt = 0;
  double net_amt = 0;
  double paid_amt = 0;
  double debt_amt = 0;
};
ORLU_JSON_FIELDS(PsiPurchaseDailyRow, date, order_count, purchase_amt, return_amt, net_amt, paid_amt, debt_amt)

struct PsiBizDailySummary {
  std::string date;
  std::int64_t sales_count = 0;
  double sales_amt = 0;
  double sales_return_amt = 0;
  double sales_net_amt = 0;
  double profit = 0;
  std::int64_t purchase_count = 0;
  double purchase_net_amt = 0;
  double received_amt = 0;
  double paid_amt = 0;
  std::int64_t new_members = 0;
  double recharge_amt = 0;
};
ORLU_JSON_FIELDS(PsiBizDailySummary, date, sales_count, sales_amt, sales_return_amt, sales_net_amt, profit,
                 purchase_count, purchase_net_amt, received_amt, paid_amt, new_members, recharge_amt)

// The rows of a day table, newest day first.
template <class Row>
std::vector<Row> sortedDailyRows(const std::map<std::string, Row>& days) {
  std::vector<Row> rows;
  rows.reserve(days.size());
  for (auto it = days.rbegin(); it != days.rend(); ++it) rows.push_back(it->second);
  return rows;
}

// Sales per day of the range, newest first. A warehouse id above 0 keeps
// that warehouse's orders; a salesman id of 1 or more keeps the orders he
// shares in (the whole order counts).
Result<std::vector<PsiSalesDailyRow>> report_sales_daily(db::Database& db, const std::string& date_from,
                                                         const std::string& date_to, std::int64_t warehouse_id,
                                                         std::int64_t salesman_id);
// Purchases per day of the range, newest first, with the warehouse and
// supplier filters.
Result<std::vector<PsiPurchaseDailyRow>> report_purchase_daily(db::Database& db, const std::string& date_from,
                                                               const std::string& date_to, std::int64_t warehouse_id,
                                                               std::int64_t supplier_id);
// One day of the whole business; a failing figure stays 0.
Result<PsiBizDailySummary> report_biz_daily(db::Database& db, const std::string& day);

// The reads, for checking their query plans.
namespace daily_sql {
// The order filters: ?1, ?2 the range; ?3 the warehouse; ?4 the salesman or supplier.
inline constexpr std::string_view kOrderRange = "o.order_date BETWEEN ?1 AND ?2";
inline constexpr std::string_view kWarehouseFilter = " AND o.warehouse_id = ?3";
inline constexpr std::string_view kSalesmanFilter =
    " AND EXISTS (SELECT 1 FROM sales_order_salesman m WHERE m.order_id = o.id AND m.member_id = ?4)";
inline constexpr std::string_view kSupplierFilter = " AND o.supplier_id = ?4";

#define ORLU_DAILY_ORDERS(orders)                                     \
  "SELECT o.order_date, COUNT(*), COALESCE(SUM(o.total_amount), 0), " \
  "COALESCE(SUM(COALESCE(o.total_amount, 0) - COALESCE(o.paid_amount, 0)), 0) FROM " orders " o WHERE "
#define ORLU_LINE_SIDES                                           \
  "COALESCE(SUM(CASE WHEN i.amount >= 0 THEN i.amount END), 0), " \
  "COALESCE(SUM(CASE WHEN i.amount < 0 THEN -i.amount END), 0)"
inline constexpr std::string_view kSalesOrders = ORLU_DAILY_ORDERS("sales_order");
inline constexpr std::string_view kPurchaseOrders = ORLU_DAILY_ORDERS("purchase_order");
inline constexpr std::string_view kSalesLines =
    "SELECT o.order_date, " ORLU_LINE_SIDES ", COALESCE(SUM(" ORLU_REPORT_LINE_PROFIT
    "), 0) FROM sales_order o CROSS JOIN sales_order_item i ON i.order_id = o.id" ORLU_REPORT_STOCK_JOIN "WHERE ";
inline constexpr std::string_view kPurchaseLines =
    "SELECT o.order_date, " ORLU_LINE_SIDES
    " FROM purchase_order o CROSS JOIN purchase_order_item i ON i.order_id = o.id WHERE ";
// Payments by their own date; the order filters apply to the paid order.
inline constexpr std::string_view kSalesPayments =
    "SELECT r.pay_date, COALESCE(SUM(r.amount), 0) FROM payment_record r CROSS JOIN sales_order o "
    "ON o.id = r.order_id WHERE +r.biz_type = 'sales' AND r.pay_date BETWEEN ?1 AND ?2";
inline constexpr std::string_view kPurchasePayments =
    "SELECT r.pay_date, COALESCE(SUM(r.amount), 0) FROM payment_record r CROSS JOIN purchase_order o "
    "ON o.id = r.order_id WHERE +r.biz_type = 'purchase' AND r.pay_date BETWEEN ?1 AND ?2";
inline constexpr std::string_view kGroupByDay = " GROUP BY o.order_date";
inline constexpr std::string_view kGroupByPayDay = " GROUP BY r.pay_date";

// The one-day summary, each for ?1.
inline constexpr std::string_view kDaySalesOrders =
    "SELECT COUNT(*), COALESCE(SUM(total_amount), 0) FROM sales_order WHERE order_date = ?1";
inline constexpr std::string_view kDaySalesLines =
    "SELECT " ORLU_LINE_SIDES ", COALESCE(SUM(" ORLU_REPORT_LINE_PROFIT
    "), 0) FROM sales_order o CROSS JOIN sales_order_item i ON i.order_id = o.id" ORLU_REPORT_STOCK_JOIN
    "WHERE o.order_date = ?1";
inline constexpr std::string_view kDayPurchaseOrders =
    "SELECT COUNT(*), COALESCE(SUM(total_amount), 0) FROM purchase_order WHERE order_date = ?1";
inline constexpr std::string_view kDayPayments =
    "SELECT COALESCE(SUM(amount), 0) FROM payment_record WHERE pay_date = ?1 AND +biz_type = ?2";
#undef ORLU_LINE_SIDES
#undef ORLU_DAILY_ORDERS
}  // namespace daily_sql

}  // namespace orlu::core
