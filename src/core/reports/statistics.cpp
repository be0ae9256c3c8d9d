/*
 * Builds the grouped purchase and sales statistics, the payment-method table and the member
 * summary. grouped_lines_sql turns a group choice into one grouped query over order lines,
 * choosing a named grouping or else a time period. The report functions read its rows and derive
 * averages and rates; for supplier or customer grouping they add paid, received and debt sums by
 * matching each row's key text. A failing grouped or payment query is returned as an error, while
 * the add-on sums and the member figures stay 0 when their queries fail.
 */
#include "core/reports/statistics.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/members/member_figures.h"

namespace orlu::core {

using report_sql::first_row;

namespace stats_sql {

namespace {

// How one grouping keys, names and orders its groups.
struct Grouping {
  // The group's identifying text, returned as column k and matched against the party sums.
  std::string_view key;
  // The shown name, with a bracketed fallback when the joined row is missing.
  std::string_view name;
  // The GROUP BY expression.
  std::string_view group;
  std::string_view joins;
  // Time groups sort by key descending, the others by amount descending.
  bool by_time = false;
};

// Gives nothing for an unknown choice or one that does not fit the side ("customer" and "salesman"
// only for sales, "supplier" only for purchases); the caller then groups by period.
std::optional<Grouping> named_grouping(bool sales, std::string_view group_by) {
  constexpr std::string_view kProduct = " LEFT JOIN product p ON p.id = i.product_id";
  // Groups by product id while showing its code, so two products sharing a code stay apart.
  if (group_by == "product")
    return Grouping{"COALESCE(p.code, '')", "COALESCE(p.name, '(未知商品)')", "i.product_id", kProduct};
  // Products without a category, and lines whose product row is missing, fall into group 0.
  if (group_by == "category") {
    return Grouping{"CAST(COALESCE(p.category_id, 0) AS TEXT)", "COALESCE(c.name, '(未分类)')",
                    "COALESCE(p.category_id, 0)",
                    " LEFT JOIN product p ON p.id = i.product_id LEFT JOIN product_category c ON c.id = p.category_id"};
  }
  if (group_by == "warehouse") {
    return Grouping{"CAST(o.warehouse_id AS TEXT)", "COALESCE(w.name, '(未知仓库)')", "o.warehouse_id",
                    " LEFT JOIN warehouse w ON w.id = o.warehouse_id"};
  }
  if (!sales && group_by == "supplier") {
    // The unary plus leaves the id unchanged; in SQLite it keeps an index on that column from
    // being used for the grouping.
    return Grouping{"CAST(o.supplier_id AS TEXT)", "COALESCE(pt.name, '(无供应商)')", "+o.supplier_id",
                    " LEFT JOIN partner pt ON pt.id = o.supplier_id"};
  }
  if (sales && group_by == "customer") {
    return Grouping{"CAST(o.customer_id AS TEXT)", "COALESCE(pt.name, '(散客)')", "+o.customer_id",
                    " LEFT JOIN partner pt ON pt.id = o.customer_id"};
  }
  // Lines of an order without salesmen land in group 0; an order with several salesmen yields each
  // line once per salesman.
  if (sales && group_by == "salesman") {
    return Grouping{"CAST(COALESCE(m.member_id, 0) AS TEXT)", "COALESCE(m.member_name, '(未指派)')",
                    "COALESCE(m.member_id, 0)", " LEFT JOIN sales_order_salesman m ON m.order_id = o.id"};
  }
  return std::nullopt;
}

// Any period other than "week" or "month" groups by the order date itself; week keys use
// strftime's %W week number, which counts from Monday.
Grouping time_grouping(std::string_view period) {
  if (period == "week") {
    return {"strftime('%Y-W%W', o.order_date)", "strftime('%Y-W%W', o.order_date)", "strftime('%Y-W%W', o.order_date)",
            "", true};
  }
  if (period == "month") {
    return {"strftime('%Y-%m', o.order_date)", "strftime('%Y-%m', o.order_date)", "strftime('%Y-%m', o.order_date)", "",
            true};
  }
  return {"o.order_date", "o.order_date", "o.order_date", "", true};
}

}  // namespace

std::string grouped_lines_sql(bool sales, std::string_view group_by, std::string_view period,
                              std::string_view source_condition) {
  const Grouping g = named_grouping(sales, group_by).value_or(time_grouping(period));
  const bool shared = sales && group_by == "salesman";
  // A salesman's share of each line; every line counts whole otherwise.
  const std::string_view share = shared ? " * COALESCE(m.share_percent, 100) / 100.0" : "";
  // Profit is read only for sales, whose query alone joins the stock row giving the current cost;
  // with a share of 40, a line of amount 100 adds 40 to that salesman, and its base quantity and
  // profit scale alike.
  const std::string profit =
      sales ? fmt::format(", COALESCE(SUM({}{}), 0)", report_sql::kLineProfit, share) : std::string();
  // Columns: key, name, distinct order count, base quantity, amount and, for sales, profit; an
  // order is counted once in every group it touches, so counts summed across groups can exceed the
  // order total.
  return fmt::format(
      "SELECT {0} AS k, {1}, COUNT(DISTINCT o.id), COALESCE(SUM({2}{3}), 0), COALESCE(SUM(COALESCE(i.amount, 0){3}), "
      "0) AS amt{4} FROM {5} o CROSS JOIN {6} i ON i.order_id = o.id{7}{8} WHERE o.order_date BETWEEN ?1 AND ?2{9} "
      "GROUP BY {10} ORDER BY {11}",
      g.key, g.name, report_sql::kBaseQty, share, profit, sales ? "sales_order" : "purchase_order",
      sales ? "sales_order_item" : "purchase_order_item", sales ? report_sql::kStockJoin : std::string_view(" "),
      g.joins, source_condition, g.group, g.by_time ? "k DESC" : "amt DESC");
}

}  // namespace stats_sql

namespace {

// Fills a money column of the rows from per-party sums (party id, sum), by
// the key text; a failing query leaves the column 0.
template <class Row>
void fill_by_party(db::Database& db, const std::string& sql, const db::Params& params, std::vector<Row>& rows,
                   double Row::*column) {
  auto sums = db.Query(sql, params);
  if (!sums) return;
  // Sum keys are compared as text with row.key, which holds the cast id for party groupings; with
  // duplicate keys the last sum wins.
  std::map<std::string, double> by_key;
  for (const auto& s : *sums) by_key[s.get_text(0)] = s.get_double(1);
  for (auto& row : rows) {
    // Rows without a matching sum keep 0.
    if (auto it = by_key.find(row.key); it != by_key.end()) row.*column = it->second;
  }
}

}  // namespace

Result<std::vector<PsiPayMethodStatRow>> report_pay_method_stats(db::Database& db, const std::string& date_from,
                                                                 const std::string& date_to,
                                                                 const std::string& grouping) {
  // "daily" keys rows by pay day and any other value by pay method; the key also serves as the
  // name.
  const std::string sql =
      fmt::format("SELECT {} AS k{}", grouping == "daily" ? stats_sql::kPayDayKey : stats_sql::kPayMethodKey,
                  stats_sql::kPayStatsTail);
  auto rows = db.Query(sql, {date_from, date_to});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPayMethodStatRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    PsiPayMethodStatRow row{
        r.get_text(0), r.get_text(0), r.get_int(1), r.get_double(2), r.get_int(3), r.get_double(4), 0};
    // Received 500 and paid 200 give a net of 300.
    row.net_amt = row.received_amt - row.paid_amt;
    list.push_back(std::move(row));
  }
  return list;
}

