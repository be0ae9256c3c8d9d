#include "core/documents/numbering.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "base/clock.h"

namespace orlu::core {

namespace {

bool is_plain_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  return std::ranges::all_of(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The numbers of one table, prefix and day: every number that begins with
// prefix + date lies in [low, high), a range the unique index on the number
// column answers with a seek (LIKE would ignore case and scan the table).
struct DayRange {
  std::string prefix;
  std::string date;
  std::string low;
  std::string high;
  std::int64_t suffix_at = 0;  // where the sequence begins, counting from 1
};

DayRange day_range(std::string_view prefix) {
  DayRange r;
  r.prefix = std::string(prefix);
  r.date = local_date_digits(now());
  r.low = r.prefix + r.date;
  r.high = r.low;
  ++r.high.back();  // the date's last digit, one up: the first text past the day
  r.suffix_at = static_cast<std::int64_t>(r.low.size()) + 1;
  return r;
}

// The day's highest stored sequence as an SQL value, with its parameters.
struct HighestStored {
  std::string value;
  db::Params params;
};

// The tables whose numbers of a two-letter prefix have an index on the
// day's part and the sequence (kIdxSalesOrderNoSeq, kIdxPurchaseOrderNoSeq).
bool sequence_indexed(const DayRange& day, std::string_view table, std::string_view column) {
  return (table == "sales_order" || table == "purchase_order") && column == "order_no" && day.prefix.size() == 2 &&
         day.low.size() == 10;
}

HighestStored highest_stored_value(const DayRange& day, std::string_view table, std::string_view column) {
  if (sequence_indexed(day, table, column)) {
    // The day's part equals prefix + date exactly when the number lies in
    // [low, high): the index gives the last sequence at once. The SQL must
    // name the index's expressions as they stand.
    return {fmt::format("COALESCE((SELECT CAST(substr({1}, 11) AS INTEGER) FROM {0} WHERE substr({1}, 1, 10) = ? "
                        "ORDER BY CAST(substr({1}, 11) AS INTEGER) DESC LIMIT 1), 0)",
                        table, column),
            {day.low}};
  }
  return {fmt::format("(SELECT COALESCE(MAX(CAST(substr({1}, ?) AS INTEGER)), 0) FROM {0} WHERE {1} >= ? AND {1} < ?)",
                      table, column),
          {day.suffix_at, day.low, day.high}};
}

std::int64_t highest_stored(db::Queryer& db, const DayRange& day, std::string_view table, std::string_view column) {
  const HighestStored highest = highest_stored_value(day, table, column);
  auto row = db.QueryRow("SELECT " + highest.value, highest.params);
  return row && *row ? (*row)->get_int(0) : 0;
}

// Raises the mark to one more than the larger of the mark and the stored
// numbers, in one statement, and answers the new mark.
std::optional<std::int64_t> draw(db::Queryer& db, const DayRange& day, std::string_view table,
                                 std::string_view column) {
  const HighestStored highest = highest_stored_value(day, table, column);
  db::Params params{table, day.prefix, day.date};
  params.insert(params.end(), highest.params.begin(), highest.params.end());
  auto rows = db.Query(
      fmt::format("INSERT INTO doc_number_mark (table_name, prefix, day, last_seq) VALUES (?, ?, ?, {} + 1) "
                  "ON CONFLICT (table_name, prefix, day) DO UPDATE SET last_seq = MAX(last_seq + 1, excluded.last_seq) "
                  "RETURNING last_seq",
                  highest.value),
      params);
  if (!rows || rows->empty()) return std::nullopt;
  return rows->front().get_int(0);
}

std::string number(const DayRange& day, std::int64_t sequence) { return fmt::format("{}{:03d}", day.low, sequence); }

}  // namespace

std::string psiNextOrderNo(db::Queryer& db, std::string_view prefix, std::string_view table, std::string_view column) {
  const DayRange day = day_range(prefix);
  if (!is_plain_identifier(table) || !is_plain_identifier(column)) return number(day, 1);
  if (auto drawn = draw(db, day, table, column)) return number(day, *drawn);
  return number(day, highest_stored(db, day, table, column) + 1);
}

std::string next_stored_number(db::Queryer& db, std::string_view prefix, std::string_view table,
                               std::string_view column) {
  const DayRange day = day_range(prefix);
  if (!is_plain_identifier(table) || !is_plain_identifier(column)) return number(day, 1);
  return number(day, highest_stored(db, day, table, column) + 1);
}

std::string nextProductCode(db::Queryer& db) {
  auto highest = db.QueryRow("SELECT COALESCE(MAX(id), 0) FROM product");
  for (std::int64_t n = (highest && *highest ? (*highest)->get_int(0) : 0) + 1;; ++n) {
    std::string code = fmt::format("P{:04d}", n);
    auto taken = db.QueryRow("SELECT 1 FROM product WHERE code = ? LIMIT 1", {code});
    if (!taken || !*taken) return code;
  }
}

}  // namespace orlu::core
