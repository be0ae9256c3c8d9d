#include "industry/eyewear/numbering.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/documents/numbering.h"

namespace orlu::industry::eyewear {

namespace {

struct NumberedTable {
  std::string_view table;
  std::string_view column;
  std::string_view prefix;
};

constexpr NumberedTable kNumberedTables[] = {
    {"prescription", "rx_no", "RX"},
    {"processing_order", "order_no", "PO"},
    {"gsp_adverse_event", "report_no", "AE"},
};

constexpr std::size_t kDateDigits = 8;

// The highest sequence drawn per prefix and day, whether or not its row
// still exists.
constexpr std::string_view kMarkTable = R"(CREATE TABLE IF NOT EXISTS eyewear_number_mark (
    prefix TEXT NOT NULL,
    day TEXT NOT NULL,
    last_seq INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (prefix, day)
))";

}  // namespace

Result<std::string> next_record_no(db::Queryer& tx, std::string_view table) {
  const auto* numbered = std::ranges::find(kNumberedTables, table, &NumberedTable::table);
  if (numbered == std::end(kNumberedTables)) return fail(fmt::format("没有编号规则: {}", table));

  // One more than the day's highest number in the table itself.
  const std::string from_rows = core::psiNextOrderNo(tx, numbered->prefix, numbered->table, numbered->column);
  const std::string day = from_rows.substr(numbered->prefix.size(), kDateDigits);
  const std::string_view digits = std::string_view(from_rows).substr(numbered->prefix.size() + kDateDigits);
  std::int64_t next = 1;
  std::from_chars(digits.data(), digits.data() + digits.size(), next);

  // Never below one more than the highest drawn before.
  if (auto made = tx.Exec(kMarkTable); !made) return std::unexpected(made.error());
  auto mark =
      tx.QueryRow("SELECT last_seq FROM eyewear_number_mark WHERE prefix = ? AND day = ?", {numbered->prefix, day});
  if (!mark) return std::unexpected(mark.error());
  if (*mark) next = std::max(next, (*mark)->get_int(0) + 1);

  auto kept = tx.Exec(
      "INSERT INTO eyewear_number_mark (prefix, day, last_seq) VALUES (?, ?, ?) "
      "ON CONFLICT(prefix, day) DO UPDATE SET last_seq = excluded.last_seq",
      {numbered->prefix, day, next});
  if (!kept) return std::unexpected(kept.error());
  return fmt::format("{}{}{:03d}", numbered->prefix, day, next);
}

}  // namespace orlu::industry::eyewear
