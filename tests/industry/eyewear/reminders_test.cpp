// The reminder lists: reviews due, visits due and birthdays in the coming
// week, and the handling status of a review.
#include "industry/eyewear/reminders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/eyewear/eyewear_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// Fixture with insert helpers. A nullptr date is bound as SQL NULL, distinct from the empty
// string, so both cases can be tested.
class Reminders : public EyewearTest {
 protected:
  void add_profile(std::int64_t customer, const char* next_review, const char* status = "pending") {
    exec("INSERT INTO customer_eyewear (customer_id, next_review_date, review_status) VALUES (?, ?, ?)",
         {customer, next_review ? db::Value(next_review) : db::Value(), status});
  }
  std::int64_t add_visit(std::int64_t member, const char* next_visit, const char* visit_date = "2026-12-01") {
    // exec returns the new visit's id, which the visit tests compare against visit_id.
    return exec("INSERT INTO member_visit (member_id, visit_date, next_visit_date) VALUES (?, ?, ?)",
                {member, visit_date, next_visit ? db::Value(next_visit) : db::Value()});
  }
  Json data(const char* action) {
    auto out = call(action);
    EXPECT_TRUE(out.success) << out.message;
    return out.data;
  }
  // One key of every row of a list.
  std::vector<std::string> column(const char* action, const char* key) {
    std::vector<std::string> out;
    for (const auto& row : data(action))
      out.push_back(row[key].is_string() ? row[key].get<std::string>() : row[key].dump());
    return out;
  }
};

TEST_F(Reminders, ReviewsDueWithinThirtyDaysOverdueFirst) {
  set_today(2026, 12, 14);
  add_member(1, "甲", "1301");
  add_profile(1, "2027-01-13");             // 30 days ahead
  add_profile(2, "2027-01-14");             // 31 days ahead
  add_profile(3, "2026-09-14", "visited");  // three months overdue, handled
  add_profile(4, "2026-12-14", "lost");
  // A profile with an empty or NULL review date is never listed.
  add_profile(5, "");
  add_profile(6, nullptr);
  // The NULL status of customer 1 is expected to come back as "pending".
  exec("UPDATE customer_eyewear SET review_status = NULL WHERE customer_id = 1");
  // Overdue dates come first: customer 3 (09-14, even though already handled), then 4 (today),
  // then 1 (30 days ahead). Customer 2, at 31 days, is outside.
  EXPECT_EQ(column("GetReviewReminders", "customer_id"), (std::vector<std::string>{"3", "4", "1"}));
  EXPECT_EQ(column("GetReviewReminders", "review_status"), (std::vector<std::string>{"visited", "lost", "pending"}));
  // Customer 1 has no prescription and no status history, so those fields are empty strings.
  Json row = data("GetReviewReminders")[2];
  EXPECT_EQ(row, Json({{"customer_id", 1},
                       {"next_review_date", "2027-01-13"},
                       {"last_rx_date", ""},
                       {"last_rx_od", ""},
                       {"last_rx_os", ""},
                       {"member_name", "甲"},
                       {"member_phone", "1301"},
                       {"review_status", "pending"},
                       {"review_status_by", ""},
                       {"review_status_at", ""}}));
  // Customer 3 has no member row, so the name is empty.
  EXPECT_EQ(data("GetReviewReminders")[0]["member_name"], "");
  // Across a year end the window counts calendar days.
  set_today(2026, 12, 15);
  // From 12-15, 2027-01-14 is exactly 30 calendar days ahead and joins the list.
  EXPECT_EQ(column("GetReviewReminders", "customer_id"), (std::vector<std::string>{"3", "4", "1", "2"}));
}

