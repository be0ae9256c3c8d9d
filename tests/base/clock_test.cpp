/*
 * Checks the clock's local text forms in fixed time zones: compact and dashed dates, date-time,
 * log stamps with milliseconds, slash stamps, and RFC 3339 with its offset. It also checks that
 * ScopedClock replaces now() for its scope and that nested scopes restore the clock outside them.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace orlu {
namespace {

using namespace std::chrono;

// 2026-12-14 23:59:59.123 in UTC+8 is 15:59:59.123 UTC.
SystemTime at_utc(int h, int m, int s, int ms) {
  return sys_days{year{2026} / 12 / 14} + hours{h} + minutes{m} + seconds{s} + milliseconds{ms};
}

TEST(Clock, LocalTextsFollowTheTimeZone) {
  // "CST-8" is UTC+8 in POSIX form, so 15:59:59.123 UTC reads 23:59:59.123 local time.
  testing::ScopedTimeZone tz("CST-8");
  SystemTime t = at_utc(15, 59, 59, 123);
  EXPECT_EQ(local_date_digits(t), "20261214");
  EXPECT_EQ(local_date(t), "2026-12-14");
  EXPECT_EQ(local_datetime(t), "2026-12-14 23:59:59");
  EXPECT_EQ(local_log_stamp(t), "2026-12-14 23:59:59.123");
  EXPECT_EQ(local_slash_stamp(t), "2026/12/14 23:59:59");
  EXPECT_EQ(local_rfc3339(t), "2026-12-14T23:59:59+08:00");
  // One second later it is the next local day.
  EXPECT_EQ(local_date_digits(t + seconds{1}), "20261215");
  // 16:00:00.007 UTC is 00:00:00.007 on the next local day, with the milliseconds kept.
  EXPECT_EQ(local_log_stamp(at_utc(16, 0, 0, 7)), "2026-12-15 00:00:00.007");
}

TEST(Clock, Rfc3339ZoneForms) {
  SystemTime t = at_utc(1, 2, 3, 999);
  {
    testing::ScopedTimeZone tz("UTC0");
    // A zero offset is written as "Z".
    EXPECT_EQ(local_rfc3339(t), "2026-12-14T01:02:03Z");
  }
  {
    // "NST+3:30" is 3 h 30 min behind UTC: 01:02:03 − 3:30 = 21:32:03 on the day before, and the
    // milliseconds are dropped.
    testing::ScopedTimeZone tz("NST+3:30");
    EXPECT_EQ(local_rfc3339(t), "2026-12-13T21:32:03-03:30");
  }
}

TEST(Clock, ScopedClockReplacesAndRestoresNow) {
  SystemTime fixed = at_utc(8, 0, 0, 0);
  {
    ScopedClock clock([&] { return fixed; });
    EXPECT_EQ(now(), fixed);
    {
      ScopedClock inner([&] { return fixed + hours{1}; });
      EXPECT_EQ(now(), fixed + hours{1});
    }
    // Leaving the inner scope brings back the outer clock, not the system clock.
    EXPECT_EQ(now(), fixed);
  }
  EXPECT_GT(now(), fixed);
}

}  // namespace
}  // namespace orlu
