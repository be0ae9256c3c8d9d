/*
 * Builds the eyewear report and the business analysis from one aggregate SQL query per figure.
 * Each date-filtered query is a base ending in a condition such as "WHERE 1 = 1", with the clauses
 * of range_on appended, so zero, one or two " AND" conditions can follow it. figures_row and
 * counts_by turn a failed query into zeros or an empty grouping, so both actions return a value.
 * Counts reach JSON through to_json.
 */
#include "industry/eyewear/report.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

// Spliced into the SQL text inside single quotes, as is kUnrecorded, so neither may contain a
// single quote.
constexpr const char* kUncategorised = "未分类";
constexpr const char* kUnrecorded = "未记录";

// The range on one date column as SQL conditions (each starting with " AND ")
// and their bound values; an empty bound adds nothing.
struct RangeFilter {
  std::string sql;
  db::Params params;
};

// The placeholders are positional, so params must follow the order of the conditions. For example,
// with only date_to set, sql is " AND rx_date <= ?" and params holds one value. With both bounds
// set there are two conditions, and the values are date_from then date_to.
RangeFilter range_on(std::string_view column, const DateRange& range) {
  RangeFilter f;
  if (!range.date_from.empty()) {
    f.sql += std::string(" AND ") + std::string(column) + " >= ?";
    f.params.emplace_back(range.date_from);
  }
  if (!range.date_to.empty()) {
    f.sql += std::string(" AND ") + std::string(column) + " <= ?";
    f.params.emplace_back(range.date_to);
  }
  return f;
}

// The one row of an aggregate query, its figures read by column name; a
// row without columns (every figure 0) when the query fails.
db::Row figures_row(db::Database& db, std::string_view sql, const db::Params& params) {
  auto found = db.QueryRow(sql, params);
  // Each query here aggregates without GROUP BY and so yields a row. An empty Row therefore in
  // practice means the query failed.
  return found && *found ? std::move(**found) : db::Row();
}

// Word → count of a grouping query (word first, count second).
Counts counts_by(db::Database& db, std::string_view sql, const db::Params& params) {
  Counts counts;
  auto rows = db.Query(sql, params);
  if (!rows) return counts;
  // Column 0 is the word and column 1 its count; the grouping queries wrap the word in ifnull, so
  // a NULL becomes the "" key.
  for (const auto& row : *rows) counts.by_word.emplace_back(row.get_text(0), row.get_int(1));
  return counts;
}

}  // namespace

void to_json(Json& j, const Counts& counts) {
  // A word met twice keeps its first place and its last count.
  j = Json::object();
  for (const auto& [word, count] : counts.by_word) j[word] = count;
}

Result<EyewearReport> GetEyewearReport(db::Database& db, const DateRange& range) {
  const auto rx = range_on("rx_date", range);
  const auto orders = range_on("order_date", range);
  EyewearReport report;

  report.rx_count = figures_row(db, "SELECT COUNT(*) AS rx_count FROM prescription WHERE 1 = 1" + rx.sql, rx.params)
                        .get_int("rx_count");
  // GROUP BY 1 groups by the ifnull expression, so NULL and blank statuses merge under "".
  report.order_status_counts = counts_by(
      db, "SELECT ifnull(status, ''), COUNT(*) FROM processing_order WHERE 1 = 1" + orders.sql + " GROUP BY 1",
      orders.params);

  // total() gives 0.0 rather than NULL when no order matches, so order_total reads 0.
  const auto order_figures = figures_row(
      db,
      "SELECT COUNT(*) AS order_count, total(final_amount) AS order_total FROM processing_order WHERE 1 = 1" +
          orders.sql,
      orders.params);
  report.order_count = order_figures.get_int("order_count");
  report.order_total = order_figures.get_double("order_total");
  // The card figures and the recharge total ignore the range: they cover every active member now
  // and every recharge ever logged.
  const auto cards = figures_row(
      db, "SELECT COUNT(*) AS active_cards, total(balance) AS card_balance FROM vip_member WHERE status = 1", {});
  report.active_cards = cards.get_int("active_cards");
  report.card_balance = cards.get_double("card_balance");
  report.card_total_recharged =
      figures_row(db, "SELECT total(amount) AS card_total_recharged FROM vip_balance_log WHERE biz_type = 'recharge'",
                  {})
          .get_double("card_total_recharged");

  // Quantities are summed over every warehouse, and the range is not applied. The inner join
  // leaves out SKUs without a stock row, and equal quantities fall back to the lower SKU id.
  report.top_stock_skus = rows_or_empty(
      db,
      "SELECT ifnull(p.name, '') AS product_name, ifnull(s.attr1_value, '') AS sph, ifnull(s.attr2_value, '') AS cyl, "
      "total(k.quantity) AS quantity FROM product_sku s JOIN stock_sku k ON k.sku_id = s.id "
      "LEFT JOIN product p ON p.id = s.product_id WHERE s.status = 1 GROUP BY s.id "
      "ORDER BY quantity DESC, s.id LIMIT 10");
  // SQLite's 'now' is UTC: the window runs from the UTC date seven days back.
  report.rx_trend = rows_or_empty(db,
                                  "SELECT rx_date AS day, COUNT(*) AS count FROM prescription "
                                  "WHERE rx_date >= date('now', '-7 days') GROUP BY rx_date ORDER BY rx_date");
  report.process_mode_counts = counts_by(
      db, "SELECT ifnull(process_mode, ''), COUNT(*) FROM processing_order WHERE 1 = 1" + orders.sql + " GROUP BY 1",
      orders.params);
  return report;
}

