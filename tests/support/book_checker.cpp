/*
 * Computes book_faults by running four checks in a fixed order: SQLite's integrity check, stock
 * against its journal, order journals, and the documents the caller was told about. Each check
 * appends readable messages to one shared vector, so a single pass reports every fault found. When
 * a check cannot read its tables it records that fact and skips only its own part; the remaining
 * checks still run. book_file_faults opens a file read-only, runs the same checks and then closes
 * it. faults_text joins the messages, one to a line.
 */
#include "support/book_checker.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <utility>

#include "db/database.h"

namespace orlu::testing {

namespace {

using State = AcknowledgedDocument::State;

// Quantities are kept to nine decimals; sums of many rows may differ below that.
constexpr double kQuantityTolerance = 1e-6;

// One order kind: its header table, its line table, and the biz_type its journal rows carry.
struct OrderTables {
  const char* header;
  const char* lines;
  const char* biz_type;
};
constexpr OrderTables kOrders[] = {{"purchase_order", "purchase_order_item", "purchase"},
                                   {"sales_order", "sales_order_item", "sales"}};

// Journal kinds whose rows must belong to an existing document of this table.
constexpr std::pair<const char*, const char*> kJournalOwners[] = {{"purchase", "purchase_order"},
                                                                  {"sales", "sales_order"},
                                                                  {"adjust", "stock_adjust"},
                                                                  {"transfer", "stock_transfer"}};

void check_integrity(db::Queryer& book, std::vector<std::string>& faults) {
  auto rows = book.Query("PRAGMA integrity_check");
  if (!rows) {
    faults.push_back("integrity_check failed to run: " + rows.error().message);
    return;
  }
  for (const auto& r : *rows) {
    // integrity_check answers one row "ok" when the database is sound; every other row it returns
    // is one problem.
    if (r.get_text(0) != "ok") faults.push_back("integrity_check: " + r.get_text(0));
  }
}

void check_stock_equals_journal(db::Queryer& book, std::vector<std::string>& faults) {
  // Keyed by (product, warehouse). A key seen on only one side keeps 0 on the other, so stock with
  // no journal, or a journal with no stock row, is still compared.
  std::map<std::pair<std::int64_t, std::int64_t>, std::pair<double, double>> pairs;  // stock, journal
  auto stock = book.Query("SELECT product_id, warehouse_id, COALESCE(quantity, 0) FROM stock");
  // Direction 1 adds and any other direction subtracts: 10 in and then 3 out sums to 7.
  auto journal = book.Query(
      "SELECT product_id, warehouse_id, SUM(CASE WHEN direction = 1 THEN quantity ELSE -quantity END) "
      "FROM stock_log GROUP BY product_id, warehouse_id");
  if (!stock || !journal) {
    faults.push_back("stock or journal unreadable: " + (!stock ? stock.error().message : journal.error().message));
    return;
  }
  for (const auto& r : *stock) pairs[{r.get_int(0), r.get_int(1)}].first = r.get_double(2);
  for (const auto& r : *journal) pairs[{r.get_int(0), r.get_int(1)}].second = r.get_double(2);
  for (const auto& [pair, q] : pairs) {
    // The tolerance absorbs rounding across many rows: stock 7 against a journal sum of 6.9999999
    // passes.
    if (std::abs(q.first - q.second) > kQuantityTolerance) {
      faults.push_back(fmt::format("product {} in warehouse {}: stock {} but journal sums to {}", pair.first,
                                   pair.second, q.first, q.second));
    }
  }
}

void check_order_journals(db::Queryer& book, std::vector<std::string>& faults) {
  for (const OrderTables& t : kOrders) {
    // For each order this gives its number, its status (NULL read as 0), its count of
    // stock-tracked lines and its count of journal rows. A line whose product is missing from the
    // LEFT JOIN counts as tracked, through COALESCE(..., 1).
    auto rows = book.Query(fmt::format("SELECT o.order_no, COALESCE(o.audit_status, 0), "
                                       "(SELECT COUNT(*) FROM {1} i LEFT JOIN product p ON p.id = i.product_id "
                                       " WHERE i.order_id = o.id AND COALESCE(p.track_stock, 1) != 0), "
                                       "(SELECT COUNT(*) FROM stock_log l WHERE l.biz_type = ? AND l.biz_id = o.id) "
                                       "FROM {0} o",
                                       t.header, t.lines),
                           {std::string(t.biz_type)});
    if (!rows) {
      faults.push_back(fmt::format("{} unreadable: {}", t.header, rows.error().message));
      // An unreadable kind is reported and skipped; the other kind is still checked.
      continue;
    }
    for (const auto& r : *rows) {
      const bool approved = r.get_int(1) == 1;
      // An approved order needs one journal row per tracked line, so 3 lines with one untracked
      // product means 2 rows. Any other status expects none.
      const std::int64_t expected = approved ? r.get_int(2) : 0;
      if (r.get_int(3) != expected) {
        faults.push_back(fmt::format("{} {} ({}): {} journal rows, expected {}", t.header, r.get_text(0),
                                     approved ? "approved" : "draft", r.get_int(3), expected));
      }
    }
  }
  for (const auto& [biz_type, header] : kJournalOwners) {
    // Orphans are journal rows of this kind whose biz_id matches no row of the owning table.
    auto orphans = book.QueryRow(fmt::format("SELECT COUNT(*) FROM stock_log l WHERE l.biz_type = ? AND NOT EXISTS "
                                             "(SELECT 1 FROM {} d WHERE d.id = l.biz_id)",
                                             header),
                                 {std::string(biz_type)});
    // A failed query or a missing count row are both reported as unreadable.
    if (!orphans || !*orphans) {
      faults.push_back(fmt::format("journal of {} unreadable", header));
    } else if ((*orphans)->get_int(0) != 0) {
      faults.push_back(fmt::format("{} journal rows of {} that no longer exist", (*orphans)->get_int(0), header));
    }
  }
}

void check_acknowledged(db::Queryer& book, const std::vector<AcknowledgedDocument>& acknowledged,
                        std::vector<std::string>& faults) {
  for (const auto& doc : acknowledged) {
    const bool is_order = doc.table == "purchase_order" || doc.table == "sales_order";
    // Only orders have audit_status; for the other tables the constant 1 just shows whether the
    // row exists.
    auto row = book.QueryRow(
        fmt::format("SELECT {} FROM {} WHERE id = ?", is_order ? "COALESCE(audit_status, 0)" : "1", doc.table),
        {doc.id});
    if (!row) {
      faults.push_back(fmt::format("{} {} unreadable: {}", doc.table, doc.id, row.error().message));
      continue;
    }
    const bool present = row->has_value();
    if (doc.state == State::kDeleted) {
      if (present) faults.push_back(fmt::format("{} {} was deleted but is still there", doc.table, doc.id));
      continue;
    }
    if (!present) {
      faults.push_back(fmt::format("{} {} was acknowledged but is missing", doc.table, doc.id));
      continue;
    }
    // kPresent only asks that the order exists, so neither status is enforced.
    if (is_order && doc.state != State::kPresent) {
      // Any status other than 1 counts as a draft.
      const bool approved = (*row)->get_int(0) == 1;
      if (approved != (doc.state == State::kApproved)) {
        faults.push_back(fmt::format("{} {} should be {}", doc.table, doc.id,
                                     doc.state == State::kApproved ? "approved" : "a draft"));
      }
    }
  }
}

}  // namespace

std::vector<std::string> book_faults(db::Queryer& book, const std::vector<AcknowledgedDocument>& acknowledged) {
  std::vector<std::string> faults;
  check_integrity(book, faults);
  check_stock_equals_journal(book, faults);
  check_order_journals(book, faults);
  check_acknowledged(book, acknowledged, faults);
  return faults;
}

std::vector<std::string> book_file_faults(const std::filesystem::path& file,
                                          const std::vector<AcknowledgedDocument>& acknowledged) {
  auto db = db::Database::open_read_only(file.string());
  // A file that does not open yields this single fault, and no other check runs.
  if (!db) return {"the book does not open: " + db.error().message};
  auto faults = book_faults(**db, acknowledged);
  (*db)->close();
  return faults;
}

std::string faults_text(const std::vector<std::string>& faults) {
  std::string text;
  for (const auto& f : faults) text += f + "\n";
  return text;
}

}  // namespace orlu::testing