Result<PsiVipStatsSummary> report_vip_stats(db::Database& db, const std::string& date_from,
                                            const std::string& date_to) {
  PsiVipStatsSummary s;
  s.date_from = date_from;
  s.date_to = date_to;
  const db::Params range{date_from, date_to};
  const MemberActivity activity = members::activity(db, date_from, date_to);
  s.new_members = activity.new_members;
  s.recharge_amt = activity.recharge_amt;
  s.balance_consume = activity.balance_consume;
  s.points_earned = activity.points_earned;
  s.points_used = activity.points_used;
  if (auto r = first_row(db, stats_sql::kVipActiveMembers, range)) s.active_members = r->get_int(0);
  if (auto r = first_row(db, stats_sql::kVipSales, range)) {
    s.member_sales_amt = r->get_double(0);
    s.total_sales_amt = r->get_double(1);
  }
  // Member sales of 300 out of 1200 give a share of 25; with no sales the share keeps its default.
  if (s.total_sales_amt != 0) s.member_share = s.member_sales_amt / s.total_sales_amt * 100;
  return s;
}

Result<std::vector<PsiPurchaseStatRow>> report_purchase_stats(db::Database& db, const std::string& date_from,
                                                              const std::string& date_to, const std::string& group_by,
                                                              const std::string& period) {
  const db::Params range{date_from, date_to};
  // Purchases take no source condition.
  auto rows = db.Query(stats_sql::grouped_lines_sql(false, group_by, period, ""), range);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPurchaseStatRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    PsiPurchaseStatRow row{r.get_text(0), r.get_text(1), r.get_int(2), r.get_double(3), r.get_double(4)};
    // Average per base unit: an amount of 120 over 24 base units gives 5; zero quantity keeps the
    // default.
    if (row.qty != 0) row.avg_price = row.amount / row.qty;
    list.push_back(std::move(row));
  }
  // Only the supplier grouping keys rows by supplier id, so only then can the paid and debt sums
  // be matched.
  if (group_by == "supplier") {
    fill_by_party(db, std::string(stats_sql::kSupplierPaid), range, list, &PsiPurchaseStatRow::paid_amt);
    fill_by_party(db, std::string(stats_sql::kSupplierDebt), range, list, &PsiPurchaseStatRow::debt_amt);
  }
  return list;
}

Result<std::vector<PsiSalesStatRow>> report_sales_stats(db::Database& db, const std::string& date_from,
                                                        const std::string& date_to, const std::string& group_by,
                                                        const std::string& period, const std::string& source) {
  // Any source other than "pos" or "manual" adds no condition.
  const std::string_view source_condition = source == "pos"      ? stats_sql::kPosSource
                                            : source == "manual" ? stats_sql::kManualSource
                                                                 : std::string_view();
  const db::Params range{date_from, date_to};
  auto rows = db.Query(stats_sql::grouped_lines_sql(true, group_by, period, source_condition), range);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiSalesStatRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    PsiSalesStatRow row{r.get_text(0), r.get_text(1), r.get_int(2), r.get_double(3), r.get_double(4), r.get_double(5)};
    // Profit 30 on an amount of 120 gives a rate of 25.
    if (row.amount != 0) row.profit_rate = row.profit / row.amount * 100;
    list.push_back(std::move(row));
  }
  if (group_by == "customer") {
    // The same source condition narrows the received and debt sums before they are grouped by
    // customer, so they cover the same orders as the lines.
    const std::string by_customer = std::string(source_condition) + std::string(stats_sql::kGroupByCustomer);
    fill_by_party(db, std::string(stats_sql::kCustomerReceived) + by_customer, range, list,
                  &PsiSalesStatRow::received_amt);
    fill_by_party(db, std::string(stats_sql::kCustomerDebt) + by_customer, range, list, &PsiSalesStatRow::debt_amt);
  }
  return list;
}

}  // namespace orlu::core
