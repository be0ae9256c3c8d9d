// Settlements: re-rating of tiered records, drafts, confirmation, deletion
// and the operator stamp.
#include "industry/commission/settle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "industry/commission/commission_fixture.h"

namespace orlu::industry::commission {
namespace {

// Each test starts from this fixture's book; the helpers insert commission records directly, ask
// for a March 2024 settlement and read back the amounts that are still open.
class Settlement : public testing::CommissionTest {
 protected:
  // One record of member `member` on `rule_id` dated `date`; answers its id.
  std::int64_t record(std::int64_t member, std::int64_t rule_id, double base, double rate, std::int64_t status = 0,
                      const std::string& date = "2024-03-10", std::int64_t settle_id = 0) {
    // The stored amount is base * rate / 100, so base 100 at rate 1 gives 1. Status 0 with
    // settle_id 0 leaves the record open and not yet attached to any settlement.
    return exec(
        "INSERT INTO commission_record (order_id, order_no, member_id, member_name, rule_id, base_type, base_amount, "
        "rate, amount, status, settle_id, biz_date) VALUES (1, 'SO-1', ?, '小王', ?, 'amount', ?, ?, ?, ?, ?, ?)",
        {member, rule_id, base, rate, base * rate / 100, status, settle_id, date});
  }
  PsiResult create(std::int64_t member, const std::string& from = "2024-03-01", const std::string& to = "2024-03-31") {
    return action("CreateCommissionSettle", Json{{"member_id", member}, {"period_from", from}, {"period_to", to}});
  }
  // Only status 0 records are listed, in id order. Records attached to a draft still appear, and
  // confirmed (status 1) ones drop out.
  std::vector<double> amounts(std::int64_t member) {
    std::vector<double> list;
    auto rows =
        db().Query("SELECT amount FROM commission_record WHERE member_id = ? AND status = 0 ORDER BY id", {member});
    for (const auto& r : *rows) list.push_back(r.get_double(0));
    return list;
  }
};

// The tiered rule's base total for member 7 in March is 100 + 300 + 50 = 450, which reaches the
// 300 tier, so the open tiered records are re-rated at 2%: 100 → 2 and 300 → 6. The flat record
// gives 10 * 4 / 100 = 0.4. The draft takes those three: 2 + 6 + 0.4 = 8.4 in amount and 100 + 300
// + 10 = 410 in base. The April record and member 8's record keep their 20.
TEST_F(Settlement, TieredRecordsAreReRatedByThePeriodTotal) {
  staff(7, "小王");
  const auto tiered = rule({{"rate", 1}, {"tiers", R"([{"threshold":300,"rate":2}])"}});
  const auto flat = rule({{"rate", 4}});
  record(7, tiered, 100, 1);
  record(7, tiered, 300, 1);
  record(7, tiered, 50, 1, 1, "2024-03-05", 99);  // settled: counts toward the total only
  record(7, flat, 10, 4);                         // not tiered: kept
  record(7, tiered, 1000, 2, 0, "2024-04-01");    // outside the period
  record(8, tiered, 1000, 2, 0, "2024-03-10");    // another member

  PsiResult made = create(7);
  ASSERT_TRUE(made.success) << made.message;
  EXPECT_EQ(made.message, "结算单已生成(草稿)");
  EXPECT_EQ(made.data["record_count"], 3);
  EXPECT_DOUBLE_EQ(made.data["total_amount"].get<double>(), 8.4);
  EXPECT_EQ(amounts(7), (std::vector<double>{2, 6, 0.4, 20}));
  EXPECT_EQ(amounts(8), (std::vector<double>{20}));
  const auto id = made.data["id"].get<std::int64_t>();
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE settle_id = ?", {id}), 3);

  Json list = action("ListCommissionSettles", Json{{"member_id", 7}}).data;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["member_name"], "小王");
  EXPECT_DOUBLE_EQ(list[0]["total_base"].get<double>(), 410);
  EXPECT_EQ(list[0]["status"], 0);
  // By the numbering rule tested below, this is "CS", then the local time 2024-03-20 12:00:00,
  // then member 7 padded to three digits.
  EXPECT_EQ(list[0]["settle_no"], "CS20240320120000007");
  EXPECT_EQ(action("ListCommissionSettles", Json{{"member_id", 8}}).data, Json::array());

