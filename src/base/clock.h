#pragma once
// The process clock and local-time texts. Tests replace the clock with
// ScopedClock; every part of the program that asks for "now" goes through it.
#include <chrono>
#include <functional>
#include <string>

namespace orlu {

using SystemTime = std::chrono::system_clock::time_point;

// The current time: the system clock, or the clock a ScopedClock installed.
SystemTime now();

// Installs `clock` as the process clock while the object lives.
class ScopedClock {
 public:
  explicit ScopedClock(std::function<SystemTime()> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::function<SystemTime()> previous_;
};

// A time point broken down in the machine's local time zone.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  long utc_offset_seconds = 0;
};

LocalTime to_local(SystemTime t);

std::string local_date_digits(SystemTime t);  // 20261214
std::string local_date(SystemTime t);         // 2026-12-14
std::string local_datetime(SystemTime t);     // 2026-12-14 09:10:17
std::string local_log_stamp(SystemTime t);    // 2026-12-14 09:10:17.123
std::string local_slash_stamp(SystemTime t);  // 2026/12/14 09:10:17
std::string local_rfc3339(SystemTime t);      // 2026-12-14T09:10:17+08:00 ("Z" at offset 0)

}  // namespace orlu
