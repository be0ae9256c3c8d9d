// Prescriptions and the member's eyewear profile: numbers, the profile's
// refresh by a new prescription, edits from the list, lists and refusals.
#include "industry/eyewear/prescriptions.h"
#include "app/module_action_answer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "industry/eyewear/eyewear_fixture.h"
#include "industry/eyewear/numbering.h"

namespace orlu::industry::eyewear {
namespace {

// Test fixture for prescriptions: builds requests, reads the member's eyewear profile straight
// from its table, and lists prescriptions by number.
class Prescriptions : public EyewearTest {
 protected:
  // A frame prescription of `customer` with the right eye -2.5/-0.75×180.
  static Json rx(std::int64_t customer, const std::string& date = "2026-12-14") {
    // The zero cylinder and axis of the left eye give the profile text "-1.25/0.00×0" seen in the
    // checks below.
    return {{"customer_id", customer}, {"rx_date", date}, {"optometrist", "王验光"},
            {"od_sph", -2.5},          {"od_cyl", -0.75}, {"od_axis", 180},
            {"os_sph", -1.25},         {"os_cyl", 0},     {"os_axis", 0},
            {"total_pd", 63.5}};
  }
  // Returns the profile as a positional array: 0 last date, 1 right-eye text, 2 left-eye text, 3
  // next review, 4 review status, 5 status by, 6 status at, 7 occupation, 8 interval in months.
  // Returns null when the member has no profile row.
  Json profile(std::int64_t customer) {
    auto rows = db().Query(
        "SELECT last_rx_date, last_rx_od, last_rx_os, next_review_date, review_status, review_status_by, "
        "review_status_at, occupation, review_interval_months FROM customer_eyewear WHERE customer_id = ?",
        {customer});
    EXPECT_TRUE(rows);
    if (!rows || rows->empty()) return nullptr;
    const auto& r = rows->front();
    return {r.get_text(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_text(4),
            r.get_text(5), r.get_text(6), r.get_text(7), r.get_int(8)};
  }
  Json list(const Json& params = Json::object()) {
    auto out = call("ListPrescriptions", params);
    EXPECT_TRUE(out.success) << out.message;
    return out.data;
  }
  // rx_no of each listed row, in list order, so tests can compare order and numbering at once.
  std::vector<std::string> numbers(const Json& params = Json::object()) {
    std::vector<std::string> out;
    for (const auto& row : list(params)) out.push_back(row["rx_no"].get<std::string>());
    return out;
  }
};

TEST_F(Prescriptions, ANewPrescriptionRefreshesTheProfile) {
  // A member and a profile that already exist, so the save must update the profile rather than
  // create it.
  add_member(7, "张三", "13800000007");
  // A profile whose review was handled already.
  exec(
      "INSERT INTO customer_eyewear (customer_id, occupation, review_status, review_status_by, review_status_at) "
      "VALUES (7, '教师', 'visited', '店员甲', '2026-11-02 10:00:00')");
  // The save rewrites the last date, both eye texts and the next review, sets the status back to
  // pending and clears who set it and when. Occupation is kept. The interval reads 12, and the
  // next review is twelve months after the prescription date.
  EXPECT_EQ(Json(call("SavePrescription", rx(7))), confirmed("处方已保存"));
  EXPECT_EQ(profile(7),
            Json({"2026-12-14", "-2.50/-0.75×180", "-1.25/0.00×0", "2027-12-14", "pending", "", "", "教师", 12}));
  // The answer carries no data; the row is there with its number.
  EXPECT_EQ(call("SavePrescription", rx(7)).data, nullptr);
  // Numbers are "RX", the fixture's today as eight digits and a three-digit daily sequence. The
  // second save gets 002 and lists first: same date, higher id.
  EXPECT_EQ(numbers({{"customer_id", 7}}), (std::vector<std::string>{"RX20261214002", "RX20261214001"}));
}

TEST_F(Prescriptions, NextReviewByTheDatabasesMonthArithmetic) {
  struct Case {
    std::int64_t customer;
    const char* stored_interval;  // profile before, or nullptr for none
    const char* rx_date;
    const char* next_review;
  };
  // Worked cases. The 29th of February plus the 12-month default is a 29th of February that does
  // not exist, so the date rolls to the 1st of March. The 31st of August plus 6 months is the 31st
  // of February, three days past a 28-day February, so the 3rd of March. A stored NULL counts as
  // 12, and a stored -3 is used as is, going back three months.
  const Case cases[] = {
      {1, nullptr, "2024-02-29", "2025-03-01"}, {2, "6", "2025-08-31", "2026-03-03"},
      {3, "1", "2023-03-31", "2023-05-01"},     {4, "NULL", "2024-01-31", "2025-01-31"},
      {5, "-3", "2024-05-31", "2024-03-02"},
  };
  for (const auto& c : cases) {
    // A stored interval needs an existing profile row; the nullptr case lets the save create the
    // profile itself.
    if (c.stored_interval) {
      // The interval is spliced in as SQL text, so "NULL" stores a real null and "-3" a negative
      // number.
      exec(std::string("INSERT INTO customer_eyewear (customer_id, review_interval_months) VALUES (?, ") +
               c.stored_interval + ")",
           {c.customer});
    }
    ASSERT_TRUE(call("SavePrescription", rx(c.customer, c.rx_date)).success) << c.rx_date;
    EXPECT_EQ(profile(c.customer)[3], c.next_review) << c.rx_date;
    EXPECT_EQ(profile(c.customer)[0], c.rx_date);
  }
}

// The profile follows the prescription saved last, even when its date is older than one already
// saved.
TEST_F(Prescriptions, TheLatestSavedIsTheLastWhateverItsDate) {
  ASSERT_TRUE(call("SavePrescription", rx(7, "2026-12-01")).success);
  Json older = rx(7, "2025-12-01");
  older["od_sph"] = 1.25;
  older["od_cyl"] = 0;
  older["od_axis"] = 0;
  ASSERT_TRUE(call("SavePrescription", older).success);
  // The profile now holds the older date, its right-eye text, and a next review twelve months
  // after that date.
  EXPECT_EQ(profile(7)[0], "2025-12-01");
  EXPECT_EQ(profile(7)[1], "1.25/0.00×0");
  EXPECT_EQ(profile(7)[3], "2026-12-01");
}

TEST_F(Prescriptions, EyeTexts) {
  // Sphere and cylinder are shown to two decimals, with a sign only when negative, and the axis as
  // a whole number after "×".
  EXPECT_EQ(eye_text(-2.5, -0.75, 180), "-2.50/-0.75×180");
  EXPECT_EQ(eye_text(-2, 0, 0), "-2.00/0.00×0");
  EXPECT_EQ(eye_text(1.25, 0, 0), "1.25/0.00×0");
}

TEST_F(Prescriptions, UpdatesAndDeletionsLeaveTheProfile) {
  ASSERT_TRUE(call("SavePrescription", rx(7)).success);
  exec("UPDATE customer_eyewear SET review_status = 'contacted', review_status_by = '甲' WHERE customer_id = 7");
  const Json before = profile(7);
  // The listed row is sent back as the save's params; its id makes this an update.
  Json row = list()[0];
  row["od_sph"] = -3.0;
  row["rx_date"] = "2026-12-10";
  EXPECT_EQ(Json(call("SavePrescription", row)), confirmed("处方已更新"));
  EXPECT_EQ(list()[0]["od_sph"], -3.0);
  EXPECT_EQ(list()[0]["rx_no"], "RX20261214001");  // never renumbered
  // Neither the new date nor the new sphere of the update reaches the profile, and the status set
  // by hand also stays.
  EXPECT_EQ(profile(7), before);

  // An id that no row has changes nothing and still answers the update.
  Json unknown = rx(8);
  // Id 999 for member 8 matches no row.
  unknown["id"] = 999;
  EXPECT_EQ(Json(call("SavePrescription", unknown)), confirmed("处方已更新"));
  // The unknown id inserted nothing, and the answer still claimed an update.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM prescription").as_int(), 1);

  // Deleting the same id twice answers the same both times.
  EXPECT_EQ(Json(call("DeletePrescription", {{"id", row["id"]}})), confirmed("已删除"));
  EXPECT_EQ(Json(call("DeletePrescription", {{"id", row["id"]}})), confirmed("已删除"));
  EXPECT_EQ(list(), Json::array());
  // Deleting the only prescription leaves the profile's last-prescription fields in place.
  EXPECT_EQ(profile(7), before);
}

// Fields that rx() does not send must survive the round trip through the list row and an edit.
TEST_F(Prescriptions, AnEditFromTheListRowKeepsWhatNoViewShows) {
  Json record = rx(7);
  record["od_ph"] = 1.5;
  record["os_ph"] = 2.0;
  record["dominant_eye"] = "右";
  record["rx_type"] = "contact";
  record["od_bc"] = 8.6;
  record["contact_brand"] = "某品牌";
  ASSERT_TRUE(call("SavePrescription", record).success);
  Json row = list()[0];
  EXPECT_EQ(row["od_ph"], 1.5);
  EXPECT_EQ(row["os_ph"], 2.0);
  EXPECT_EQ(row["dominant_eye"], "右");
  row["remark"] = "改过";
  // The whole listed row is sent back, so the fields saved only at creation are part of the edit.
  ASSERT_TRUE(call("SavePrescription", row).success);
  Json again = list()[0];
  EXPECT_EQ(again["od_ph"], 1.5);
  EXPECT_EQ(again["os_ph"], 2.0);
  EXPECT_EQ(again["dominant_eye"], "右");
  EXPECT_EQ(again["rx_type"], "contact");
  EXPECT_EQ(again["od_bc"], 8.6);
  EXPECT_EQ(again["contact_brand"], "某品牌");
  EXPECT_EQ(again["remark"], "改过");
}

TEST_F(Prescriptions, NumbersFollowTheDayAndAreNeverHandedOutTwice) {
  ASSERT_TRUE(call("SavePrescription", rx(7)).success);
  ASSERT_TRUE(call("SavePrescription", rx(8)).success);
  // Two saves on the same day get 001 and 002.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"RX20261214002", "RX20261214001"}));
  // The day's last number is not drawn again after its row is gone.
  const auto last = scalar("SELECT id FROM prescription WHERE rx_no = 'RX20261214002'").as_int();
  ASSERT_TRUE(call("DeletePrescription", {{"id", last}}).success);
  ASSERT_TRUE(call("SavePrescription", rx(9)).success);
  // After 002 is deleted, the next save gets 003, so the next number does not come from the
  // highest number left in the table.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"RX20261214003", "RX20261214001"}));
  // A number already in the table (entered some other way) is passed over.
  exec("INSERT INTO prescription (rx_no, customer_id, rx_date) VALUES ('RX20261214010', 9, '2026-12-01')");
  ASSERT_TRUE(call("SavePrescription", rx(9)).success);
  EXPECT_EQ(numbers({{"keyword", "RX20261214011"}}).size(), 1u);
  // The next local day starts at 001; the prescription's own date does not count.
  set_today(2026, 12, 15);
  ASSERT_TRUE(call("SavePrescription", rx(9, "2026-12-01")).success);
  EXPECT_EQ(numbers({{"keyword", "RX20261215"}}), (std::vector<std::string>{"RX20261215001"}));
  // Only the module's numbered tables are numbered.
  EXPECT_FALSE(next_record_no(db(), "product"));
}

TEST_F(Prescriptions, SavesAtOnceGetDistinctNumbers) {
  constexpr int kEach = 8;
  std::vector<std::string> failures[2];
  {
    // The jthreads join when the block ends, so the checks below run only after both savers have
    // finished.
    std::vector<std::jthread> savers;
    for (int t = 0; t < 2; ++t) {
      savers.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          // Both threads save on the shared database through handle_action. Each thread writes
          // only its own failure list, so the lists need no locking.
          auto out = module_action_answer(handle_action(db(), "SavePrescription", rx(t + 1).dump()));
          if (!out.success) failures[t].push_back(out.message);
        }
      });
    }
  }
  EXPECT_EQ(failures[0], std::vector<std::string>{});
  EXPECT_EQ(failures[1], std::vector<std::string>{});
  auto saved = numbers();
  ASSERT_EQ(saved.size(), 2u * kEach);
  // Every sequence from 001 to 016, each once.
  std::ranges::sort(saved);
  // After sorting, the sixteen numbers run 001 to 016 with no repeat and no gap.
  for (int i = 0; i < 2 * kEach; ++i) EXPECT_EQ(saved[i], fmt::format("RX20261214{:03d}", i + 1));
}

