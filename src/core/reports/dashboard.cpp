/*
 * Collects the home-page figures: eight single-value queries into one record, and the recent
 * orders, a seven-day amount trend and the low-stock list into another. Query failures are
 * swallowed, leaving the figure 0 or the list empty, so neither function returns an error.
 */
#include "core/reports/dashboard.h"

#include <string>
#include <type_traits>
#include <vector>

#include "base/clock.h"
#include "base/dates.h"

namespace orlu::core {

namespace {

// The first column of the one row of `sql`; a failing query leaves `figure`
// as it is.
template <class T>
void read_figure(db::Database& db, std::string_view sql, const db::Params& params, T& figure) {
  auto row = db.QueryRow(sql, params);
  // A query error and a query with no row are treated alike.
  if (!row || !*row) return;
  // The figure's type picks the reader, so counts come back as integers and money as doubles.
  if constexpr (std::is_integral_v<T>) {
    figure = (*row)->get_int(0);
  } else {
    figure = (*row)->get_double(0);
  }
}

// Sets each trend point's purchase or sales amount from the groups of `sql`
// (order date, sum) whose date is one of the points.
void read_trend(db::Database& db, std::string_view sql, const std::string& since,
                std::vector<PsiDashboardTrendPoint>& trend, double PsiDashboardTrendPoint::*amount) {
  auto rows = db.Query(sql, {since});
  if (!rows) return;
  for (const auto& row : *rows) {
    std::string date = row.get_text(0);
    for (auto& point : trend) {
      // Rows dated after today, which the lower bound alone lets through, match no point and are
      // dropped.
      if (point.date == date) point.*amount = row.get_double(1);
    }
  }
}

}  // namespace

Result<PsiDashboardData> dashboard(db::Database& db) {
  const auto now_time = now();
  const std::string today = local_date(now_time);
  // The year-and-month prefix of the local date plus a LIKE wildcard matches every order date of
  // the current month.
  const std::string month = today.substr(0, 7) + "%";
  PsiDashboardData data;
  read_figure(db, dashboard_sql::kProductCount, {}, data.product_count);
  read_figure(db, dashboard_sql::kPartnerCount, {"customer"}, data.customer_count);
  read_figure(db, dashboard_sql::kPartnerCount, {"supplier"}, data.supplier_count);
  read_figure(db, dashboard_sql::kStockValue, {}, data.stock_value);
  read_figure(db, dashboard_sql::kPurchaseOnDay, {today}, data.today_purchase);
  read_figure(db, dashboard_sql::kSalesOnDay, {today}, data.today_sales);
  read_figure(db, dashboard_sql::kPurchaseInMonth, {month}, data.month_purchase);
  read_figure(db, dashboard_sql::kSalesInMonth, {month}, data.month_sales);
  return data;
}

Result<PsiDashboardExt> dashboard_extra(db::Database& db) {
  PsiDashboardExt ext;

  if (auto rows = db.Query(dashboard_sql::kRecentOrders)) {
    for (const auto& row : *rows) {
      ext.recent_orders.push_back(
          {row.get_int(0), row.get_text(1), row.get_text(2), row.get_text(3), row.get_text(4), row.get_double(5)});
    }
  }

  const std::string today = local_date(now());
  for (int back = kTrendDays - 1; back >= 0; --back) {
    // Points run from six days back up to today, oldest first; a date that cannot be shifted falls
    // back to today.
    ext.trend.push_back({add_days(today, -back).value_or(today), 0, 0});
  }
  // The oldest point is the lower bound of both trend queries.
  const std::string& since = ext.trend.front().date;
  read_trend(db, dashboard_sql::kPurchaseByDay, since, ext.trend, &PsiDashboardTrendPoint::purchase);
  read_trend(db, dashboard_sql::kSalesByDay, since, ext.trend, &PsiDashboardTrendPoint::sales);

  // A failing low-stock list leaves the list empty.
  if (auto low = list_low_stock(db)) ext.low_stock = std::move(*low);

  return ext;
}

}  // namespace orlu::core