  // Nothing left to settle in the period.
  EXPECT_EQ(create(7).message, "该员工在此周期内没有待结算的提成流水");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_settle"), 1);
}

// Only the two open tiered records are taken, so the totals are 100 + 300 = 400 base and 2 + 6 = 8
// amount.
TEST_F(Settlement, TheMemberSevenExample) {
  const auto tiered = rule({{"rate", 1}, {"tiers", R"([{"threshold":300,"rate":2}])"}});
  record(7, tiered, 100, 1);
  record(7, tiered, 300, 1);
  record(7, tiered, 50, 1, 1, "2024-03-05", 99);
  PsiResult made = create(7);
  ASSERT_TRUE(made.success) << made.message;
  EXPECT_EQ(amounts(7), (std::vector<double>{2, 6}));
  const auto id = made.data["id"].get<std::int64_t>();
  EXPECT_EQ(scalar("SELECT total_base FROM commission_settle WHERE id = ?", {id}).as_double(), 400);
  EXPECT_EQ(scalar("SELECT total_amount FROM commission_settle WHERE id = ?", {id}).as_double(), 8);
  EXPECT_EQ(scalar("SELECT record_count FROM commission_settle WHERE id = ?", {id}).as_int(), 2);

  // Confirmation sets status 1 on each attached record. After that the settlement can be neither
  // confirmed again nor deleted, and an unknown id is refused by both actions.
  EXPECT_EQ(action("ConfirmCommissionSettle", Json{{"id", id}}).message, "结算单已确认,流水已锁定");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE settle_id = ? AND status = 1", {id}), 2);
  PsiResult again = action("ConfirmCommissionSettle", Json{{"id", id}});
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.message, "结算单已确认");
  PsiResult removed = action("DeleteCommissionSettle", Json{{"id", id}});
  EXPECT_FALSE(removed.success);
  EXPECT_EQ(removed.message, "已确认的结算单不可删除");
  EXPECT_EQ(action("ConfirmCommissionSettle", Json{{"id", 999}}).message, "结算单不存在");
  EXPECT_EQ(action("DeleteCommissionSettle", Json{{"id", 999}}).message, "结算单不存在");
}

// Deleting a draft removes its row and sets its records back to settle_id 0 with status 0, so a
// new settlement can take them again.
TEST_F(Settlement, DeletingADraftReleasesItsRecords) {
  const auto flat = rule({{"rate", 5}});
  record(7, flat, 100, 5);
  PsiResult made = create(7);
  ASSERT_TRUE(made.success);
  EXPECT_EQ(action("DeleteCommissionSettle", Json{{"id", made.data["id"]}}).message, "已删除");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_settle"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE settle_id = 0 AND status = 0"), 1);
  EXPECT_TRUE(create(7).success) << "ready for the next settlement";
}

// Confirmation recounts from the records still attached rather than keeping the draft's figures.
// With the 300 record gone, the totals become base 100, amount 100 * 5 / 100 = 5 and one record.
TEST_F(Settlement, ConfirmationTotalsAreThoseOfTheRecordsItLocks) {
  const auto flat = rule({{"rate", 5}});
  record(7, flat, 100, 5);
  const auto gone = record(7, flat, 300, 5);
  PsiResult made = create(7);
  ASSERT_TRUE(made.success);
  const auto id = made.data["id"].get<std::int64_t>();
  // A recomputation of the order took one record of the draft away.
  exec("DELETE FROM commission_record WHERE id = ?", {gone});
  EXPECT_TRUE(action("ConfirmCommissionSettle", Json{{"id", id}}).success);
  Json settle = action("ListCommissionSettles").data[0];
  EXPECT_EQ(settle["status"], 1);
  EXPECT_EQ(settle["total_base"], 100.0);
  EXPECT_EQ(settle["total_amount"], 5.0);
  EXPECT_EQ(settle["record_count"], 1);
}