TEST_F(Prescriptions, RefusalsWriteNothing) {
  struct Case {
    std::string params;
    const char* message;
  };
  // customer_id must be a positive integer number; the string "7" and 7.5 are refused. rx_date
  // must be a real calendar day written as yyyy-mm-dd with two-digit month and day and no spaces.
  // The date check also applies to an update.
  const std::vector<Case> cases = {
      {"", "customer_id 必填"},
      {"not json", "customer_id 必填"},
      {R"({"customer_id":0,"rx_date":"2026-12-01"})", "customer_id 必填"},
      {R"({"customer_id":"7"})", "customer_id 必填"},
      {R"({"customer_id":7.5})", "customer_id 必填"},
      {R"({"customer_id":7,"rx_date":"2026-02-30"})", "验光日期无效"},
      {R"({"customer_id":7,"rx_date":"2026/12/01"})", "验光日期无效"},
      {R"({"customer_id":7,"rx_date":"2026-12-1"})", "验光日期无效"},
      {R"({"customer_id":7,"rx_date":" 2026-12-01"})", "验光日期无效"},
      {R"({"id":1,"customer_id":7,"rx_date":"yesterday"})", "验光日期无效"},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(call_text("SavePrescription", c.params)), refusal(c.message)) << c.params;
  // Neither a prescription nor a profile row was written by any refusal.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM prescription").as_int(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM customer_eyewear").as_int(), 0);
}

