// The bound membership operations: the open book taken through the
// membership migration, and the access rights of the signed-in member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "cloud/session.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

template <class Base>
using WithVipTable = testing::WithBindings<Base, register_vip_bindings>;

// Adds the list of operations to try to the fixture that has a book and a fake cloud service.
class VipBindings : public WithVipTable<testing::OrderCloudTest> {
 protected:
  // Every operation with arguments that succeed for a signed-out user.
  struct Call {
    // The operation's name as registered in the table.
    std::string name;
    Json args;
    std::string right;  // the right it needs, empty when open
  };
  // Builds the list fresh on each call, taking the next round number so that member names, card
  // numbers and new level names do not clash when a test runs the list more than once.
  std::vector<Call> calls() {
    // The id of the existing level "银卡", so that one save edits it and another creates a new
    // level.
    const std::int64_t level = scalar("SELECT id FROM vip_level WHERE name = '银卡'").as_int();
    const std::string round = std::to_string(++round_);
    const std::int64_t member = add_member("甲" + round);
    // PsiVipLevelDelete is given id 9999, which does not exist, and still counts as success when
    // the right is held.
    return {
        {"PsiVipPointRuleGet", Json::array(), ""},
        {"PsiVipPointRuleSave", Json::array({80, 30}), "vip.level.manage"},
        {"PsiVipLevelList", Json::array(), ""},
        {"PsiVipLevelSave", Json::array({{{"id", level}, {"name", "银卡"}, {"threshold", 900}, {"discount", 95}}}),
         "vip.level.manage"},
        {"PsiVipLevelSave", Json::array({{{"name", "新等级" + round}, {"threshold", 99000}, {"discount", 80}}}),
         "vip.level.manage"},
        {"PsiVipLevelDelete", Json::array({9999}), "vip.level.manage"},
        {"PsiVipMemberList", Json::array({"", -1, -1, ""}), ""},
        {"PsiVipFind", Json::array({"甲" + round}), ""},
        {"PsiVipMemberGet", Json::array({member}), ""},
        {"PsiVipMemberSave", Json::array({{{"name", "新会员"}, {"source", "pos"}}}), ""},
        {"PsiVipMemberSave", Json::array({{{"id", member}, {"name", "甲改"}}}), "vip.edit"},
        {"PsiVipMemberSetStatus", Json::array({member, 0}), "vip.edit"},
        {"PsiVipMemberRebindCard", Json::array({member, "C-" + round}), "vip.edit"},
        {"PsiVipMemberExportCSV", Json::array(), "vip.edit"},
        {"PsiVipMemberImportCSV", Json::array({"姓名\n导入" + round}), "vip.edit"},
        {"PsiMigrateMemberCards", Json::array(), "vip.edit"},
    };
  }
  // Counts calls to calls(); the first round uses 1.
  int round_ = 0;
};

// A member holding only "vip.view" may run the open operations, and every guarded one answers a
// refusal naming its right.
TEST_F(VipBindings, RightsOfASignedInMember) {
  sign_in_member({"vip.view"}, "all");
  for (const auto& c : calls()) {
    Json r = call(c.name, c.args);
    if (c.right.empty()) {
      EXPECT_EQ(r["success"], true) << c.name << ": " << r.dump();
    } else {
      EXPECT_EQ(r, Json({{"success", false}, {"message", "没有操作权限: " + c.right}})) << c.name;
    }
  }
  // The queries then show that no guarded change got through: nothing renamed, disabled or given a
  // card, nothing imported, no level added and no setting saved.
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member WHERE name = '甲改' OR status = 0 OR card_no <> ''"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_member WHERE source = 'import'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_level"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_setting"), 0);
}

// The whole list is run three times: as a member with both rights, signed out, and as the owner;
// each round needs new names from calls().
TEST_F(VipBindings, HoldersOfTheRightsAndSignedOutUsersMayDoEverything) {
  sign_in_member({"vip.edit", "vip.level.manage"}, "all");
  for (const auto& c : calls()) EXPECT_EQ(call(c.name, c.args)["success"], true) << c.name;
  // The rule saved with 80 is read back as points_per_yuan.
  EXPECT_EQ(call("PsiVipPointRuleGet", Json::array())["data"]["points_per_yuan"], 80);
  // Clearing the local session signs the user out, so the checks for rights are skipped.
  cloud::clearSessionLocal();
  for (const auto& c : calls()) EXPECT_EQ(call(c.name, c.args)["success"], true) << c.name;
  sign_in_owner();
  for (const auto& c : calls()) EXPECT_EQ(call(c.name, c.args)["success"], true) << c.name;
}

