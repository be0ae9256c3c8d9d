/*
 * Reads and writes the two settlement-cycle settings in commission_config and turns a business
 * date into the first and last day of its settlement period. periodRange parses the date, or takes
 * today's local date, and reads the cycle through config_value. It then computes the period with
 * std::chrono calendar types and formats both ends as YYYY-MM-DD. Week, quarter and custom cycles
 * each have a branch, and any other stored value falls through to the calendar month. save_config
 * checks the cycle before upserting it, then stores the custom day count as a separate row.
 */
#include "industry/commission/config.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdint>

#include "base/clock.h"
#include "base/dates.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"

namespace orlu::industry::commission {

namespace {

constexpr std::string_view kCycleKey = "settle_cycle";
constexpr std::string_view kDaysKey = "settle_cycle_days";
// The defaults apply when a setting is missing or stored empty, so a book whose settings were
// never saved settles monthly.
constexpr std::string_view kDefaultCycle = "month";
constexpr std::string_view kDefaultDays = "30";

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// The fields are zero-padded, so these texts sort in date order as plain strings, which the
// records' >= and <= date filters depend on.
std::string ymd_text(sys_days day) {
  const year_month_day ymd{day};
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

// The date of a YYYY-MM-DD text, else today's local date.
sys_days day_of(std::string_view date) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  // Only a text that passes is_ymd is split, at the fixed offsets 0-3, 5-6 and 8-9.
  if (is_ymd(date)) {
    std::from_chars(date.data(), date.data() + 4, y);
    std::from_chars(date.data() + 5, date.data() + 7, m);
    std::from_chars(date.data() + 8, date.data() + 10, d);
  } else {
    // Today is taken from the local calendar, not from UTC.
    const auto today = to_local(now());
    y = today.year;
    m = static_cast<unsigned>(today.month);
    d = static_cast<unsigned>(today.day);
  }
  return sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}};
}

// A positive whole number written in decimal, else 30.
std::int64_t cycle_days(const std::string& text) {
  // from_chars must consume the whole text. "12" gives 12, while "12d", "", "+5", "-5" and "0" all
  // give 30.
  std::int64_t n = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || ptr != end || n <= 0) return 30;
  return n;
}

}  // namespace

// A query error, an absent row and a stored empty string all yield the fallback. A returned value
// is therefore empty only when the fallback itself is empty.
std::string config_value(db::Queryer& q, std::string_view key, std::string_view fallback) {
  auto row = q.QueryRow("SELECT value FROM commission_config WHERE key = ?", {key});
  if (!row || !*row) return std::string(fallback);
  std::string value = (*row)->get_text(0);
  return value.empty() ? std::string(fallback) : value;
}

Period periodRange(db::Queryer& q, std::string_view date) {
  const sys_days day = day_of(date);
  const year_month_day ymd{day};
  const std::string cycle = config_value(q, kCycleKey, kDefaultCycle);
  if (cycle == "week") {
    // Monday is day 1 of the ISO week; Sunday belongs to the week before.
    const auto from = day - (std::chrono::weekday{day} - std::chrono::Monday);
    return {ymd_text(from), ymd_text(from + days{6})};
  }
  if (cycle == "quarter") {
    // Months 1-3 map to 1, months 4-6 to 4, and so on. For month 8, (8-1)/3*3+1 = 7, so the period
    // runs from the first day of July to the last day of September.
    const unsigned first_month = (static_cast<unsigned>(ymd.month()) - 1) / 3 * 3 + 1;
    const auto from = ymd.year() / std::chrono::month{first_month} / 1;
    const auto last = ymd.year() / std::chrono::month{first_month + 2} / std::chrono::last;
    return {ymd_text(sys_days{from}), ymd_text(sys_days{last})};
  }
  if (cycle == "custom") {
    const std::int64_t n = cycle_days(config_value(q, kDaysKey, kDefaultDays));
    // Custom periods are fixed blocks of n days counted from one origin, not from the date itself,
    // so every date in a block gets the same period. With n = 30, a date 65 days after the origin
    // gives 30*(65/30) = 60, so its block runs from day 60 to day 89.
    const sys_days origin{std::chrono::year{2000} / 1 / 1};
    const std::int64_t elapsed = (day - origin).count();
    const sys_days from = origin + days{n * (elapsed / n)};
    return {ymd_text(from), ymd_text(from + days{n - 1})};
  }
  // Any cycle text other than the three above, including an unknown stored value, gives the
  // calendar month.
  const auto from = ymd.year() / ymd.month() / 1;
  const auto last = ymd.year() / ymd.month() / std::chrono::last;
  return {ymd_text(sys_days{from}), ymd_text(sys_days{last})};
}

Result<CycleConfig> get_config(db::Database& db) {
  return CycleConfig{config_value(db, kCycleKey, kDefaultCycle), config_value(db, kDaysKey, kDefaultDays)};
}

namespace {

constexpr std::string_view kUpsert =
    "INSERT INTO commission_config (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

}  // namespace

// Only the four known cycles are stored. A positive day count is saved whatever the cycle, so it
// survives a switch away from custom. A count of zero or less leaves the stored days as they were.
Status save_config(db::Database& db, const ConfigParams& p) {
  const auto& cycle = p.settle_cycle;
  if (cycle != "week" && cycle != "month" && cycle != "quarter" && cycle != "custom") {
    return fail(ErrorKind::invalid_input, "结算周期无效");
  }
  if (cycle == "custom" && p.settle_cycle_days <= 0) return fail(ErrorKind::invalid_input, "自定义周期天数必须大于0");
  ORLU_RETURN_IF_ERROR(db::run(db, kUpsert, {kCycleKey, cycle}));
  if (p.settle_cycle_days > 0) {
    // The days are a secondary setting: a failure to store them does not undo the cycle.
    (void)db::run(db, kUpsert, {kDaysKey, std::to_string(p.settle_cycle_days)});
  }
  return {};
}

}  // namespace orlu::industry::commission