// The trigger makes every update of a record abort. Both actions must fail with the trigger's text
// and leave the settlement a draft with its record attached, so the settlement change is undone
// together with the record change.
TEST_F(Settlement, AFailingStatementFailsConfirmationAndDeletionWholly) {
  const auto flat = rule({{"rate", 5}});
  record(7, flat, 100, 5);
  PsiResult made = create(7);
  ASSERT_TRUE(made.success);
  const auto settle_id = made.data["id"].get<std::int64_t>();
  const Json id = {{"id", settle_id}};
  exec("CREATE TRIGGER locked BEFORE UPDATE ON commission_record BEGIN SELECT RAISE(ABORT, 'locked'); END");
  for (const char* name : {"ConfirmCommissionSettle", "DeleteCommissionSettle"}) {
    PsiResult r = action(name, id);
    EXPECT_FALSE(r.success) << name;
    EXPECT_NE(r.message.find("locked"), std::string::npos) << name << " " << r.message;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_settle WHERE status = 0"), 1) << "still a draft";
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE status = 0 AND settle_id = ?", {settle_id}), 1);
}

// A member of -1 and an empty period bound are refused by name. A member given as text fails
// decoding, and the message starts with the parse prefix. Member 0 gets past the checks and
// reaches the search.
TEST_F(Settlement, CreationChecksItsParameters) {
  EXPECT_EQ(create(-1).message, "请选择员工");
  EXPECT_EQ(create(7, "", "2024-03-31").message, "请选择结算周期");
  EXPECT_EQ(create(7, "2024-03-01", "").message, "请选择结算周期");
  EXPECT_EQ(action("CreateCommissionSettle", Json{{"member_id", "7"}}).message.rfind("参数解析失败: ", 0), 0u);
  EXPECT_EQ(create(0).message, "该员工在此周期内没有待结算的提成流水") << "member 0 is accepted";
}

// 2024-01-01 19:04:05 UTC becomes 2024-01-02 03:04:05 only where local time is eight hours ahead
// of UTC. The member part is the id modulo 1000, zero-padded to three digits: 5 → 005 and 1234 →
// 234.
TEST_F(Settlement, NumbersCarryTheLocalTimeAndTheMemberModulo1000) {
  const auto at = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::hours{19} +
                  std::chrono::minutes{4} + std::chrono::seconds{5};  // 2024-01-02 03:04:05 local
  EXPECT_EQ(settle_number(at, 5), "CS20240102030405005");
  EXPECT_EQ(settle_number(at, 1234), "CS20240102030405234");
}

class SettlementOperator : public testing::CommissionCloudTest {};

// The record leaves status and settle_id to the table's defaults. Creation succeeding shows that
// those defaults leave it open to settlement.
TEST_F(SettlementOperator, TheSignedInOperatorIsStampedNotTheCallersValues) {
  const auto flat = rule({{"rate", 5}});
  exec(
      "INSERT INTO commission_record (order_id, order_no, member_id, rule_id, base_amount, amount, biz_date) "
      "VALUES (1, 'SO-1', 7, ?, 100, 5, '2024-03-10')",
      {flat});
  // The answer is the signed-in member's id, which the settlement must carry as its operator
  // instead of the 42 sent in the parameters.
  const auto member = sign_in_member({"commission.settle"}, "all", "结算员");
  PsiResult made = action("CreateCommissionSettle", Json{{"member_id", 7},
                                                         {"period_from", "2024-03-01"},
                                                         {"period_to", "2024-03-31"},
                                                         {"remark", "三月"},
                                                         {"operator_id", 42},
                                                         {"operator_name", "冒名"}});
  ASSERT_TRUE(made.success) << made.message;
  Json settle = action("ListCommissionSettles").data[0];
  EXPECT_EQ(settle["operator_id"], member);
  EXPECT_EQ(settle["operator_name"], "结算员");
  EXPECT_EQ(settle["remark"], "三月");
}

}  // namespace
}  // namespace orlu::industry::commission
