#include "core/documents/numbering.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "base/clock.h"

namespace orlu::core {

namespace {

bool is_plain_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  return std::ranges::all_of(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

std::string psiNextOrderNo(db::Queryer& db, std::string_view prefix, std::string_view table, std::string_view column) {
  const std::string date = local_date_digits(now());
  std::int64_t highest = 0;
  if (is_plain_identifier(table) && is_plain_identifier(column)) {
    auto row =
        db.QueryRow(fmt::format("SELECT COALESCE(MAX(CAST(substr({1}, ?) AS INTEGER)), 0) FROM {0} WHERE {1} LIKE ?",
                                table, column),
                    {static_cast<std::int64_t>(prefix.size()) + 9, fmt::format("{}{}%", prefix, date)});
    if (row && *row) highest = (*row)->get_int(0);
  }
  return fmt::format("{}{}{:03d}", prefix, date, highest + 1);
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