TEST_F(Reminders, ReviewStatusChanges) {
  add_profile(7, "2026-12-20");
  struct Case {
    std::string params;
    Json answer;
  };
  // Status must be an exact lowercase word, and a missing one is refused with an empty word. A
  // missing customer_id and a body that is not JSON share one refusal.
  const std::vector<Case> cases = {
      {R"({"customer_id":7,"status":"visited","operator":"店员甲"})", confirmed("状态已更新")},
      {R"({"customer_id":7,"status":"done"})", refusal("无效状态: done")},
      {R"({"customer_id":7,"status":"Visited"})", refusal("无效状态: Visited")},
      {R"({"customer_id":7})", refusal("无效状态: ")},
      {R"({"customer_id":8,"status":"lost"})", refusal("未找到该会员的眼镜档案")},
      {R"({"status":"lost"})", refusal("customer_id 必填")},
      {"broken", refusal("customer_id 必填")},
  };
  // Only the first case succeeds; the refusals leave its recorded status as it was.
  for (const auto& c : cases) EXPECT_EQ(Json(call_text("SetReviewStatus", c.params)), c.answer) << c.params;
  Json row = data("GetReviewReminders")[0];
  EXPECT_EQ(row["review_status"], "visited");
  EXPECT_EQ(row["review_status_by"], "店员甲");
  // set_today days stamp as 12:00:00 here.
  EXPECT_EQ(row["review_status_at"], "2026-12-14 12:00:00");

  // The same status again renews who and when; a new prescription resets both.
  set_today(2026, 12, 16);
  ASSERT_TRUE(call_text("SetReviewStatus", R"({"customer_id":7,"status":"visited","operator":"店员乙"})").success);
  row = data("GetReviewReminders")[0];
  EXPECT_EQ(row["review_status_by"], "店员乙");
  EXPECT_EQ(row["review_status_at"], "2026-12-16 12:00:00");
  // A prescription dated 2025-12-01 moves the next review to one year later, 2026-12-01, and
  // returns the status to pending with no who or when.
  ASSERT_TRUE(call("SavePrescription", {{"customer_id", 7}, {"rx_date", "2025-12-01"}}).success);
  row = data("GetReviewReminders")[0];
  EXPECT_EQ(row["next_review_date"], "2026-12-01");
  EXPECT_EQ(row["review_status"], "pending");
  EXPECT_EQ(row["review_status_by"], "");
  EXPECT_EQ(row["review_status_at"], "");
}

TEST_F(Reminders, VisitsDueFollowEachMembersLatestVisit) {
  set_today(2026, 12, 14);
  add_member(1, "甲", "1301");
  // Member 1: an older plan in five days, then a newer visit without a plan.
  add_visit(1, "2026-12-19");
  // The newer visit has no plan, so member 1's older plan is not listed.
  add_visit(1, nullptr, "2026-12-10");
  // Member 2: the newer visit (higher id) was entered for an earlier date; its plan counts.
  add_visit(2, "2026-12-30", "2026-12-12");
  // "Latest" means the highest id, not the latest visit_date, so member 2's overdue 11-30 plan
  // counts.
  const auto latest2 = add_visit(2, "2026-11-30", "2026-11-01");
  // Member 3: 31 days ahead; member 4: 30 days ahead; member 5: an empty plan.
  add_visit(3, "2027-01-14");
  const auto latest4 = add_visit(4, "2027-01-13");
  add_visit(5, "");
  Json rows = data("GetVisitDueReminders");
  // Only members 2 and 4 qualify: 3 is 31 days out, 5 has an empty plan, and 1 has no current
  // plan.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["visit_id"], latest2);
  EXPECT_EQ(rows[0]["next_visit_date"], "2026-11-30");
  EXPECT_EQ(rows[1]["visit_id"], latest4);
  // Member 4 has no vip_member row, so the name is empty.
  EXPECT_EQ(rows[1]["member_name"], "");
  std::vector<std::string> keys;
  for (const auto& item : rows[0].items()) keys.push_back(item.key());
  // Each row carries exactly nine fields.
  EXPECT_EQ(keys.size(), 9u);
  // Member 1's newer visit gets a plan after all.
  add_visit(1, "2026-12-15");
  // Rows sort by planned date: member 2 (11-30), member 1 (12-15), member 4 (01-13).
  EXPECT_EQ(column("GetVisitDueReminders", "member_name"), (std::vector<std::string>{"", "甲", ""}));
}