Result<EyewearAnalysis> GetEyewearAnalysis(db::Database& db, const DateRange& range) {
  // Prefixed with the alias r, since the analysis queries join prescriptions to orders.
  const auto rx = range_on("r.rx_date", range);
  EyewearAnalysis analysis;

  analysis.rx_count = figures_row(db, "SELECT COUNT(*) AS rx_count FROM prescription r WHERE 1 = 1" + rx.sql, rx.params)
                          .get_int("rx_count");
  // A prescription with several orders counts once in converted_rx. An order with a NULL status
  // counts as not cancelled.
  const auto deals = figures_row(db,
                                 "SELECT COUNT(DISTINCT r.id) AS converted_rx, COUNT(DISTINCT o.id) AS deal_orders, "
                                 "total(o.final_amount) AS deal_amount "
                                 "FROM prescription r JOIN processing_order o ON o.prescription_id = r.id "
                                 "WHERE ifnull(o.status, '') <> 'cancelled'" +
                                     rx.sql,
                                 rx.params);
  analysis.converted_rx = deals.get_int("converted_rx");
  analysis.deal_orders = deals.get_int("deal_orders");
  analysis.deal_amount = deals.get_double("deal_amount");

  // Cost is the line's base quantity (a unit factor of 0 or less counts as
  // 1) at today's moving-average cost in the order's warehouse.
  const auto sales = range_on("o.order_date", range);
  // Grouping by the label merges products without a category with blank category names. For
  // example, a line of quantity 2 with unit factor 0 and a cost price of 50 adds 2 × 1 × 50 = 100
  // to cost. profit is then computed in the outer query.
  analysis.categories = rows_or_empty(
      db,
      "SELECT category, amount, cost, amount - cost AS profit, qty FROM ("
      "SELECT CASE WHEN ifnull(c.name, '') = '' THEN '" +
          std::string(kUncategorised) +
          "' ELSE c.name END AS category, total(i.amount) AS amount, "
          "total(i.quantity * CASE WHEN i.unit_factor > 0 THEN i.unit_factor ELSE 1 END * "
          "ifnull(st.cost_price, 0)) AS cost, total(i.quantity) AS qty "
          "FROM sales_order o JOIN sales_order_item i ON i.order_id = o.id "
          "LEFT JOIN product p ON p.id = i.product_id LEFT JOIN product_category c ON c.id = p.category_id "
          "LEFT JOIN stock st ON st.product_id = i.product_id AND st.warehouse_id = o.warehouse_id "
          "WHERE o.status = 1" +
          sales.sql + " GROUP BY 1) ORDER BY amount DESC, category",
      sales.params);

  // The cancelled test sits in the ON clause, so an optometrist whose prescriptions have no deal
  // still appears, with deal_count 0 and, through total(), deal_amount 0. In WHERE it would drop
  // those rows.
  analysis.optometrists =
      rows_or_empty(db,
                    "SELECT CASE WHEN ifnull(r.optometrist, '') = '' THEN '" + std::string(kUnrecorded) +
                        "' ELSE r.optometrist END AS optometrist, COUNT(DISTINCT r.id) AS rx_count, "
                        "COUNT(DISTINCT o.id) AS deal_count, total(o.final_amount) AS deal_amount "
                        "FROM prescription r LEFT JOIN processing_order o "
                        "ON o.prescription_id = r.id AND ifnull(o.status, '') <> 'cancelled' WHERE 1 = 1" +
                        rx.sql + " GROUP BY 1 ORDER BY deal_amount DESC, rx_count DESC, optometrist",
                    rx.params);

  const auto reviews = range_on("next_review_date", range);
  // Each comparison adds 1 when true. ifnull turns the NULL that SUM gives on no matching profile
  // into 0.
  const auto review_figures =
      figures_row(db,
                  "SELECT COUNT(*) AS due_reviews, ifnull(SUM(review_status = 'visited'), 0) AS visited_reviews "
                  "FROM customer_eyewear WHERE ifnull(next_review_date, '') <> ''" +
                      reviews.sql,
                  reviews.params);
  analysis.due_reviews = review_figures.get_int("due_reviews");
  analysis.visited_reviews = review_figures.get_int("visited_reviews");

  // A planned visit is completed once any later record of the member exists.
  const auto visits = range_on("v.next_visit_date", range);
  // Any later record of the member counts by id alone, whatever its date or type.
  const auto visit_figures =
      figures_row(db,
                  "SELECT COUNT(*) AS planned_visits, ifnull(SUM(EXISTS (SELECT 1 FROM member_visit w "
                  "WHERE w.member_id = v.member_id AND w.id > v.id)), 0) AS completed_visits FROM member_visit v "
                  "WHERE ifnull(v.next_visit_date, '') <> ''" +
                      visits.sql,
                  visits.params);
  analysis.planned_visits = visit_figures.get_int("planned_visits");
  analysis.completed_visits = visit_figures.get_int("completed_visits");
  return analysis;
}

}  // namespace orlu::industry::eyewear
