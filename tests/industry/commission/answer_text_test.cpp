// The commission answers as the screens receive them: the whole text, keys
// in their order, data left out where an answer has none.
#include <gtest/gtest.h>

#include <string>

#include "industry/commission/commission_fixture.h"

namespace orlu::industry::commission {
namespace {

// Compares each answer as the exact text the screens receive, so key order, number formatting such
// as 0.0 and a missing data key all count.
class AnswerText : public testing::CommissionTest {
 protected:
  // Turns the PsiResult back into Json and dumps it compactly; params default to an empty object,
  // which is how the list and get actions are called bare.
  std::string text(const std::string& name, const Json& params = Json::object()) {
    return Json(action(name, params)).dump();
  }
};

// On an empty book the list answers keep their data with empty arrays and zero totals, and the
// config answers its defaults with the day count as a string. A save answers no data key at all.
TEST_F(AnswerText, ListsAndSettings) {
  EXPECT_EQ(text("ListCommissionRecords"),
            R"({"success":true,"message":"","data":{"list":[],"total_base":0.0,"total_amount":0.0}})");
  EXPECT_EQ(text("ListCommissionSettles"), R"({"success":true,"message":"","data":[]})");
  EXPECT_EQ(text("GetCommissionConfig"),
            R"({"success":true,"message":"","data":{"settle_cycle":"month","settle_cycle_days":"30"}})");
  EXPECT_EQ(text("SaveCommissionConfig", Json{{"settle_cycle", "week"}}), R"({"success":true,"message":"保存成功"})");
  EXPECT_EQ(text("SaveCommissionConfig", Json{{"settle_cycle", "day"}}),
            R"({"success":false,"message":"结算周期无效"})");
  EXPECT_EQ(text("DeleteCommissionRule"), R"({"success":false,"message":"缺少 ID"})");
  EXPECT_EQ(text("RecalcOrderCommission", Json{{"order_id", 99}}), R"({"success":false,"message":"订单不存在"})");
}

// One open record of member 7, dated inside March, makes a draft with one row and a total of 5.0.
// The expected settle number carries the fixture's fixed date and its noon time.
TEST_F(AnswerText, SettlementFromDraftToConfirmed) {
  staff(7, "小王");
  const auto flat = rule({{"rate", 5}});
  exec(
      "INSERT INTO commission_record (order_id, order_no, member_id, rule_id, base_amount, amount, biz_date) "
      "VALUES (1, 'SO-1', 7, ?, 100, 5, '2024-03-10')",
      {flat});
  EXPECT_EQ(text("CreateCommissionSettle",
                 Json{{"member_id", 7}, {"period_from", "2024-03-01"}, {"period_to", "2024-03-31"}}),
            R"x({"success":true,"message":"结算单已生成(草稿)","data":{"id":1,"settle_no":"CS20240320120000007",)x"
            R"x("total_amount":5.0,"record_count":1}})x");
  EXPECT_EQ(text("ConfirmCommissionSettle", Json{{"id", 1}}),
            R"({"success":true,"message":"结算单已确认,流水已锁定"})");
  // A second confirm is refused, a confirmed settlement cannot be deleted, and an id that no
  // settlement has answers not found.
  EXPECT_EQ(text("ConfirmCommissionSettle", Json{{"id", 1}}), R"({"success":false,"message":"结算单已确认"})");
  EXPECT_EQ(text("DeleteCommissionSettle", Json{{"id", 1}}), R"({"success":false,"message":"已确认的结算单不可删除"})");
  EXPECT_EQ(text("DeleteCommissionSettle", Json{{"id", 2}}), R"({"success":false,"message":"结算单不存在"})");
}

}  // namespace
}  // namespace orlu::industry::commission
