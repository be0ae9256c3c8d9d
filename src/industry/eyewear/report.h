#pragma once
// The eyewear shop's figures for a date range (`date_from`, `date_to`,
// YYYY-MM-DD texts, both included, an empty one no bound): the report
// (prescriptions, processing orders by status and mode, members' stored
// value, lens stock, the recent prescription trend) and the business
// analysis (conversion of prescriptions, sales and estimated margin by
// category, optometrists, reviews and visits). Each figure is one aggregate
// query; a figure whose query fails reads as 0 or empty, and both actions
// always succeed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

struct DateRange {
  std::string date_from;
  std::string date_to;
};
ORLU_ACTION_PARAMS(DateRange, date_from, date_to)

// Word → count of a grouping, in the order of its rows; written as an object
// keyed by the words.
struct Counts {
  std::vector<std::pair<std::string, std::int64_t>> by_word;
};
void to_json(Json& j, const Counts& counts);

// The lists (`top_stock_skus`: product_name, sph, cyl, quantity of the ten
// SKUs in use with the most stock; `rx_trend`: day, count of the last seven
// days' prescriptions) are rows as the database gives them.
struct EyewearReport {
  std::int64_t rx_count = 0;
  Counts order_status_counts;
  std::int64_t order_count = 0;
  double order_total = 0;
  std::int64_t active_cards = 0;
  double card_balance = 0;
  double card_total_recharged = 0;
  Rows top_stock_skus;
  Rows rx_trend;
  Counts process_mode_counts;
};
ORLU_JSON_FIELDS(EyewearReport, rx_count, order_status_counts, order_count, order_total, active_cards, card_balance,
                 card_total_recharged, top_stock_skus, rx_trend, process_mode_counts)

// `categories` (category, amount, cost, profit, qty) and `optometrists`
// (optometrist, rx_count, deal_count, deal_amount) are rows as the database
// gives them.
struct EyewearAnalysis {
  std::int64_t rx_count = 0;
  std::int64_t converted_rx = 0;
  std::int64_t deal_orders = 0;
  double deal_amount = 0;
  Rows categories;
  Rows optometrists;
  std::int64_t due_reviews = 0;
  std::int64_t visited_reviews = 0;
  std::int64_t planned_visits = 0;
  std::int64_t completed_visits = 0;
};
ORLU_JSON_FIELDS(EyewearAnalysis, rx_count, converted_rx, deal_orders, deal_amount, categories, optometrists,
                 due_reviews, visited_reviews, planned_visits, completed_visits)

Result<EyewearReport> GetEyewearReport(db::Database& db, const DateRange& params);
Result<EyewearAnalysis> GetEyewearAnalysis(db::Database& db, const DateRange& params);

}  // namespace orlu::industry::eyewear
