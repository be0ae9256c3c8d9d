/*
 * Serves the process clock and turns time points into local-time texts. now() calls whichever
 * function a ScopedClock last installed, guarded by one mutex, and falls back to the system clock
 * when none is installed. Each ScopedClock keeps the function it replaced and puts it back when
 * destroyed. to_local breaks a time point down once, and every text form is built from that one
 * breakdown.
 */
#include "base/clock.h"

#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>

namespace orlu {

namespace {

std::mutex& clock_mutex() {
  static std::mutex mu;
  return mu;
}

std::function<SystemTime()>& installed_clock() {
  static std::function<SystemTime()> clock;
  return clock;
}

}  // namespace

// The installed function is copied under the mutex and called after the lock is released, so a
// clock that itself calls now() or takes a while does not deadlock or hold up other callers.
SystemTime now() {
  std::function<SystemTime()> clock;
  {
    std::lock_guard lock(clock_mutex());
    clock = installed_clock();
  }
  return clock ? clock() : std::chrono::system_clock::now();
}

ScopedClock::ScopedClock(std::function<SystemTime()> clock) {
  std::lock_guard lock(clock_mutex());
  previous_ = std::exchange(installed_clock(), std::move(clock));
}

ScopedClock::~ScopedClock() {
  std::lock_guard lock(clock_mutex());
  // Restores the clock seen at construction, so ScopedClocks unwind correctly only when they end
  // in the reverse order of their creation.
  installed_clock() = std::move(previous_);
}

LocalTime to_local(SystemTime t) {
  using namespace std::chrono;
  auto ms = floor<milliseconds>(t.time_since_epoch()).count();
  // Seconds are rounded toward minus infinity so the millisecond part stays within 0..999 before
  // 1970: -1500 ms gives -2 s and 500 ms, and -1000 ms gives -1 s and 0 ms.
  auto secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = static_cast<int>(ms - static_cast<long long>(secs) * 1000);
  out.utc_offset_seconds = tm.tm_gmtoff;
  return out;
}

namespace {

// Date joined by `sep`, optionally followed by a blank and the time of day.
std::string date_text(const LocalTime& l, std::string_view sep, bool with_time) {
  std::string out = fmt::format("{:04d}{}{:02d}{}{:02d}", l.year, sep, l.month, sep, l.day);
  if (with_time) out += fmt::format(" {:02d}:{:02d}:{:02d}", l.hour, l.minute, l.second);
  return out;
}

}  // namespace

std::string local_date_digits(SystemTime t) { return date_text(to_local(t), "", false); }

std::string local_date(SystemTime t) { return date_text(to_local(t), "-", false); }

std::string local_datetime(SystemTime t) { return date_text(to_local(t), "-", true); }

std::string local_log_stamp(SystemTime t) {
  auto l = to_local(t);
  return fmt::format("{}.{:03d}", date_text(l, "-", true), l.millisecond);
}

std::string local_slash_stamp(SystemTime t) { return date_text(to_local(t), "/", true); }

std::string local_rfc3339(SystemTime t) {
  auto l = to_local(t);
  std::string zone = "Z";
  if (l.utc_offset_seconds != 0) {
    long off = std::labs(l.utc_offset_seconds) / 60;
    // The offset is written in whole minutes with its sign: 28800 s gives "+08:00" and -12600 s
    // gives "-03:30".
    zone = fmt::format("{}{:02d}:{:02d}", l.utc_offset_seconds < 0 ? '-' : '+', off / 60, off % 60);
  }
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}", l.year, l.month, l.day, l.hour, l.minute, l.second,
                     zone);
}

}  // namespace orlu
