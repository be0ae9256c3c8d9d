// The cloud operations as the interface calls them.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/cloud_fixture.h"

namespace orlu {
namespace {

// Runs each operation through table_ against the fake cloud of FakeCloudTest, whose replies the
// tests script by address and whose received requests they read back.
class BindCloudTest : public testing::FakeCloudTest {
 protected:
  void SetUp() override {
    FakeCloudTest::SetUp();
    app_.register_bindings(table_);
  }
  // Fails the test on a call that does not succeed, but returns its value either way; args
  // defaults to no arguments.
  Json call(const std::string& name, Json args = Json::array()) {
    CallOutcome out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

// Only checks that each of the 21 names is registered; none of them is called here.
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
  // Empty account and password are refused, the answer holding just success and message.
  EXPECT_EQ(call("AuthLogin", {"", ""}), (Json{{"success", false}, {"message", "账号和密码不能为空"}}));
  cloud_.add_account("13800000000", "", "secret1", "小店");
  Json login = call("AuthLogin", {"13800000000", "secret1"});
  EXPECT_EQ(login["success"], true);
  EXPECT_EQ(login["user"]["nick_name"], "小店");
  // Only the token's type is checked, not its value.
  EXPECT_TRUE(login["token"].is_string());

  Json me = call("AuthCurrentMember");
  EXPECT_EQ(me["logged_in"], true);
  // The account's owner is answered with the single permission "*".
  EXPECT_EQ(me["perms"], Json::array({"*"}));

  // The codes argument is null, yet the request still carries perms as an empty list.
  Json role = call("PsiRoleCreate", {"店员", nullptr, "self"});  // no codes: an empty list is sent
  EXPECT_EQ(role, (Json{{"success", true}, {"message", "角色已创建"}}));
  // last gives the most recent request to an address, its body read as JSON.
  EXPECT_EQ(cloud_.last("/api/role")->json()["perms"], Json::array());

  // Five arguments, none a password: the body sent for member 9 has no password key, and the fake
  // cloud answers that the member does not exist.
  Json update = call("PsiMemberUpdate", {9, "甲", "137", 2, 1});  // no password given
  EXPECT_EQ(update["message"], "成员不存在");
  EXPECT_FALSE(cloud_.last("/api/member/9")->json().contains("password"));

  // Logout answers only success and message.
  Json logout = call("AuthLogout");
  EXPECT_EQ(logout, (Json{{"success", true}, {"message", "已退出登录"}}));
  // After logout the dashboard address is refused until someone signs in again.
  EXPECT_EQ(call("PsiGetCloudDashboardURL"), (Json{{"success", false}, {"message", "请先登录账号"}}));
}

// Each answer as the transport writes it, key by key in order, for the
// service's replies one after another (a login stays for the cases after it).
TEST_F(BindCloudTest, EachAnswerIsWrittenKeyByKey) {
  using testing::FakeReply;
  // The owner as the service sends it; owner_text is how it is answered, with email, avatar_url
  // and created_at filled in as empty strings and the keys in a fixed order.
  const Json owner = {{"id", 7}, {"phone", "138"}, {"nick_name", "小店"}};
  const std::string owner_text =
      R"({"id":7,"phone":"138","email":"","nick_name":"小店","avatar_url":"","created_at":""})";
  // A member sign-in reply: the answered user is built from its account (id 8, phone 137), not
  // from its member, and the token comes from the reply.
  const Json member_login = {{"member", {{"id", 3}, {"username", "u1"}, {"nick_name", ""}, {"is_owner", false}}},
                             {"perms", {"stock.view"}},
                             {"data_scope", ""},
                             {"account", {{"id", 8}, {"phone", "137"}, {"nick_name", ""}}}};
  // An empty path scripts no reply; text is the exact answer expected.
  struct Case {
    const char* name;
    Json args;
    std::string path;  // the address whose reply is scripted; empty: none
    FakeReply reply;
    std::string text;
  };
  // The cases run in order and share the sign-in: the tok-1 AuthLogin leaves a session for the
  // cases after it until the 401 signs out. A reply without a message, or an HTML body, answers an
  // empty message; a missing user or empty token is left out; null list data gives null, object
  // data gives []; list entries get every key with defaults, so role_id "x" becomes 0 and perms
  // "oops" becomes []; writes pass only the service's message.
  const Case cases[] = {
      // Nobody signed in.
      {"AuthCheckSession", Json::array(), "", {}, R"({"success":false,"message":"未登录"})"},
      {"AuthListMembers", Json::array(), "", {}, R"({"success":false,"message":"未登录","members":null})"},
      {"PsiMemberList", Json::array(), "", {}, R"({"success":false,"message":"未登录","members":null})"},
      {"PsiRoleList", Json::array(), "", {}, R"({"success":false,"message":"未登录","roles":null})"},
      {"PsiPermCodes", Json::array(), "", {}, R"({"success":false,"message":"未登录","codes":null})"},
      {"PsiMemberDelete", {1}, "", {}, R"({"success":false,"message":"未登录"})"},
      {"PsiRoleCreate", {"r", nullptr, "all"}, "", {}, R"({"success":false,"message":"未登录"})"},
      {"AuthLogout", Json::array(), "", {}, R"({"success":true,"message":"已退出登录"})"},
      // Sign-ins refused here and by the service.
      {"AuthRegister", {"", "a@b.c", "123456"}, "", {}, R"({"success":false,"message":"手机号不能为空"})"},
      {"AuthMemberLogin", {"a", "", "p"}, "", {}, R"({"success":false,"message":"企业账号、用户名和密码不能为空"})"},
      {"AuthLogin",
       {"a", "b"},
       "/api/auth/login",
       FakeReply::refuse("账号已冻结", 500),
       R"({"success":false,"message":"账号已冻结"})"},
      {"AuthLogin", {"a", "b"}, "/api/auth/login", FakeReply::html(), R"({"success":false,"message":""})"},
      // Accepted sign-ins: the service's message, `user` left out without data, `token` when empty.
      {"AuthRegisterWithReferral",
       {"138", "a@b.c", "123456", "INV"},
       "/api/auth/register",
       FakeReply::ok(nullptr, "注册成功", "tok-r"),
       R"({"success":true,"message":"注册成功","token":"tok-r"})"},
      {"AuthLogin",
       {"a", "b"},
       "/api/auth/login",
       FakeReply::ok(owner, "登录成功", ""),
       R"({"success":true,"message":"登录成功","user":)" + owner_text + "}"},
      {"AuthMemberLogin",
       {"137", "u1", "p"},
       "/api/auth/member-login",
       FakeReply::ok(member_login, "ok", "tok-m"),
       R"({"success":true,"message":"ok","user":{"id":8,"phone":"137","email":"","nick_name":"","avatar_url":"","created_at":""},"token":"tok-m"})"},
      {"AuthLogin",
       {"a", "b"},
       "/api/auth/login",
       FakeReply::ok(owner, "登录成功", "tok-1"),
       R"({"success":true,"message":"登录成功","user":)" + owner_text + R"(,"token":"tok-1"})"},
      // Signed in as tok-1.
      {"AuthCheckSession", Json::array(), "/api/auth/me", FakeReply::ok(),
       R"({"success":true,"message":"已登录","token":"tok-1"})"},
      {"AuthCheckSession", Json::array(), "/api/auth/me", FakeReply::ok(owner, "ignored"),
       R"({"success":true,"message":"已登录","user":)" + owner_text + R"(,"token":"tok-1"})"},
      {"AuthListMembers", Json::array(), "/api/auth/members", FakeReply::ok(),
       R"({"success":true,"message":"","members":null})"},
      {"AuthListMembers", Json::array(), "/api/auth/members", FakeReply::ok({{"x", 1}}, "有"),
       R"({"success":true,"message":"","members":[]})"},
      {"AuthListMembers", Json::array(), "/api/auth/members",
       FakeReply::ok(Json::array({{{"id", 1}, {"username", "a"}}})),
       R"({"success":true,"message":"","members":[{"id":1,"username":"a","nick_name":"","is_owner":false}]})"},
      {"AuthListMembers", Json::array(), "/api/auth/members", FakeReply::refuse("无权查看"),
       R"({"success":false,"message":"无权查看","members":null})"},
      {"PsiMemberList", Json::array(), "/api/member", FakeReply::ok(),
       R"({"success":true,"message":"","members":null})"},
      {"PsiMemberList", Json::array(), "/api/member", FakeReply::ok(Json::array({{{"id", 2}, {"role_id", "x"}}})),
       R"({"success":true,"message":"","members":[{"id":2,"username":"","nick_name":"","phone":"","role_id":0,"role_name":"","is_owner":false,"status":0,"last_login":""}]})"},
      {"PsiMemberList", Json::array(), "/api/member", FakeReply::refuse("没有权限", 403),
       R"({"success":false,"message":"没有权限","members":null})"},
      {"PsiRoleList", Json::array(), "/api/role", FakeReply::ok(Json::array({{{"id", 1}, {"perms", "oops"}}})),
       R"({"success":true,"message":"","roles":[{"id":1,"account_id":0,"name":"","perms":[],"data_scope":"","built_in":false}]})"},
      {"PsiPermCodes", Json::array(), "/api/role/perms", FakeReply::ok({"a", "b"}),
       R"({"success":true,"message":"","codes":["a","b"]})"},
      {"PsiPermCodes", Json::array(), "/api/role/perms", FakeReply::ok(),
       R"({"success":true,"message":"","codes":null})"},
      // The writes: the service's message, its data never passed on.
      {"PsiMemberCreate",
       {"u", "p", "n", "1", 2},
       "/api/member",
       FakeReply::ok({{"id", 3}}, "成员已创建"),
       R"({"success":true,"message":"成员已创建"})"},
      {"PsiMemberUpdate",
       {3, "n", "1", 2, 1, ""},
       "/api/member/3",
       FakeReply::ok(),
       R"({"success":true,"message":""})"},
      {"PsiRoleUpdate",
       {4, "r", {"a"}, "self"},
       "/api/role/4",
       FakeReply::refuse("角色不存在"),
       R"({"success":false,"message":"角色不存在"})"},
      {"PsiRoleDelete", {4}, "/api/role/4", FakeReply::json({{"success", false}}), R"({"success":false,"message":""})"},
      {"PsiRoleDelete", {4}, "/api/role/4", FakeReply::html(), R"({"success":false,"message":""})"},
      // A typed value's envelope: `data` left out when the service gives none.
      {"PsiGetReferralInfo", Json::array(), "/api/referral/code", FakeReply::ok(nullptr, "有"),
       R"({"success":true,"message":""})"},
      {"PsiGetReferralInfo", Json::array(), "/api/referral/code", FakeReply::ok({{"code", "A"}}),
       R"({"success":true,"message":"","data":{"code":"A"}})"},
      {"PsiGetReferralInfo", Json::array(), "/api/referral/code", FakeReply::refuse("活动已结束"),
       R"({"success":false,"message":"活动已结束"})"},
      // The service refuses the token: signed out.
      {"AuthCheckSession", Json::array(), "/api/auth/me", FakeReply::refuse("登录已过期", 401),
       R"({"success":false,"message":"登录已过期"})"},
      {"AuthCheckSession", Json::array(), "", {}, R"({"success":false,"message":"未登录"})"},
  };
  // Scripts are cleared before each case so a reply meant for one case never answers a later one.
  for (const auto& c : cases) {
    cloud_.clear_scripts();
    if (!c.path.empty()) cloud_.script(c.path, c.reply);
    // The comparison is on text, so key order and whether a list is null or empty both count.
    CallOutcome out = table_.call_text(c.name, c.args);
    // ASSERT stops the loop at the first call that fails outright, since later cases rely on the
    // sign-in left by earlier ones.
    ASSERT_TRUE(out.ok) << c.name << ": " << out.error;
    EXPECT_EQ(out.text, c.text) << c.name << " " << c.args.dump();
  }
  // For the rest of the test the service address is a loopback port where nothing is expected to
  // listen, so each request fails at the transport.
  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  const std::pair<const char*, Json> offline_calls[] = {
      {"AuthLogin", {"a", "b"}}, {"AuthRegister", {"a", "b", "123456"}}, {"AuthMemberLogin", {"a", "b", "c"}}};
  // Each of the three sign-ins answers the same network-failure message.
  for (const auto& [name, args] : offline_calls) {
    EXPECT_EQ(table_.call_text(name, args).text, R"({"success":false,"message":"网络连接失败，请检查网络"})") << name;
  }
}

}  // namespace
}  // namespace orlu
