// Visit records of members: saving, rewriting, listing and deleting, and the
// operator the module-action entry stamps on a visit.
#include "industry/eyewear/visits.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "industry/eyewear/entry_fixture.h"
#include "industry/eyewear/eyewear_fixture.h"
#include "support/cloud_fixture.h"

namespace orlu::industry::eyewear {
namespace {

class MemberVisits : public EyewearTest {
 protected:
  // list() returns the rows of ListMemberVisits, and ids() returns just their ids.
  Json list(const Json& params = Json::object()) { return rows_of("ListMemberVisits", params); }
  std::vector<std::int64_t> ids(const Json& params = Json::object()) { return ids_of("ListMemberVisits", params); }
};

TEST_F(MemberVisits, SaveRewriteListAndDelete) {
  // The member's name and phone come back on each of the member's visit rows as member_name and
  // member_phone.
  add_member(7, "张三", "13800000007");
  const Json visit = {{"member_id", 7},      {"visit_date", "2026-12-01"}, {"visit_type", "complaint"},
                      {"content", "镜腿松"}, {"result", "已调"},           {"next_visit_date", "2026-12-20"},
                      {"operator", "店员乙"}};
  EXPECT_EQ(Json(call("SaveMemberVisit", visit)), confirmed("回访记录已保存"));
  // Blanks take today's date and the type "visit"; member 9 does not exist.
  EXPECT_EQ(Json(call("SaveMemberVisit", {{"member_id", 9}, {"content", "电话"}})), confirmed("回访记录已保存"));
  EXPECT_EQ(Json(call("SaveMemberVisit", {{"member_id", 7}, {"visit_date", "2026-12-01"}})),
            confirmed("回访记录已保存"));

  // Visit 2 has the latest date, and visits 3 and 1 share an earlier one. So the list runs later
  // dates first and, on equal dates, higher ids first.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{2, 3, 1}));
  EXPECT_EQ(ids({{"member_id", 7}}), (std::vector<std::int64_t>{3, 1}));
  // A member_id of 0 filters nothing.
  EXPECT_EQ(ids({{"member_id", 0}}).size(), 3u);
  Json row = list({{"member_id", 7}})[1];
  EXPECT_FALSE(row["created_at"].get<std::string>().empty());
  row.erase("created_at");
  Json expected = visit;
  expected["id"] = 1;
  expected["member_name"] = "张三";
  expected["member_phone"] = "13800000007";
  EXPECT_EQ(unordered(row), unordered(expected));
  // A visit whose member does not exist is still listed, with an empty member_name and
  // member_phone.
  Json gone = list({{"member_id", 9}})[0];
  EXPECT_EQ(gone["visit_date"], "2026-12-14");
  EXPECT_EQ(gone["visit_type"], "visit");
  EXPECT_EQ(gone["member_name"], "");
  EXPECT_EQ(gone["member_phone"], "");

  // A rewrite replaces the record whole; an unknown id changes nothing.
  EXPECT_EQ(Json(call("SaveMemberVisit", {{"id", 1}, {"member_id", 7}, {"content", "改"}})),
            confirmed("回访记录已更新"));
  // Rewritten without a date, visit 1 takes today's date and moves ahead of visit 3.
  // next_visit_date and operator, not sent, come back empty.
  row = list({{"member_id", 7}})[0];
  EXPECT_EQ(row["id"], 1);
  EXPECT_EQ(row["visit_date"], "2026-12-14");
  EXPECT_EQ(row["next_visit_date"], "");
  EXPECT_EQ(row["operator"], "");
  // Unknown id 99 is confirmed as updated, but the count stays 3.
  EXPECT_EQ(Json(call("SaveMemberVisit", {{"id", 99}, {"member_id", 7}})), confirmed("回访记录已更新"));
  EXPECT_EQ(ids().size(), 3u);

  EXPECT_EQ(Json(call("DeleteMemberVisit", {{"id", 2}})), confirmed("已删除"));
  EXPECT_EQ(Json(call("DeleteMemberVisit", {{"id", 2}})), confirmed("已删除"));
  // Visit 1, now carrying today's date, lists ahead of visit 3.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(MemberVisits, RefusalsAndFailures) {
  // A string member_id or an array counts as no member_id at all.
  for (const char* params : {"", "{}", "[]", R"({"member_id":"7","content":"x"})"}) {
    EXPECT_EQ(Json(call_text("SaveMemberVisit", params)), refusal("member_id 必填")) << params;
  }
  EXPECT_EQ(list(), Json::array());
  ASSERT_TRUE(call("SaveMemberVisit", {{"member_id", 7}}).success);
  auto book = read_only_book();
  ASSERT_TRUE(book);
  // The same delete, run directly on the read-only book, fails; its message follows
  // kDatabaseFailure in the answer below.
  auto expected = book->Exec("DELETE FROM member_visit WHERE id = 1");
  ASSERT_FALSE(expected);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "DeleteMemberVisit", R"({"id":1})"))),
            refusal(std::string(kDatabaseFailure) + expected.error().message));
  EXPECT_EQ(ids().size(), 1u);
}

// Through the module-action entry of the application, as the page calls it.
class VisitsThroughTheEntry : public EyewearEntryTest {
 protected:
  // Reads the operator of the visit with the highest id, which is the one saved last.
  std::string last_operator() { return scalar("SELECT operator FROM member_visit ORDER BY id DESC").as_text(); }
};

TEST_F(VisitsThroughTheEntry, TheSignedInNameIsTheOperator) {
  const Json sent = {{"member_id", 7}, {"content", "回访"}, {"operator", "页面值"}};
  // Signed out the page's value stands.
  EXPECT_EQ(industry_call("SaveMemberVisit", sent), confirmed("回访记录已保存"));
  EXPECT_EQ(last_operator(), "页面值");
  // After sign-in, the signed-in name replaces the operator value the page sends.
  sign_in_member({}, "all", "店员甲");
  EXPECT_EQ(industry_call("SaveMemberVisit", sent), confirmed("回访记录已保存"));
  EXPECT_EQ(last_operator(), "店员甲");
  // The status of a review is stamped the same way.
  exec("INSERT INTO customer_eyewear (customer_id) VALUES (7)");
  EXPECT_EQ(industry_call("SetReviewStatus", {{"customer_id", 7}, {"status", "contacted"}, {"operator", "x"}}),
            confirmed("状态已更新"));
  // The page's "x" is replaced by the signed-in name in review_status_by.
  EXPECT_EQ(scalar("SELECT review_status_by FROM customer_eyewear WHERE customer_id = 7").as_text(), "店员甲");
}

}  // namespace
}  // namespace orlu::industry::eyewear
