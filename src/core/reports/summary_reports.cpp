/*
 * Runs the summary_sql reads, either with or without their bound, to build the overview reports.
 * The monthly and per-product reports run a purchase read and then a sales read into an ordered
 * map keyed by month or product id. Each side fills only its own fields, so a key that only one
 * side has keeps 0 for the other side. Profit is then set to sales minus purchase, and the map is
 * flattened into a list. The customer and supplier reports run one read and pass its rows through.
 */
#include "core/reports/summary_reports.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace orlu::core {

namespace {

// The range bound of the per-product and per-party reports: both dates, or
// none when either is empty.
bool has_range(const std::string& date_from, const std::string& date_to) {
  return !date_from.empty() && !date_to.empty();
}

// Without a full range the bound-free queries run, and they take no parameters.
db::Params range_params(const std::string& date_from, const std::string& date_to) {
  if (!has_range(date_from, date_to)) return {};
  return {date_from, date_to};
}

// One side of the monthly summary into `months`; a failing query adds nothing.
void read_months(db::Database& db, std::string_view sql, const db::Params& params,
                 std::map<std::string, PsiMonthlySummary>& months, bool sales) {
  // A failing side is dropped silently, so the other side can still fill the report.
  auto rows = db.Query(sql, params);
  if (!rows) return;
  for (const auto& row : *rows) {
    const std::string key = row.get_text(0);
    // operator[] adds a zero-filled entry for a new month, so the later side either adds to that
    // entry or creates one.
    auto& month = months[key];
    month.month = key;
    (sales ? month.sales_amt : month.purchase_amt) = row.get_double(1);
    (sales ? month.sales_qty : month.purchase_qty) = row.get_double(2);
    (sales ? month.sales_count : month.purchase_count) = row.get_int(3);
  }
}

// One side of the per-product report into `products`; a failing query adds nothing.
void read_products(db::Database& db, std::string_view sql, const db::Params& params,
                   std::map<std::int64_t, PsiProductSummary>& products, bool sales) {
  auto rows = db.Query(sql, params);
  if (!rows) return;
  for (const auto& row : *rows) {
    const std::int64_t id = row.get_int(0);
    auto& product = products[id];
    product.product_id = id;
    (sales ? product.sales_qty : product.purchase_qty) = row.get_double(1);
    (sales ? product.sales_amt : product.purchase_amt) = row.get_double(2);
    // Both sides read these fields from the same product row, so the second read writes the same
    // values again.
    product.product_code = row.get_text(3);
    product.product_name = row.get_text(4);
    product.unit = row.get_text(5);
  }
}

Result<std::vector<PsiPartySummary>> by_party(db::Database& db, std::string_view all, std::string_view in_range,
                                              const std::string& date_from, const std::string& date_to) {
  const bool ranged = has_range(date_from, date_to);
  // The in-range read is chosen only when both dates are set. A single empty date reads the whole
  // book.
  auto rows = db.Query(ranged ? in_range : all, range_params(date_from, date_to));
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiPartySummary> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    // Columns are party id, name, order count, amount and quantity, already ordered by amount
    // descending in the SQL.
    list.push_back({row.get_int(0), row.get_text(1), row.get_int(2), row.get_double(3), row.get_double(4)});
  }
  return list;
}

}  // namespace

Result<std::vector<PsiMonthlySummary>> report_monthly(db::Database& db, const std::string& year) {
  std::map<std::string, PsiMonthlySummary> months;
  const bool all = year.empty();
  // The one year parameter fills every ?1 in the query: both ends of the day range and the year
  // test.
  const db::Params params = all ? db::Params{} : db::Params{year};
  read_months(db, all ? summary_sql::kPurchaseMonthly : summary_sql::kPurchaseMonthlyOfYear, params, months, false);
  read_months(db, all ? summary_sql::kSalesMonthly : summary_sql::kSalesMonthlyOfYear, params, months, true);
  std::vector<PsiMonthlySummary> list;
  list.reserve(months.size());
  // The map walks its keys in ascending order, and YYYY-MM text sorts by date, so the list comes
  // out oldest first.
  for (auto& [key, month] : months) {
    // A month with 1200 of sales and 800 of purchases shows a profit of 400. A month with only
    // purchases shows a negative profit.
    month.profit = month.sales_amt - month.purchase_amt;
    list.push_back(std::move(month));
  }
  return list;
}

Result<std::vector<PsiProductSummary>> report_by_product(db::Database& db, const std::string& date_from,
                                                         const std::string& date_to) {
  const bool ranged = has_range(date_from, date_to);
  const db::Params params = range_params(date_from, date_to);
  std::map<std::int64_t, PsiProductSummary> products;
  read_products(db, ranged ? summary_sql::kPurchaseByProductInRange : summary_sql::kPurchaseByProduct, params, products,
                false);
  read_products(db, ranged ? summary_sql::kSalesByProductInRange : summary_sql::kSalesByProduct, params, products,
                true);
  std::vector<PsiProductSummary> list;
  list.reserve(products.size());
  for (auto& [id, product] : products) {
    product.profit = product.sales_amt - product.purchase_amt;
    list.push_back(std::move(product));
  }
  // The map has already put the list in product id order. The stable sort keeps that order among
  // equal sales amounts, such as products with no sales at all.
  std::stable_sort(list.begin(), list.end(),
                   [](const PsiProductSummary& a, const PsiProductSummary& b) { return a.sales_amt > b.sales_amt; });
  return list;
}

Result<std::vector<PsiPartySummary>> report_by_customer(db::Database& db, const std::string& date_from,
                                                        const std::string& date_to) {
  return by_party(db, summary_sql::kByCustomer, summary_sql::kByCustomerInRange, date_from, date_to);
}

Result<std::vector<PsiPartySummary>> report_by_supplier(db::Database& db, const std::string& date_from,
                                                        const std::string& date_to) {
  return by_party(db, summary_sql::kBySupplier, summary_sql::kBySupplierInRange, date_from, date_to);
}

}  // namespace orlu::core