// The wallet's movements with the arguments of a member paired with the service.
std::vector<std::pair<std::string, Json>> wallet_movements(std::int64_t member) {
  // The order here matches the answers expected in HoldersOfTheEditRightMoveTheWallet.
  return {
      {"PsiVipRecharge", Json::array({member, 10, 0, "cash", ""})},
      {"PsiVipDeduct", Json::array({member, 1, ""})},
      {"PsiVipAdjust", Json::array({member, 10, 1, ""})},
      {"PsiVipReversal", Json::array({member, "balance", 1})},
  };
}

// Each wallet movement is refused before any request leaves, so the fake service has seen only the
// login; the summary and the till's payment stay open to a viewer.
TEST_F(VipBindings, WalletMovementsNeedTheEditRightAndTheTillsCallsStayOpen) {
  sign_in_member({"vip.view"}, "all");
  const std::int64_t member = add_member("甲");
  // Maps the local member to cloud id 501 so the movements and the summary have a cloud member to
  // reach.
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 501, ?)", {member});
  for (const auto& [name, args] : wallet_movements(member)) {
    EXPECT_EQ(call(name, args), Json({{"success", false}, {"message", "没有操作权限: vip.edit"}})) << name;
  }
  EXPECT_EQ(cloud_.received().size(), 1u) << "only the login";
  EXPECT_EQ(call("PsiVipSummary", Json::array({member}))["data"]["online"], true);
  // Order 99999 does not exist, so the payment gets past the check for rights and stops at the
  // order lookup.
  EXPECT_EQ(call("PsiVipPosPay", Json::array({member, 99999, 10, 0, 10}))["message"], "订单不存在");
}

TEST_F(VipBindings, HoldersOfTheEditRightMoveTheWallet) {
  sign_in_member({"vip.edit"}, "all");
  const std::int64_t member = add_member("甲");
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 501, ?)", {member});
  const std::vector<std::string> answers = {"充值成功", "扣款成功", "调整成功", "红冲成功"};
  auto movements = wallet_movements(member);
  for (std::size_t i = 0; i < movements.size(); ++i) {
    EXPECT_EQ(call(movements[i].first, movements[i].second)["message"], answers[i]) << movements[i].first;
  }
}

// A fixture with a configuration folder but no book, as the first assertion checks.
class VipBindingsWithoutBook : public WithVipTable<testing::ConfigFolderTest> {};

TEST_F(VipBindingsWithoutBook, EveryOperationNeedsAnOpenBook) {
  ASSERT_FALSE(books::psiGetDB());
  // Every operation of the table, with arguments that do not matter because each must stop at the
  // missing book.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"PsiVipPointRuleGet", Json::array()},
      {"PsiVipPointRuleSave", Json::array({80, 30})},
      {"PsiVipLevelList", Json::array()},
      {"PsiVipLevelSave", Json::array({{{"name", ""}, {"discount", 0}}})},
      {"PsiVipLevelDelete", Json::array({1})},
      {"PsiVipMemberList", Json::array({"", -1, -1, ""})},
      {"PsiVipFind", Json::array({""})},
      {"PsiVipMemberGet", Json::array({1})},
      {"PsiVipMemberSave", Json::array({{{"name", ""}}})},
      {"PsiVipMemberSetStatus", Json::array({1, 5})},
      {"PsiVipMemberRebindCard", Json::array({1, ""})},
      {"PsiVipSummary", Json::array({1})},
      {"PsiVipRecharge", Json::array({1, 10, 0, "cash", ""})},
      {"PsiVipDeduct", Json::array({1, 10, ""})},
      {"PsiVipAdjust", Json::array({1, 10, 1, ""})},
      {"PsiVipReversal", Json::array({1, "balance", 1})},
      {"PsiVipPosPay", Json::array({1, 1, 10, 0, 10})},
      {"PsiVipMemberExportCSV", Json::array()},
      {"PsiVipMemberImportCSV", Json::array({"姓名\n甲"})},
      {"PsiMigrateMemberCards", Json::array()},
  };
  for (const auto& [name, args] : calls) {
    EXPECT_EQ(call(name, args), Json({{"success", false}, {"message", "未打开账套，请先选择账套"}})) << name;
  }
  // The point rule is checked before the book is asked for.
  EXPECT_EQ(call("PsiVipPointRuleSave", Json::array({0, 30}))["message"], "抵现比例必须大于 0");
}

}  // namespace
}  // namespace orlu
