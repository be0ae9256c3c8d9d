#pragma once
// Substring indexes for keyword searches: trigram full-text tables over the
// order numbers of sales and purchase orders and over partner names, kept in
// step with their tables by triggers, and the indexes that lead from a
// partner to its orders. They only narrow a search down: the search still
// compares every candidate with its LIKE pattern, so the answers are those
// of a scan.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace orlu::db {

// One indexed text column: the table, the column and the trigram table that
// holds the column's text under the row's id.
struct SearchIndex {
  std::string_view table;
  std::string_view column;
  std::string_view search_table;
};

inline constexpr SearchIndex kSalesOrderNoSearch{"sales_order", "order_no", "sales_order_search"};
inline constexpr SearchIndex kPurchaseOrderNoSearch{"purchase_order", "order_no", "purchase_order_search"};
inline constexpr SearchIndex kPartnerNameSearch{"partner", "name", "partner_search"};
inline constexpr std::array kSearchIndexes = {kSalesOrderNoSearch, kPurchaseOrderNoSearch, kPartnerNameSearch};

// The fewest characters a trigram table can find.
inline constexpr std::size_t kTrigramChars = 3;

// Creates the trigram tables, their triggers and the party indexes of the
// orders when any of them is missing, filling the tables from the rows there
// are, all in one transaction (a failure leaves the book as it was and the
// searches scan). A book that has them all costs one read of the schema.
void psi_ensure_search_indexes(Database& db);

// The names of the schema objects psi_ensure_search_indexes makes.
std::vector<std::string> search_index_objects();

}  // namespace orlu::db