TEST_F(Reminders, BirthdaysOfTheComingWeekAcrossTheYearEnd) {
  // The window runs over seven days, 12-28 through 01-03.
  set_today(2026, 12, 28);
  exec("INSERT INTO vip_level (id, name) VALUES (50, '钻石')");
  add_member(1, "十二月三十", "1301", "1990-12-30", 1, 50);
  add_member(2, "一月二日", "1302", "1985-01-02");
  add_member(3, "今天", "1303", "2000-12-28", 1, 999);  // a level that does not exist
  add_member(4, "一月三日", "1304", "1970-01-03");
  add_member(5, "一月四日", "1305", "1970-01-04");      // the eighth day
  add_member(6, "冻结", "1306", "1990-12-29", 0);       // not active
  add_member(7, "短格式", "1307", "12-29");             // no year
  add_member(8, "十二月二十七", "1308", "1990-12-27");  // yesterday
  Json rows = data("GetBirthdayReminders");
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row["member_name"].get<std::string>());
  // The order follows month-day text, so 01-02 and 01-03 come before today's 12-28. The excluded
  // members are: the eighth day, an inactive member, a birthday without a year, and yesterday.
  EXPECT_EQ(names, (std::vector<std::string>{"一月二日", "一月三日", "今天", "十二月三十"}));
  // Level 999 does not exist, so level_name is empty; is_today marks today's birthday.
  EXPECT_EQ(rows[2], Json({{"member_id", 3},
                           {"member_name", "今天"},
                           {"member_phone", "1303"},
                           {"birthday", "2000-12-28"},
                           {"level_name", ""},
                           {"balance", 12.5},
                           {"points", 30},
                           {"is_today", true}}));
  EXPECT_EQ(rows[3]["level_name"], "钻石");
  EXPECT_EQ(rows[0]["is_today"], false);
}

TEST_F(Reminders, TheTwentyNinthOfFebruaryOnlyWhenTheWeekHoldsIt) {
  add_member(1, "闰日", "", "1992-02-29");
  // NULL balance and points are expected to read as 0 below.
  exec("UPDATE vip_member SET balance = NULL, points = NULL WHERE id = 1");
  struct Case {
    int year;
    unsigned month, day;
    bool listed;
  };
  // In 2027 the week 02-25 to 03-03 holds no 02-29, and no substitute day is listed. In 2028,
  // 02-23 and 02-29 hold it, while 02-22 ends on 02-28 and 03-01 starts after it.
  const Case cases[] = {
      {2027, 2, 25, false},  // 2027 has no 02-29: 02-25 … 03-03
      {2028, 2, 23, true},  {2028, 2, 29, true}, {2028, 2, 22, false}, {2028, 3, 1, false},
  };
  for (const auto& c : cases) {
    set_today(c.year, c.month, c.day);
    Json rows = data("GetBirthdayReminders");
    ASSERT_EQ(rows.size(), c.listed ? 1u : 0u) << c.year << "-" << c.month << "-" << c.day;
    if (c.listed) {
      EXPECT_EQ(rows[0]["balance"], 0.0);
      EXPECT_EQ(rows[0]["points"], 0);
      // is_today is true only when today is the 29th itself.
      EXPECT_EQ(rows[0]["is_today"], c.day == 29);
    }
  }
}

TEST_F(Reminders, EmptyListsAreArrays) {
  for (const char* action : {"GetReviewReminders", "GetVisitDueReminders", "GetBirthdayReminders"}) {
    // Even an unparsable body answers success with an empty array as data.
    EXPECT_EQ(Json(call_text(action, "broken")), Json({{"success", true}, {"message", ""}, {"data", Json::array()}}))
        << action;
  }
}

}  // namespace
}  // namespace orlu::industry::eyewear
