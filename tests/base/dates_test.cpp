/*
 * Checks add_days on zero-padded YYYY-MM-DD text: it returns the shifted date, or nothing when the
 * input is not a valid date or the result leaves years 0000 to 9999.
 */
#include "base/dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace orlu {
namespace {

TEST(Dates, AddDays) {
  struct Case {
    const char* from;
    std::int64_t days;
    std::optional<std::string> want;
  };
  // 4294967297 is 2^32 + 1; if narrowed to 32 bits it would become 1 and yield the next day
  // instead of failing. The negative case narrows the same way.
  const Case cases[] = {
      {"2024-05-01", 180, "2024-10-28"},
      {"2024-03-01", -1, "2024-02-29"},
      {"2024-02-30", 1, std::nullopt},
      {"2024-5-1", 1, std::nullopt},
      {"9999-12-31", 0, "9999-12-31"},
      {"9999-12-31", 1, std::nullopt},
      {"0000-01-01", -1, std::nullopt},
      // Beyond the range of an int: never cut down to a few days.
      {"2024-05-01", 4'294'967'297, std::nullopt},
      {"2024-05-01", -4'294'967'295, std::nullopt},
      {"2024-05-01", std::numeric_limits<std::int64_t>::max(), std::nullopt},
      {"2024-05-01", std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(add_days(c.from, c.days), c.want) << c.from << " + " << c.days;
}

}  // namespace
}  // namespace orlu