TEST_F(Prescriptions, BlanksTakeTodayAndFrame) {
  // A negative member id is taken as sent, without a look-up.
  ASSERT_TRUE(call_text("SavePrescription", R"({"customer_id":-4})").success);
  // The prescription is listed even though no such member exists.
  Json row = list()[0];
  EXPECT_EQ(row["customer_id"], -4);
  // A missing date takes the fixture's today, a missing type takes "frame", and the absent member
  // lists with an empty name.
  EXPECT_EQ(row["rx_date"], "2026-12-14");
  EXPECT_EQ(row["rx_type"], "frame");
  EXPECT_EQ(row["member_name"], "");
  // A profile row is created even for this id, with the next review twelve months after today.
  EXPECT_EQ(profile(-4)[3], "2027-12-14");
}

TEST_F(Prescriptions, ListsFilterJoinAndOrder) {
  add_member(7, "张三", "13800000007");
  add_member(8, "李四", "13900000008");
  Json a = rx(7, "2026-12-01");
  Json b = rx(8, "2026-12-05");
  b["optometrist"] = "赵医生";
  Json c = rx(9, "2026-12-01");  // member 9 does not exist
  for (const auto& p : {a, b, c}) ASSERT_TRUE(call("SavePrescription", p).success);

  // Newest date first, then the higher id.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"RX20261214002", "RX20261214003", "RX20261214001"}));
  // A negative customer_id lists every prescription.
  EXPECT_EQ(numbers({{"customer_id", -1}}).size(), 3u);
  EXPECT_EQ(numbers({{"customer_id", 8}}), (std::vector<std::string>{"RX20261214002"}));
  // A member with no prescriptions lists as empty.
  EXPECT_EQ(numbers({{"customer_id", 10}}), (std::vector<std::string>{}));
  struct Case {
    const char* keyword;
    std::vector<std::string> found;
  };
  // The keyword is matched as a substring against the optometrist, the member's name and phone,
  // and the number. Wildcard characters are matched literally.
  const Case cases[] = {
      {"赵", {"RX20261214002"}},       // optometrist
      {"张", {"RX20261214001"}},       // member's name
      {"0000008", {"RX20261214002"}},  // member's phone
      {"14003", {"RX20261214003"}},    // number
      {"RX2026121400_", {}},           // "_" and "%" match themselves, never any character
      {"%", {}},
      {"nothing", {}},
  };
  // Each keyword must find exactly the listed numbers, in list order.
  for (const auto& k : cases) EXPECT_EQ(numbers({{"keyword", k.keyword}}), k.found) << k.keyword;

  // The row's keys and the member's name and phone, empty when it is gone.
  Json row = list({{"customer_id", 9}})[0];
  // Member 9 does not exist, so the name and phone come back as empty strings, not null.
  EXPECT_EQ(row["member_name"], "");
  EXPECT_EQ(row["member_phone"], "");
  Json first = list({{"customer_id", 7}})[0];
  EXPECT_EQ(first["member_name"], "张三");
  EXPECT_EQ(first["member_phone"], "13800000007");
  // The axis comes back as an integer and the sphere as a float.
  EXPECT_EQ(first["od_axis"], 180);
  EXPECT_EQ(first["od_sph"], -2.5);
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  // Each row carries 34 keys; the loop below checks a sample of them by name.
  EXPECT_EQ(keys.size(), 34u);
  for (const char* key : {"id", "rx_no", "created_at", "rx_type", "os_cl_sph", "contact_brand", "total_pd", "purpose",
                          "remark", "od_va", "os_add"}) {
    EXPECT_TRUE(first.contains(key)) << key;
  }
}

