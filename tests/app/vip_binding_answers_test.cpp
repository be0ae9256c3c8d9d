// The bound membership operations answer with the messages the interface
// shows, made at the table from the operations' outcomes.
#include <gtest/gtest.h>

#include <string>

#include "app/bindings.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

class VipBindingAnswers : public testing::WithBindings<testing::OrderCloudTest, register_vip_bindings> {};

TEST_F(VipBindingAnswers, MessagesComeFromTheOutcome) {
  const std::int64_t member = add_member("甲");
  const std::int64_t order = exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO-1', '2026-01-01')");
  struct Case {
    const char* name;
    Json args;
    Json answer;
  };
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
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.name, c.args), c.answer) << c.name << " " << c.args;
  }
}

}  // namespace
}  // namespace orlu
