/*
 * Builds the per-day sales and purchase tables and a one-day summary of the whole business from
 * read-only queries. Each day report composes one order filter (the date range, an optional
 * warehouse, an optional salesman or supplier). It runs its order, line and payment queries in
 * that order and merges their rows into one map keyed by the date text, so a day appears when any
 * of the three yields rows for it. The first failing query ends the report with its error, while
 * the summary reads each figure on its own and keeps 0 where a query fails.
 */
#include "core/reports/daily_reports.h"

#include <map>
#include <string>

#include "core/members/member_figures.h"

namespace orlu::core {

using report_sql::first_row;

namespace {

// The order filter of a daily report and its parameters.
struct DailyFilter {
  // The range condition followed by any warehouse and party conditions, all on the order alias o.
  std::string where;
  // Positional values for ?1 to ?4, in that order.
  db::Params params;
};

// The party condition comes from the caller because sales match a salesman through the order's
// salesman rows while purchases match the order's supplier column.
DailyFilter daily_filter(const std::string& date_from, const std::string& date_to, std::int64_t warehouse_id,
                         std::int64_t party_id, std::string_view party_filter) {
  DailyFilter f{std::string(daily_sql::kOrderRange), {date_from, date_to}};
  if (warehouse_id > 0) f.where += daily_sql::kWarehouseFilter;
  if (party_id >= 1) f.where += party_filter;
  // The party condition refers to ?4, so the warehouse id takes the third place even when its
  // condition was left out: warehouse 0 and salesman 5 give the range plus the salesman condition
  // with values {from, to, 0, 5}, the 0 filling an unused ?3.
  if (party_id >= 1) {
    f.params.insert(f.params.end(), {warehouse_id, party_id});
  } else if (warehouse_id > 0) {
    f.params.emplace_back(warehouse_id);
  }
  return f;
}

// The figures of a failing query end the report.
template <class Row, class Fill>
Status read_days(db::Database& db, const std::string& sql, const db::Params& params, std::map<std::string, Row>& days,
                 Fill fill) {
  auto rows = db.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  for (const auto& row : *rows) {
    const std::string day = row.get_text(0);
    // Indexing the map creates the day on first sight, so a later query can add its columns to a
    // day the earlier queries did not yield, without touching the columns they filled.
    auto& entry = days[day];
    entry.date = day;
    fill(entry, row);
  }
  return {};
}

}  // namespace

Result<std::vector<PsiSalesDailyRow>> report_sales_daily(db::Database& db, const std::string& date_from,
                                                         const std::string& date_to, std::int64_t warehouse_id,
                                                         std::int64_t salesman_id) {
  const auto f = daily_filter(date_from, date_to, warehouse_id, salesman_id, daily_sql::kSalesmanFilter);
  // Drops the leading order-range condition and keeps the " AND ..." filters, because the payment
  // query ranges over r.pay_date with ?1 and ?2 itself; the kept filters still apply to the paid
  // order o, bound to the same values.
  const std::string payment_filter = f.where.substr(daily_sql::kOrderRange.size());
  std::map<std::string, PsiSalesDailyRow> days;
  // Column 0 is the order date; then the order count, the sum of order totals and the unpaid
  // remainder (total less paid).
  Status read = read_days(db, std::string(daily_sql::kSalesOrders) + f.where + std::string(daily_sql::kGroupByDay),
                          f.params, days, [](PsiSalesDailyRow& d, const db::Row& r) {
                            d.order_count = r.get_int(1);
                            d.net_amt = r.get_double(2);
                            d.debt_amt = r.get_double(3);
                          });
  // Each later query runs only while every earlier one succeeded.
  if (read) {
    // Non-negative line amounts, negative ones with their sign reversed, and profit at the current
    // cost taken from the stock row of the order's warehouse.
    read = read_days(db, std::string(daily_sql::kSalesLines) + f.where + std::string(daily_sql::kGroupByDay), f.params,
                     days, [](PsiSalesDailyRow& d, const db::Row& r) {
                       d.sales_amt = r.get_double(1);
                       d.return_amt = r.get_double(2);
                       d.profit = r.get_double(3);
                     });
  }
  if (read) {
    // Payments are keyed by their own date, so one in the range counts even when its order is
    // dated outside it, and a day with payments but no orders gets a row holding only the received
    // amount.
    read =
        read_days(db, std::string(daily_sql::kSalesPayments) + payment_filter + std::string(daily_sql::kGroupByPayDay),
                  f.params, days, [](PsiSalesDailyRow& d, const db::Row& r) { d.received_amt = r.get_double(1); });
  }
  if (!read) return std::unexpected(read.error());
  return sortedDailyRows(days);
}

Result<std::vector<PsiPurchaseDailyRow>> report_purchase_daily(db::Database& db, const std::string& date_from,
                                                               const std::string& date_to, std::int64_t warehouse_id,
                                                               std::int64_t supplier_id) {
  const auto f = daily_filter(date_from, date_to, warehouse_id, supplier_id, daily_sql::kSupplierFilter);
  const std::string payment_filter = f.where.substr(daily_sql::kOrderRange.size());
  std::map<std::string, PsiPurchaseDailyRow> days;
  Status read = read_days(db, std::string(daily_sql::kPurchaseOrders) + f.where + std::string(daily_sql::kGroupByDay),
                          f.params, days, [](PsiPurchaseDailyRow& d, const db::Row& r) {
                            d.order_count = r.get_int(1);
                            d.net_amt = r.get_double(2);
                            d.debt_amt = r.get_double(3);
                          });
  if (read) {
    // Purchase lines carry no profit column.
    read = read_days(db, std::string(daily_sql::kPurchaseLines) + f.where + std::string(daily_sql::kGroupByDay),
                     f.params, days, [](PsiPurchaseDailyRow& d, const db::Row& r) {
                       d.purchase_amt = r.get_double(1);
                       d.return_amt = r.get_double(2);
                     });
  }
  if (read) {
    read = read_days(
        db, std::string(daily_sql::kPurchasePayments) + payment_filter + std::string(daily_sql::kGroupByPayDay),
        f.params, days, [](PsiPurchaseDailyRow& d, const db::Row& r) { d.paid_amt = r.get_double(1); });
  }
  if (!read) return std::unexpected(read.error());
  return sortedDailyRows(days);
}

// Never returns an error: each figure whose query fails or yields no row stays 0, and orders of
// every warehouse count.
Result<PsiBizDailySummary> report_biz_daily(db::Database& db, const std::string& day) {
  PsiBizDailySummary s;
  s.date = day;
  const db::Params at_day{day};
  if (auto r = first_row(db, daily_sql::kDaySalesOrders, at_day)) {
    s.sales_count = r->get_int(0);
    s.sales_net_amt = r->get_double(1);
  }
  if (auto r = first_row(db, daily_sql::kDaySalesLines, at_day)) {
    s.sales_amt = r->get_double(0);
    s.sales_return_amt = r->get_double(1);
    s.profit = r->get_double(2);
  }
  if (auto r = first_row(db, daily_sql::kDayPurchaseOrders, at_day)) {
    s.purchase_count = r->get_int(0);
    s.purchase_net_amt = r->get_double(1);
  }
  // One payment query serves both sides; its second value picks the business type.
  if (auto r = first_row(db, daily_sql::kDayPayments, {day, "sales"})) s.received_amt = r->get_double(0);
  if (auto r = first_row(db, daily_sql::kDayPayments, {day, "purchase"})) s.paid_amt = r->get_double(0);
  // Asks for the new-member and recharge figures only, the two copied below, over a range that
  // starts and ends on the day.
  const MemberActivity activity =
      members::activity(db, day, day, member_figure::kNewMembers | member_figure::kRecharge);
  s.new_members = activity.new_members;
  s.recharge_amt = activity.recharge_amt;
  return s;
}

}  // namespace orlu::core
