/*
 * Builds the shop's reminder lists from today's local date: eyewear profiles whose next review is
 * due within 30 days, members whose latest visit plans a next visit within 30 days, and active
 * members with a birthday in the next seven days. It also records the follow-up status of a review
 * reminder. The two due lists share `due_until` and `kReminderLimit`. The birthday list has its
 * own limit and is turned into `BirthdayReminder` records. Dates are handled as text: they are
 * compared as strings, and the month and day are cut out by position.
 */
#include "industry/eyewear/reminders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/clock.h"
#include "base/dates.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

constexpr const char* kInvalidStatus = "无效状态: ";
constexpr const char* kNoProfile = "未找到该会员的眼镜档案";
// There is no lower bound, so overdue dates stay on the lists along with those up to 30 days
// ahead.
constexpr int kDueDays = 30;
// Today plus the six following days.
constexpr int kBirthdayDays = 7;
constexpr int kReminderLimit = 100;
constexpr int kBirthdayLimit = 200;

// The allowed follow-up words. "pending" is also what the review list shows for a NULL status.
constexpr std::array<std::string_view, 4> kReviewStatuses = {"pending", "contacted", "visited", "lost"};

std::string today() { return local_date(now()); }

// The last date a due list reaches: today's local date plus 30 days.
std::string due_until() { return add_days(today(), kDueDays).value_or(today()); }

}  // namespace

Result<Rows> getReviewReminders(db::Database& db) {
  // The LEFT JOIN keeps profiles whose member row is gone, with an empty name and phone.
  return rows_of(db, R"(SELECT e.customer_id, e.next_review_date,
    COALESCE(e.last_rx_date, '') AS last_rx_date, COALESCE(e.last_rx_od, '') AS last_rx_od,
    COALESCE(e.last_rx_os, '') AS last_rx_os,
    COALESCE(m.name, '') AS member_name, COALESCE(m.phone, '') AS member_phone,
    COALESCE(e.review_status, 'pending') AS review_status, COALESCE(e.review_status_by, '') AS review_status_by,
    COALESCE(e.review_status_at, '') AS review_status_at
FROM customer_eyewear e
LEFT JOIN vip_member m ON m.id = e.customer_id
WHERE e.next_review_date IS NOT NULL AND e.next_review_date <> '' AND e.next_review_date <= ?
ORDER BY e.next_review_date ASC, e.customer_id ASC
LIMIT ?)",
                 {due_until(), kReminderLimit});
}

Status setReviewStatus(db::Database& db, const ReviewStatusChange& s) {
  // A `customer_id` of 0 is reported as missing before the status word is checked.
  if (s.customer_id == 0) return missing("customer_id");
  if (std::ranges::find(kReviewStatuses, s.status) == kReviewStatuses.end()) {
    return fail(ErrorKind::invalid_input, kInvalidStatus + s.status);
  }
  auto done = db.Exec(
      "UPDATE customer_eyewear SET review_status = ?, review_status_by = ?, review_status_at = ? "
      "WHERE customer_id = ?",
      {s.status, s.operator_name, local_datetime(now()), s.customer_id});
  if (!done) return std::unexpected(done.error());
  // No changed row means the member has no eyewear profile. This call never creates one.
  if (done->rows_affected == 0) return fail(ErrorKind::not_found, kNoProfile);
  return {};
}

Result<Rows> getVisitDueReminders(db::Database& db) {
  // The latest visit of each member, whatever its date: a later visit
  // without a next date ends the plan of an earlier one.
  return rows_of(db, R"(SELECT v.id AS visit_id, v.member_id, COALESCE(v.visit_date, '') AS visit_date,
    COALESCE(v.visit_type, '') AS visit_type, COALESCE(v.content, '') AS content, v.next_visit_date,
    COALESCE(v.operator, '') AS operator,
    COALESCE(m.name, '') AS member_name, COALESCE(m.phone, '') AS member_phone
FROM member_visit v
JOIN (SELECT MAX(id) AS id FROM member_visit GROUP BY member_id) latest ON latest.id = v.id
LEFT JOIN vip_member m ON m.id = v.member_id
WHERE v.next_visit_date IS NOT NULL AND v.next_visit_date <> '' AND v.next_visit_date <= ?
ORDER BY v.next_visit_date ASC, v.id ASC
LIMIT ?)",
                 {due_until(), kReminderLimit});
}

Result<std::vector<BirthdayReminder>> getBirthdayReminders(db::Database& db) {
  // Month and day of today and the next six days, across month and year ends.
  const std::string first = today();
  // The order matters: seven month-days fill ?1 to ?7, today's month-day fills ?8 and the limit
  // fills ?9.
  db::Params params;
  for (int offset = 0; offset < kBirthdayDays; ++offset) {
    // Takes characters 6 to 10 of the date text. From a date ending in 12-29 the slots run 12-29
    // to 01-04. If `add_days` fails, that slot repeats today's month-day.
    params.emplace_back(add_days(first, offset).value_or(first).substr(5, 5));
  }
  const std::string month_day = first.substr(5, 5);
  params.emplace_back(month_day);
  params.emplace_back(kBirthdayLimit);

  // Only members with status 1 count, and the birth year is ignored. Sorting by month-day puts
  // 01-02 before 12-30 across a year end.
  auto rows = db.Query(R"(SELECT m.id AS member_id, COALESCE(m.name, '') AS member_name,
    COALESCE(m.phone, '') AS member_phone, m.birthday, COALESCE(l.name, '') AS level_name,
    CAST(COALESCE(m.balance, 0) AS REAL) AS balance, CAST(COALESCE(m.points, 0) AS INTEGER) AS points,
    length(m.birthday) >= 10 AND substr(m.birthday, 6, 5) = ?8 AS is_today
FROM vip_member m
LEFT JOIN vip_level l ON l.id = m.level_id
WHERE m.status = 1 AND m.birthday IS NOT NULL AND m.birthday <> ''
  AND substr(m.birthday, 6, 5) IN (?1, ?2, ?3, ?4, ?5, ?6, ?7)
ORDER BY substr(m.birthday, 6, 5) ASC, m.id ASC
LIMIT ?9)",
                       params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<BirthdayReminder> list;
  list.reserve(rows->size());
  // `is_today` comes back from SQL as 0 or 1 and becomes a bool here.
  for (const auto& row : *rows) {
    list.push_back({
        .member_id = row.get_int("member_id"),
        .member_name = row.get_text("member_name"),
        .member_phone = row.get_text("member_phone"),
        .birthday = row.get_text("birthday"),
        .level_name = row.get_text("level_name"),
        .balance = row.get_double("balance"),
        .points = row.get_int("points"),
        .is_today = row.get_int("is_today") != 0,
    });
  }
  return list;
}

}  // namespace orlu::industry::eyewear
