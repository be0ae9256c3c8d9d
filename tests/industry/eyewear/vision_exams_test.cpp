// Vision function exams of members: saving, rewriting, listing and deleting.
#include "industry/eyewear/vision_exams.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/eyewear/eyewear_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// Fixture whose ids() lists exam ids through ListVisionExams, with optional filter parameters.
class VisionExams : public EyewearTest {
 protected:
  std::vector<std::int64_t> ids(const Json& params = Json::object()) { return ids_of("ListVisionExams", params); }
};

TEST_F(VisionExams, SaveRewriteListAndDelete) {
  const Json exam = {{"customer_id", 7},        {"exam_date", "2026-12-01"},
                     {"examiner", "李"},        {"npc", 6.5},
                     {"amp_od", 10.25},         {"amp_os", 9.75},
                     {"facility_od", 8},        {"facility_os", 7.5},
                     {"facility_ou", 9},        {"phoria_distance", "2△ exo"},
                     {"phoria_near", "4△ exo"}, {"remark", "复查"}};
  EXPECT_EQ(Json(call("SaveVisionExam", exam)), confirmed("视功能检查已保存"));
  // Without a date it is today's; other members' exams are apart.
  EXPECT_EQ(Json(call("SaveVisionExam", {{"customer_id", 7}})), confirmed("视功能检查已保存"));
  EXPECT_EQ(Json(call("SaveVisionExam", {{"customer_id", 8}, {"exam_date", "2026-12-20"}})),
            confirmed("视功能检查已保存"));

  // Exam 3 belongs to member 8 and lists alongside member 7's two exams, because no filter is
  // given.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ(ids({{"customer_id", 7}}), (std::vector<std::int64_t>{2, 1}));
  // A negative customer_id filters nothing, so all three exams are listed.
  EXPECT_EQ(ids({{"customer_id", -7}}).size(), 3u);
  // Row 1 of member 7's list is exam 1. Every field sent comes back unchanged, plus its id and a
  // non-empty created_at.
  Json row = call("ListVisionExams", {{"customer_id", 7}}).data[1];
  EXPECT_FALSE(row["created_at"].get<std::string>().empty());
  row.erase("created_at");
  Json expected = exam;
  expected["id"] = 1;
  EXPECT_EQ(unordered(row), unordered(expected));
  EXPECT_EQ(call("ListVisionExams", {{"customer_id", 7}}).data[0]["exam_date"], "2026-12-14");

  // A rewrite replaces every field; an unknown id changes nothing.
  EXPECT_EQ(Json(call("SaveVisionExam", {{"id", 1}, {"customer_id", 7}, {"exam_date", "2026-11-30"}})),
            confirmed("视功能检查已更新"));
  row = call("ListVisionExams", {{"customer_id", 7}}).data[1];
  // A field left out of a rewrite is cleared to 0.0 or "" rather than kept.
  EXPECT_EQ(row["npc"], 0.0);
  EXPECT_EQ(row["phoria_near"], "");
  // An unknown id is still confirmed as updated, but no row is added, so the count stays 3.
  EXPECT_EQ(Json(call("SaveVisionExam", {{"id", 99}, {"customer_id", 7}})), confirmed("视功能检查已更新"));
  EXPECT_EQ(ids().size(), 3u);

  EXPECT_EQ(Json(call("DeleteVisionExam", {{"id", 1}})), confirmed("已删除"));
  // Deleting an id that is already gone is confirmed the same way.
  EXPECT_EQ(Json(call("DeleteVisionExam", {{"id", 1}})), confirmed("已删除"));
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{3, 2}));
}

TEST_F(VisionExams, RefusalsAndFailures) {
  // A missing customer_id, a zero customer_id or unreadable text is refused before anything is
  // written, so the list below stays empty.
  for (const char* params : {"", "{}", "broken", R"({"customer_id":0,"exam_date":"2026-12-01"})"}) {
    EXPECT_EQ(Json(call_text("SaveVisionExam", params)), refusal("customer_id 必填")) << params;
  }
  EXPECT_EQ(ids(), std::vector<std::int64_t>{});
  ASSERT_TRUE(call("SaveVisionExam", {{"customer_id", 7}}).success);

  // A book that cannot be written answers the database's own text.
  auto book = read_only_book();
  ASSERT_TRUE(book);
  // The same delete, run directly on the read-only book, fails. Its error message is the text
  // expected after kDatabaseFailure in both answers below.
  auto expected = book->Exec("DELETE FROM vision_function_exam WHERE id = 1");
  ASSERT_FALSE(expected);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "DeleteVisionExam", R"({"id":1})"))),
            refusal(std::string(kDatabaseFailure) + expected.error().message));
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SaveVisionExam", R"({"customer_id":7})"))),
            refusal(std::string(kDatabaseFailure) + expected.error().message));
  // The failed calls on the read-only book leave the exam saved on the test's own book.
  EXPECT_EQ(ids().size(), 1u);
}

// The recursive query inserts 201 exams with one date, one more than the list returns.
TEST_F(VisionExams, ListsStopAtTwoHundred) {
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 201) "
      "INSERT INTO vision_function_exam (customer_id, exam_date) SELECT 1, '2026-01-01' FROM n");
  auto rows = ids();
  ASSERT_EQ(rows.size(), 200u);
  // With all dates equal, the highest id, 201, comes first.
  EXPECT_EQ(rows.front(), 201);
}

}  // namespace
}  // namespace orlu::industry::eyewear
