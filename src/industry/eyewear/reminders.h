#pragma once
// The follow-up lists of the reminder page, computed on every call from the
// profiles, the visits and the members, and the handling status of a due
// review. "Today" is the local date of the process clock.
#include <string>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// Profiles whose next review falls on or before the date 30 days ahead,
// overdue ones included, whatever their status; earliest first, at most 100.
ActionResult getReviewReminders(db::Database& db, const std::string& params);
// Sets a profile's review status ("pending", "contacted", "visited", "lost")
// with who (`operator`) and when.
ActionResult setReviewStatus(db::Database& db, const std::string& params);
// Each member's latest visit (highest id) whose next visit date falls on or
// before the date 30 days ahead; earliest first, at most 100.
ActionResult getVisitDueReminders(db::Database& db, const std::string& params);
// Active members whose birthday (YYYY-MM-DD) falls on today or one of the
// next six days, by month and day; at most 200.
ActionResult getBirthdayReminders(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
