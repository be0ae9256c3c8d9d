/*
 * Checks and shifts business dates written YYYY-MM-DD. Both public functions go through parse_ymd,
 * which accepts only ten characters with hyphens at offsets 4 and 7 and digits elsewhere.
 * std::chrono then rejects impossible dates.
 */
#include "base/dates.h"

#include <fmt/format.h>

#include <chrono>

namespace orlu {

namespace {

std::optional<std::chrono::year_month_day> parse_ymd(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t len) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  auto y = number(0, 4);
  auto m = number(5, 2);
  auto d = number(8, 2);
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                   std::chrono::day(static_cast<unsigned>(*d))};
  // "2024-02-29" passes; "2023-02-29" and "2024-13-01" are rejected here.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

bool is_ymd(std::string_view text) { return parse_ymd(text).has_value(); }

std::optional<std::string> add_days(std::string_view ymd, std::int64_t days) {
  auto date = parse_ymd(ymd);
  if (!date) return std::nullopt;
  // No two dates of the years 0000 to 9999 lie further apart than this.
  constexpr std::int64_t kSpan = 10000LL * 366;
  // Bounding the shift first keeps the day arithmetic far from overflow before the year of the
  // result is checked.
  if (days > kSpan || days < -kSpan) return std::nullopt;
  std::chrono::year_month_day later{std::chrono::sys_days(*date) + std::chrono::days(days)};
  // add_days("2024-02-28", 2) gives "2024-03-01", and add_days("0000-01-01", -1) reaches year -1
  // and gives no value.
  if (static_cast<int>(later.year()) < 0 || static_cast<int>(later.year()) > 9999) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(later.year()), static_cast<unsigned>(later.month()),
                     static_cast<unsigned>(later.day()));
}

}  // namespace orlu