TEST_F(Prescriptions, ListsStopAtTwoHundred) {
  // 205 rows are inserted directly, without a type, all on the same date.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
      "INSERT INTO prescription (rx_no, customer_id, rx_date) SELECT 'RX' || i, 1, '2026-01-01' FROM n");
  Json rows = list();
  ASSERT_EQ(rows.size(), 200u);
  // The cap keeps the newest rows: with equal dates the highest id comes first, and the type
  // missing from the insert lists as "frame".
  EXPECT_EQ(rows[0]["rx_no"], "RX205");
  EXPECT_EQ(rows[0]["rx_type"], "frame");
}

TEST_F(Prescriptions, TheProfileOfAMember) {
  // A member with no phone and a birthday, with its gender then set by hand.
  add_member(7, "张三", "", "1990-05-01");
  exec("UPDATE vip_member SET gender = 2 WHERE id = 7");
  // Without a profile only the member's own fields.
  EXPECT_EQ(Json(call("GetCustomerEyewear", {{"customer_id", 7}})),
            Json({{"success", true},
                  {"message", ""},
                  {"data", {{"customer_id", 7}, {"birthday", "1990-05-01"}, {"gender", 2}}}}));
  // A member that does not exist reads as empty.
  EXPECT_EQ(call("GetCustomerEyewear", {{"customer_id", 99}}).data,
            Json({{"customer_id", 99}, {"birthday", ""}, {"gender", 0}}));
  // A call without params is refused with the customer_id text.
  EXPECT_EQ(Json(call("GetCustomerEyewear")), refusal("customer_id 必填"));

  // The profile save sends no last prescription, and it sends an interval of 0.
  EXPECT_EQ(Json(call("SaveCustomerEyewear", {{"customer_id", 7},
                                              {"occupation", "教师"},
                                              {"next_review_date", "2027-06-01"},
                                              {"review_interval_months", 0},
                                              {"preferred_brand", "某品牌"},
                                              {"allergy_notes", "无"},
                                              {"remark", "备注"}})),
            confirmed("客户档案已保存"));
  Json data = call("GetCustomerEyewear", {{"customer_id", 7}}).data;
  // The 13 fields are the profile's id plus the twelve compared below.
  EXPECT_EQ(data.size(), 13u);
  // The id is erased before comparing so the expectation need not fix it.
  data.erase("id");
  // The interval of 0 that was sent reads back as 12. The last-prescription fields are empty
  // because no prescription was saved.
  EXPECT_EQ(data, Json({{"customer_id", 7},
                        {"birthday", "1990-05-01"},
                        {"gender", 2},
                        {"occupation", "教师"},
                        {"last_rx_date", ""},
                        {"last_rx_od", ""},
                        {"last_rx_os", ""},
                        {"next_review_date", "2027-06-01"},
                        {"review_interval_months", 12},
                        {"preferred_brand", "某品牌"},
                        {"allergy_notes", "无"},
                        {"remark", "备注"}}));
}

