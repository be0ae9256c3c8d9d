/*
 * Formats the current local time as dates, stamps and document numbers; each function reads the
 * clock once, so a number's fields all come from one instant.
 */
#include "industry/warehousing/common.h"

#include <fmt/format.h>

#include "base/clock.h"

namespace orlu::industry::warehousing {

std::string local_today() { return local_date(now()); }

std::string local_stamp() { return local_datetime(now()); }

std::string document_no(std::string_view prefix) {
  const LocalTime t = to_local(now());
  return fmt::format("{}{:04d}{:02d}{:02d}{:02d}{:02d}{:02d}", prefix, t.year, t.month, t.day, t.hour, t.minute,
                     t.second);
}

}  // namespace orlu::industry::warehousing
