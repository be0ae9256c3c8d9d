#pragma once
// Values, rows and the query interface shared by the open book (each call on
// a connection of its own) and by a transaction (every call on its one
// connection). Code that must run inside a caller's transaction takes a
// `Queryer&`. SQL text is always fixed; values travel only as bound parameters.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace orlu::db {

using Blob = std::vector<std::uint8_t>;

// One SQL value: NULL, integer, real, text or blob.
class Value {
 public:
  using Variant = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

  Value() = default;
  Value(std::nullptr_t) {}
  template <std::integral T>
  Value(T v) : v_(static_cast<std::int64_t>(v)) {}
  template <std::floating_point T>
  Value(T v) : v_(static_cast<double>(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(Blob v) : v_(std::move(v)) {}
  template <class T>
  Value(const std::optional<T>& v) {
    if (v) *this = Value(*v);
  }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  const Variant& variant() const { return v_; }

  // Conversions with zero values for NULL: 0, 0.0, "" and an empty blob.
  // Text that does not read as a number converts to 0.
  std::int64_t as_int() const;
  double as_double() const;
  std::string as_text() const;
  Blob as_blob() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Variant v_;
};

using Params = std::vector<Value>;

// One result row. Getters take a column index or a column name; a NULL, an
// index out of range or an unknown name reads as the zero value.
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  const std::vector<std::string>& columns() const;
  const std::vector<Value>& values() const { return values_; }

  const Value& at(std::size_t i) const;
  const Value& at(std::string_view name) const;
  bool is_null(std::size_t i) const { return at(i).is_null(); }
  bool is_null(std::string_view name) const { return at(name).is_null(); }
  bool has(std::string_view name) const;

  std::int64_t get_int(std::size_t i) const { return at(i).as_int(); }
  std::int64_t get_int(std::string_view name) const { return at(name).as_int(); }
  double get_double(std::size_t i) const { return at(i).as_double(); }
  double get_double(std::string_view name) const { return at(name).as_double(); }
  std::string get_text(std::size_t i) const { return at(i).as_text(); }
  std::string get_text(std::string_view name) const { return at(name).as_text(); }
  Blob get_blob(std::size_t i) const { return at(i).as_blob(); }
  Blob get_blob(std::string_view name) const { return at(name).as_blob(); }

 private:
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<Value> values_;
};

struct ExecResult {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

// Called once per row; an error stops the query and is handed back.
using RowCallback = std::function<Status(const Row&)>;

namespace detail {
class Connection;
}  // namespace detail

class Queryer {
 public:
  virtual ~Queryer() = default;

  // Runs one statement (rows it yields are skipped): rows changed and the
  // last inserted row id of this connection.
  [[nodiscard]] Result<ExecResult> Exec(std::string_view sql, const Params& params = {});
  // Every row of one statement.
  [[nodiscard]] Result<std::vector<Row>> Query(std::string_view sql, const Params& params = {});
  // The first row, or no row.
  [[nodiscard]] Result<std::optional<Row>> QueryRow(std::string_view sql, const Params& params = {});
  // Streams the rows to `fn` without keeping them, for large reports.
  [[nodiscard]] Status query_each(std::string_view sql, const Params& params, const RowCallback& fn);

 protected:
  // Runs `fn` on a connection that nobody else uses meanwhile.
  virtual Status with_connection(const std::function<Status(detail::Connection&)>& fn) = 0;
};

}  // namespace orlu::db