TEST_F(Prescriptions, AProfileSaveKeepsTheLastPrescriptionAndStatus) {
  ASSERT_TRUE(call("SavePrescription", rx(7)).success);
  exec("UPDATE customer_eyewear SET review_status = 'lost', review_status_by = '甲' WHERE customer_id = 7");
  // The profile save sends only the member and a 6-month interval.
  ASSERT_TRUE(call("SaveCustomerEyewear", {{"customer_id", 7}, {"review_interval_months", 6}}).success);
  // The next review is written as sent, also empty; the interval counts from the next prescription.
  EXPECT_EQ(profile(7), Json({"2026-12-14", "-2.50/-0.75×180", "-1.25/0.00×0", "", "lost", "甲", "", "", 6}));
  // A member id of 0 is refused.
  EXPECT_EQ(Json(call("SaveCustomerEyewear", {{"customer_id", 0}})), refusal("customer_id 必填"));
  ASSERT_TRUE(call("SavePrescription", rx(7, "2026-12-20")).success);
  // The next prescription, on the 20th, uses the stored 6 months, so its next review falls on the
  // 20th six months later.
  EXPECT_EQ(profile(7)[3], "2027-06-20");
}

TEST_F(Prescriptions, DatabaseFailuresAreReported) {
  ASSERT_TRUE(call("SavePrescription", rx(7)).success);
  auto book = read_only_book();
  ASSERT_TRUE(book);
  // The expected text is taken from a delete that fails on the read-only handle.
  auto expected = book->Exec("DELETE FROM prescription WHERE id = 1");
  ASSERT_FALSE(expected);
  const Json failure = refusal(std::string(kDatabaseFailure) + expected.error().message);
  // A delete and a profile save both answer that same text.
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "DeletePrescription", R"({"id":1})"))), failure);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SaveCustomerEyewear", R"({"customer_id":7})"))), failure);
  // The prescription save must fail with some message, but the test does not require the delete's
  // text here.
  auto saved = module_action_answer(handle_action(*book, "SavePrescription", rx(7).dump()));
  EXPECT_FALSE(saved.success);
  EXPECT_FALSE(saved.message.empty());
  // Read through the writable database, the one prescription is still there.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM prescription").as_int(), 1);
  // A missing table: the list answers the database's text.
  exec("DROP TABLE prescription");
  // After the table is dropped, the list fails, and its message names the missing table.
  auto broken = call("ListPrescriptions");
  EXPECT_FALSE(broken.success);
  EXPECT_NE(broken.message.find("prescription"), std::string::npos) << broken.message;
}

}  // namespace
}  // namespace orlu::industry::eyewear
