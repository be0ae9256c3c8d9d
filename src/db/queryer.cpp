/*
 * Implements the SQL value conversions, row lookups and the four query calls, each of which hands
 * a closure to the subclass's with_connection and collects what the connection's run delivers.
 * Conversions follow SQLite's loose rules: text is read by its leading number, and reals are
 * clamped when they become integers.
 */
#include "db/queryer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "db/connection.h"
#include "db/migration_watch.h"

namespace orlu::db {

namespace {

// A shared NULL, so that lookups out of range can still return a reference.
const Value& null_value() {
  static const Value v;
  return v;
}

// The leading number of a text, as SQLite reads text in a numeric context.
double text_to_double(const std::string& s) {
  const char* begin = s.c_str();
  char* end = nullptr;
  const double d = std::strtod(begin, &end);
  // strtod skips leading blanks itself; text with no leading number gives 0.0.
  return end == begin ? 0.0 : d;
}

std::int64_t text_to_int(const std::string& s) {
  std::size_t i = s.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return 0;
  std::int64_t n = 0;
  // from_chars takes no '+', so one is stepped over; "  12abc" reads as 12.
  auto [ptr, ec] = std::from_chars(s.data() + i + (s[i] == '+' ? 1 : 0), s.data() + s.size(), n);
  if (ec == std::errc()) {
    // "12.7" and "1e3" read as numbers first, like SQLite's CAST.
    if (ptr != s.data() + s.size() && (*ptr == '.' || *ptr == 'e' || *ptr == 'E')) {
      return static_cast<std::int64_t>(text_to_double(s));
    }
    return n;
  }
  // Text that from_chars rejects, such as "abc" or ".5", goes to strtod and gives 0 in both cases.
  return static_cast<std::int64_t>(text_to_double(s));
}

std::int64_t double_to_int(double d) {
  if (std::isnan(d)) return 0;
  // Doubles at or past the int64 range clamp to its ends; NaN already gave 0 above.
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<std::int64_t>(d);
}

}  // namespace

std::int64_t Value::as_int() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) return double_to_int(*d);
  if (auto* s = std::get_if<std::string>(&v_)) return text_to_int(*s);
  return 0;
}

double Value::as_double() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&v_)) return text_to_double(*s);
  return 0.0;
}

std::string Value::as_text() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
  // fmt's default gives the shortest text that reads back as the same double, e.g. 0.1 as "0.1".
  if (auto* d = std::get_if<double>(&v_)) return fmt::format("{}", *d);
  if (auto* b = std::get_if<Blob>(&v_)) return std::string(b->begin(), b->end());
  return {};
}

Blob Value::as_blob() const {
  if (auto* b = std::get_if<Blob>(&v_)) return *b;
  if (is_null()) return {};
  const std::string text = as_text();
  // Numbers become the bytes of their text form, e.g. 42 as "42".
  return Blob(text.begin(), text.end());
}

const std::vector<std::string>& Row::columns() const {
  static const std::vector<std::string> none;
  return columns_ ? *columns_ : none;
}

const Value& Row::at(std::size_t i) const { return i < values_.size() ? values_[i] : null_value(); }

const Value& Row::at(std::string_view name) const {
  const auto& names = columns();
  // The first column of that name wins; names beyond the row's values are not matched.
  for (std::size_t i = 0; i < names.size() && i < values_.size(); ++i) {
    if (names[i] == name) return values_[i];
  }
  return null_value();
}

bool Row::has(std::string_view name) const {
  for (const auto& n : columns()) {
    if (n == name) return true;
  }
  return false;
}

Result<ExecResult> Queryer::Exec(std::string_view sql, const Params& params) {
  ExecResult result;
  Status ran = with_connection([&](detail::Connection& c) { return c.run(sql, params, RowCallback{}, 0, &result); });
  if (!ran) {
    // Only Exec reports failures to migration watches; Query, QueryRow and query_each return their
    // errors without noting them.
    note_statement_failure(ran.error());
    return std::unexpected(ran.error());
  }
  return result;
}

Result<std::vector<Row>> Queryer::Query(std::string_view sql, const Params& params) {
  std::vector<Row> rows;
  ORLU_RETURN_IF_ERROR(with_connection([&](detail::Connection& c) {
    return c.run(sql, params, [&rows](const Row& row) -> Status {
      rows.push_back(row);
      return {};
    });
  }));
  return rows;
}

Result<std::optional<Row>> Queryer::QueryRow(std::string_view sql, const Params& params) {
  // first stays empty when the statement yields no row, which counts as success, not as an error.
  std::optional<Row> first;
  ORLU_RETURN_IF_ERROR(with_connection([&](detail::Connection& c) {
    return c.run(
        sql, params,
        [&first](const Row& row) -> Status {
          first = row;
          return {};
        },
        1);
  }));
  return first;
}

Status Queryer::query_each(std::string_view sql, const Params& params, const RowCallback& fn) {
  return with_connection([&](detail::Connection& c) { return c.run(sql, params, fn); });
}

}  // namespace orlu::db
