// The bound membership operations answer with the messages the interface
// shows, made at the table from the operations' outcomes.
#include <gtest/gtest.h>

#include <string>

#include "app/bindings.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

// The same table on a fixture that also has a fake cloud service, so the signed-in paths can be
// reached.
class VipBindingAnswers : public testing::WithBindings<testing::OrderCloudTest, register_vip_bindings> {};

TEST_F(VipBindingAnswers, MessagesComeFromTheOutcome) {
  const std::int64_t member = add_member("甲");
  // exec's result is used as the new order's id, and id + 1 serves as an order that does not
  // exist.
  const std::int64_t order = exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO-1', '2026-01-01')");
  struct Case {
    const char* name;
    Json args;
    Json answer;
  };
  // In the first import, row 2 names a missing level and is created with a note, while the row ","
  // has no name and is skipped; the counts and every note are joined after "；". Without notes
  // "errors" is null and the message stops at the counts. A book without the old card tables
  // answers that it has none. A payment of all zeros needs no entry, but only once the order is
  // found. A file with only a header fails.
  const Case cases[] = {
      {"PsiVipPointRuleSave", Json::array({80, 30}), {{"success", true}, {"message", "积分规则已保存"}}},
      {"PsiVipMemberImportCSV",
       Json::array({"姓名,等级\n乙,无此等级\n,\n"}),
       {{"success", true},
        {"message", "导入完成：新建 1，更新 0，跳过 1；第2行：等级「无此等级」不存在，已按自动等级处理"},
        {"data",
         {{"created", 1},
          {"updated", 0},
          {"skipped", 1},
          {"errors", Json::array({"第2行：等级「无此等级」不存在，已按自动等级处理"})}}}}},
      {"PsiVipMemberImportCSV",
       Json::array({"姓名\n丙\n"}),
       {{"success", true},
        {"message", "导入完成：新建 1，更新 0，跳过 0"},
        {"data", {{"created", 1}, {"updated", 0}, {"skipped", 0}, {"errors", nullptr}}}}},
      {"PsiMigrateMemberCards", Json::array(), {{"success", true}, {"message", "当前账套无旧储值卡数据"}}},
      {"PsiVipPosPay", Json::array({member, order, 0, 0, 0}), {{"success", true}, {"message", "无需会员入账"}}},
      {"PsiVipPosPay", Json::array({member, order + 1, 0, 0, 0}), {{"success", false}, {"message", "订单不存在"}}},
      {"PsiVipMemberImportCSV", Json::array({"姓名\n"}), {{"success", false}, {"message", "文件无数据行"}}},
  };
  // Each whole answer is compared, so any extra key fails the case.
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.name, c.args), c.answer) << c.name << " " << c.args;
  }
}

TEST_F(VipBindingAnswers, SignedInMessagesCountWhatWasDone) {
  sign_in_owner();
  const std::int64_t member = add_member("甲");
  // Maps the local member to cloud id 701, whose wallet the fake service holds, so the payment can
  // be booked online.
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 701, ?)", {member});
  cloud_.set_vip_wallet(701, {100, 50});
  const std::int64_t order = exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO-1', '2026-01-01')");

  Json paid = call("PsiVipPosPay", Json::array({member, order, 10, 0, 10}));
  EXPECT_EQ(paid["success"], true) << paid.dump();
  EXPECT_EQ(paid["message"], "会员入账成功");
  // The call is given 10 as its third and fifth arguments, and points_earned comes back as 10.
  EXPECT_EQ(paid["data"]["points_earned"], 10);

  // A booking, and two rows whose wallet cells cannot be read.
  Json imported = call("PsiVipMemberImportCSV", Json::array({"姓名,手机号,储值余额,积分\n"
                                                             "乙,13800000011,20,7\n"
                                                             "丙,13800000012,abc,\n"
                                                             "丁,13800000013,,x\n"}));
  // All three rows are created, but only 乙 has wallet cells that can be read, so one entry is
  // booked; rows 3 and 4, counting the header as row 1, are reported with the cell that failed.
  EXPECT_EQ(imported["message"],
            "导入完成：新建 3，更新 0，跳过 0，余额/积分入账 "
            "1；第3行：储值余额格式错误，已跳过；第4行：积分格式错误，已跳过");

  // The old stored-value cards of an eyewear book: none waiting, then one
  // moved and one whose member is missing.
  exec(
      "CREATE TABLE member_card (id INTEGER PRIMARY KEY AUTOINCREMENT, card_no TEXT NOT NULL, customer_id INTEGER "
      "NOT NULL, balance REAL DEFAULT 0, status TEXT DEFAULT 'active')");
  exec(
      "CREATE TABLE member_card_log (id INTEGER PRIMARY KEY AUTOINCREMENT, card_id INTEGER NOT NULL, log_type TEXT "
      "NOT NULL, amount REAL DEFAULT 0, balance_after REAL DEFAULT 0, remark TEXT DEFAULT '')");
  // The tables exist but hold no active card, which answers differently from a book that lacks the
  // tables.
  EXPECT_EQ(call("PsiMigrateMemberCards", Json::array()),
            Json({{"success", true}, {"message", "没有待迁移的活跃储值卡"}}));
  // C1 belongs to an existing member; C2 points at member 9999, which does not exist.
  exec("INSERT INTO member_card (card_no, customer_id, balance) VALUES ('C1', ?, 30)", {member});
  exec("INSERT INTO member_card (card_no, customer_id, balance) VALUES ('C2', 9999, 5)");
  EXPECT_EQ(call("PsiMigrateMemberCards", Json::array()),
            Json({{"success", true}, {"message", "已迁移 1/2 张储值卡，失败示例：卡 C2 对应会员 #9999 不存在"}}));
  // A second run finds only C2 still waiting; moving none of one card is a failure.
  EXPECT_EQ(call("PsiMigrateMemberCards", Json::array()),
            Json({{"success", false}, {"message", "已迁移 0/1 张储值卡，失败示例：卡 C2 对应会员 #9999 不存在"}}));
  exec("INSERT INTO vip_member (id, member_no, name) VALUES (9999, 'M-9999', '戊')");
  // Once member 9999 exists, the remaining card moves.
  EXPECT_EQ(call("PsiMigrateMemberCards", Json::array()),
            Json({{"success", true}, {"message", "已迁移 1/1 张储值卡"}}));

  // Changes without a value answer an empty message.
  const std::int64_t level = exec("INSERT INTO vip_level (name) VALUES ('临时')");
  // Operations that answer no value succeed with an empty message.
  EXPECT_EQ(call("PsiVipLevelDelete", Json::array({level})), Json({{"success", true}, {"message", ""}}));
  EXPECT_EQ(call("PsiVipMemberSetStatus", Json::array({member, 0})), Json({{"success", true}, {"message", ""}}));
}

}  // namespace
}  // namespace orlu
