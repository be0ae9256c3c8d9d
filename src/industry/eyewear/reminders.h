#pragma once
// The follow-up lists of the reminder page, computed on every call from the
// profiles, the visits and the members, and the handling status of a due
// review. "Today" is the local date of the process clock.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// Profiles whose next review falls on or before the date 30 days ahead,
// overdue ones included, whatever their status; earliest first, at most 100.
Result<Rows> getReviewReminders(db::Database& db);
struct ReviewStatusChange {
  std::int64_t customer_id = 0;
  std::string status;
  std::string operator_name;
};

// `operator` is a keyword of the language; the record reads it by hand.
[[maybe_unused]] inline void read_action_params(const Json& json, ReviewStatusChange& s, ParamReader& reader) {
  reader.field(json, "customer_id", s.customer_id);
  reader.field(json, "status", s.status);
  reader.field(json, "operator", s.operator_name);
}

// Sets a profile's review status ("pending", "contacted", "visited", "lost")
// with who (`operator`) and when.
Status setReviewStatus(db::Database& db, const ReviewStatusChange& params);
// Each member's latest visit (highest id) whose next visit date falls on or
// before the date 30 days ahead; earliest first, at most 100.
Result<Rows> getVisitDueReminders(db::Database& db);
// Active members whose birthday (YYYY-MM-DD) falls on today or one of the
// next six days, by month and day; at most 200.
struct BirthdayReminder {
  std::int64_t member_id = 0;
  std::string member_name;
  std::string member_phone;
  std::string birthday;
  std::string level_name;
  double balance = 0;
  std::int64_t points = 0;
  bool is_today = false;
};
ORLU_JSON_FIELDS(BirthdayReminder, member_id, member_name, member_phone, birthday, level_name, balance, points,
                 is_today)
Result<std::vector<BirthdayReminder>> getBirthdayReminders(db::Database& db);

}  // namespace orlu::industry::eyewear
