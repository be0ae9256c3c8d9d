// The cloud operations as the interface calls them.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/cloud_fixture.h"

namespace orlu {
namespace {

class BindCloudTest : public testing::FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    app_.register_bindings(table_);
  }
  Json call(const std::string& name, Json args = Json::array()) {
    CallOutcome out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(BindCloudTest, EveryOperationIsBound) {
  for (const char* name : {"AuthRegister",
                           "AuthRegisterWithReferral",
                           "AuthLogin",
                           "AuthMemberLogin",
                           "AuthListMembers",
                           "AuthCurrentMember",
                           "AuthCheckSession",
                           "AuthLogout",
                           "PsiMemberList",
                           "PsiMemberCreate",
                           "PsiMemberUpdate",
                           "PsiMemberDelete",
                           "PsiRoleList",
                           "PsiPermCodes",
                           "PsiRoleCreate",
                           "PsiRoleUpdate",
                           "PsiRoleDelete",
                           "PsiCheckUpdate",
                           "PsiListBanners",
                           "PsiGetReferralInfo",
                           "PsiGetCloudDashboardURL"}) {
    EXPECT_TRUE(table_.contains(name)) << name;
  }
}

TEST_F(BindCloudTest, AnswersAsTheInterfaceReadsThem) {
  EXPECT_EQ(call("AuthLogin", {"", ""}), (Json{{"success", false}, {"message", "账号和密码不能为空"}}));
  cloud_.add_account("13800000000", "", "secret1", "小店");
  Json login = call("AuthLogin", {"13800000000", "secret1"});
  EXPECT_EQ(login["success"], true);
  EXPECT_EQ(login["user"]["nick_name"], "小店");
  EXPECT_TRUE(login["token"].is_string());

  Json me = call("AuthCurrentMember");
  EXPECT_EQ(me["logged_in"], true);
  EXPECT_EQ(me["perms"], Json::array({"*"}));

  Json role = call("PsiRoleCreate", {"店员", nullptr, "self"});  // no codes: an empty list is sent
  EXPECT_EQ(role, (Json{{"success", true}, {"message", "角色已创建"}}));
  EXPECT_EQ(cloud_.last("/api/role")->json()["perms"], Json::array());

  Json update = call("PsiMemberUpdate", {9, "甲", "137", 2, 1});  // no password given
  EXPECT_EQ(update["message"], "成员不存在");
  EXPECT_FALSE(cloud_.last("/api/member/9")->json().contains("password"));

  Json logout = call("AuthLogout");
  EXPECT_EQ(logout, (Json{{"success", true}, {"message", "已退出登录"}}));
  EXPECT_EQ(call("PsiGetCloudDashboardURL"), (Json{{"success", false}, {"message", "请先登录账号"}}));
}

}  // namespace
}  // namespace orlu
