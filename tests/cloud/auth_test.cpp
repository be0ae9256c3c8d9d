/*
 * Exercises sign-in against the fixture's fake cloud service: registration, owner and member
 * login, session checks, logout, member listing and the current-user lookup. A successful login
 * stores a session record holding the token and the account or member data; AuthCurrentMember,
 * loadSessionMeta and loadSessionLocal read it back, and a refused session check or a logout
 * deletes it. Inputs are checked before any request, and each failure carries a kind:
 * invalid_input for refused inputs, remote for the service's refusals and network trouble, storage
 * when the record cannot be written.
 */
#include "cloud/auth.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "cloud/session.h"
#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

namespace fs = std::filesystem;
using testing::FakeReply;

class AuthTest : public testing::FakeCloudTest {};

// Each refused input gives its own message with kind invalid_input; a password of fewer than six
// characters, the empty one included, is refused.
TEST_F(AuthTest, RegistrationChecksItsInputsBeforeAnyRequest) {
  struct Case {
    const char *phone, *email, *password, *message;
  };
  const Case refused[] = {
      {"", "a@b.c", "123456", "手机号不能为空"},
      {"138", "", "123456", "邮箱不能为空"},
      {"138", "a@b.c", "12345", "密码长度不能少于6位"},
      {"138", "a@b.c", "", "密码长度不能少于6位"},
  };
  for (const auto& c : refused) {
    auto r = register_account(c.phone, c.email, c.password);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().kind, ErrorKind::invalid_input);
  }
  // No refused registration reached the service.
  EXPECT_TRUE(cloud_.received().empty());

  auto ok = register_account(" 138 ", "a@b.c", "123456");  // exactly 6 bytes; sent untrimmed
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(ok->message, "注册成功");
  EXPECT_FALSE(ok->token.empty());
  EXPECT_EQ(loadSessionLocal(), ok->token);
  ASSERT_TRUE(ok->user);
  EXPECT_EQ(ok->user->phone, " 138 ");
  // The body holds exactly phone, email and password as given; with no referral code that key is
  // absent, and no Authorization header goes with a registration.
  Json sent = cloud_.last("/api/auth/register")->json();
  EXPECT_EQ(sent, (Json{{"phone", " 138 "}, {"email", "a@b.c"}, {"password", "123456"}}));
  EXPECT_FALSE(sent.contains("referral_code"));
  EXPECT_FALSE(cloud_.last("/api/auth/register")->has_header("Authorization"));

  // Whoever registers is the account's owner, with every permission ("*") and data scope "all".
  MemberContext me = AuthCurrentMember();
  EXPECT_TRUE(me.logged_in);
  EXPECT_TRUE(me.is_owner);
  EXPECT_EQ(me.perms, std::vector<std::string>{"*"});
  EXPECT_EQ(me.data_scope, "all");
  EXPECT_EQ(me.account_id, ok->user->id);
  EXPECT_EQ(me.name, " 138 ");  // no nick name: the phone
}

// A referral code is sent under referral_code; a second registration the service refuses comes
// back with the service's own message and kind remote.
TEST_F(AuthTest, ARegistrationWithAReferralCodeSendsIt) {
  ASSERT_TRUE(register_account("138", "a@b.c", "123456", "INV-9").has_value());
  EXPECT_EQ(cloud_.last("/api/auth/register")->json()["referral_code"], "INV-9");
  auto again = register_account("138", "x@y.z", "123456", "");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message, "该手机号或邮箱已注册");
  EXPECT_EQ(again.error().kind, ErrorKind::remote);
}

TEST_F(AuthTest, OwnerLogin) {
  cloud_.add_account("13800000000", "shop@example.com", "secret1", "小店");
  // An empty account or password is refused before any request.
  EXPECT_EQ(owner_login("", "x").error().message, "账号和密码不能为空");
  EXPECT_EQ(owner_login("x", "").error().message, "账号和密码不能为空");
  auto wrong = owner_login("13800000000", "nope");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "账号或密码错误");
  // A refused login stores no token.
  EXPECT_EQ(loadSessionLocal(), "");

  // The account may be given as the email as well as the phone.
  auto r = owner_login("shop@example.com", "secret1");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "登录成功");
  ASSERT_TRUE(r->user);
  EXPECT_EQ(r->user->nick_name, "小店");
  EXPECT_FALSE(r->token.empty());
  EXPECT_EQ(loadSessionLocal(), r->token);
  EXPECT_TRUE(cloud_.token_valid(r->token));
  EXPECT_EQ(AuthCurrentMember().name, "小店");
}

TEST_F(AuthTest, MemberLoginStoresTheMemberAndAnOwnerLoginResetsIt) {
  // All three fields are required for a member login.
  EXPECT_EQ(member_login("", "u", "p").error().message, "企业账号、用户名和密码不能为空");
  EXPECT_EQ(member_login("a", "", "p").error().message, "企业账号、用户名和密码不能为空");
  EXPECT_EQ(member_login("a", "u", "").error().message, "企业账号、用户名和密码不能为空");

  auto account = cloud_.add_account("13900000000", "boss@example.com", "secret1", "老板");
  auto role = cloud_.add_role(account, "收银", {"pos.use", "sales.create"}, "self");
  auto member = cloud_.add_member(account, "cashier01", "pw1234", "", role);  // no nick name
  // The reply's user is the owning account, with the account's nick name and no email, while the
  // member's own data goes into the session record.
  auto r = member_login("13900000000", "cashier01", "pw1234");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_TRUE(r->user);
  EXPECT_EQ(r->user->id, account);
  EXPECT_EQ(r->user->nick_name, "老板");
  EXPECT_EQ(r->user->email, "");
  EXPECT_EQ(r->token, loadSessionLocal());

  savedSession s = loadSessionMeta();
  EXPECT_EQ(s.last_user_id, account);
  EXPECT_EQ(s.last_nick, "老板");
  EXPECT_EQ(s.member_id, member);
  EXPECT_EQ(s.member_name, "cashier01");
  // The member's name is shown, and the role's permissions and scope replace the owner's defaults.
  MemberContext me = AuthCurrentMember();
  EXPECT_TRUE(me.logged_in);
  EXPECT_EQ(me.name, "cashier01");
  EXPECT_FALSE(me.is_owner);
  EXPECT_EQ(me.perms, (std::vector<std::string>{"pos.use", "sales.create"}));
  EXPECT_EQ(me.data_scope, "self");

  // An owner login on the same machine clears the member fields and puts back the owner's
  // defaults.
  ASSERT_TRUE(owner_login("13900000000", "secret1").has_value());
  s = loadSessionMeta();
  EXPECT_EQ(s.member_id, 0);
  EXPECT_EQ(s.member_name, "");
  EXPECT_TRUE(s.is_owner);
  EXPECT_EQ(s.perms, std::vector<std::string>{"*"});
  EXPECT_EQ(s.data_scope, "all");
}

// With an empty data_scope from the service "all" is stored; the member's nick name is taken over
// its username, and an account with no nick name falls back to its phone for last_nick. The token
// comes from the reply's envelope.
TEST_F(AuthTest, AMemberLoginWithoutScopeStoresAll) {
  cloud_.script("/api/auth/member-login",
                FakeReply::ok({{"member", {{"id", 3}, {"username", "u1"}, {"nick_name", "小王"}, {"is_owner", false}}},
                               {"perms", {"stock.view"}},
                               {"data_scope", ""},
                               {"account", {{"id", 8}, {"phone", "137"}, {"nick_name", ""}}}},
                              "ok", "tok-m"));
  ASSERT_TRUE(member_login("137", "u1", "p").has_value());
  savedSession s = loadSessionMeta();
  EXPECT_EQ(s.data_scope, "all");
  EXPECT_EQ(s.member_name, "小王");
  EXPECT_EQ(s.last_nick, "137");
  EXPECT_EQ(s.token, "tok-m");
}

TEST_F(AuthTest, ALoginThatCannotBeStoredFails) {
  cloud_.add_account("13800000000", "", "secret1", "小店");
  // The login record's place is taken by a folder: the file cannot be written.
  fs::create_directories(sessionFilePath());
  // Writing the record fails, so the login as a whole fails with kind storage even though the
  // service accepted it.
  auto r = owner_login("13800000000", "secret1");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message.starts_with("登录状态保存失败: ")) << r.error().message;
  EXPECT_EQ(r.error().kind, ErrorKind::storage);
  // The folder goes so the next part starts with no record.
  fs::remove(sessionFilePath());

  // No per-user key can be made: the token is not written in clear either.
  testing::write_text(root() / "blocked");
  ::setenv("XDG_DATA_HOME", (root() / "blocked").c_str(), 1);
  // Both calls fail rather than keep the token, and no record appears.
  EXPECT_FALSE(owner_login("13800000000", "secret1").has_value());
  EXPECT_FALSE(register_account("137", "n@e.w", "123456").has_value());
  EXPECT_FALSE(fs::exists(sessionFilePath()));
  EXPECT_FALSE(AuthCurrentMember().logged_in);
}

// A JSON refusal's message passes through whatever the status; an HTML reply has no message to
// give and fails as remote with an empty one.
TEST_F(AuthTest, TheServicesRefusalsAndTransportFailures) {
  cloud_.script("/api/auth/login", FakeReply::refuse("账号已冻结", 500));
  EXPECT_EQ(owner_login("a", "b").error().message, "账号已冻结");
  cloud_.script("/api/auth/login", FakeReply::html());
  auto html = owner_login("a", "b");
  ASSERT_FALSE(html.has_value());
  EXPECT_EQ(html.error().message, "");
  EXPECT_EQ(html.error().kind, ErrorKind::remote);

  // With nothing listening, all three calls give the fixed network-failure message.
  testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
  for (const auto& r : {owner_login("a", "b"), register_account("a", "b", "123456"), member_login("a", "b", "c")}) {
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "网络连接失败，请检查网络");
    EXPECT_EQ(r.error().kind, ErrorKind::remote);
  }
}

TEST_F(AuthTest, SessionCheck) {
  // With no stored token the check fails locally and sends nothing.
  EXPECT_EQ(check_session().error().message, "未登录");
  EXPECT_TRUE(cloud_.received().empty());

  auto account = sign_in_owner("13800000000", "");
  auto ok = check_session();
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->message, "");
  EXPECT_EQ(ok->token, loadSessionLocal());
  ASSERT_TRUE(ok->user);
  EXPECT_EQ(ok->user->id, account);
  // The stored token is sent as the bearer of the lookup.
  EXPECT_EQ(cloud_.last("/api/auth/me")->bearer(), ok->token);

  {
    testing::ScopedCloudAddress offline("http://127.0.0.1:1");
    auto r = check_session();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "网络不可用，无法验证登录状态");
    EXPECT_EQ(r.error().kind, ErrorKind::remote);
    // A check that cannot reach the service keeps the session; only a refusal, below, signs out.
    EXPECT_TRUE(AuthCurrentMember().logged_in);
  }

  cloud_.revoke_tokens();
  auto refused = check_session();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "登录已过期，请重新登录");
  // A refusal deletes the record, and the signed-out context serializes to all-empty values.
  EXPECT_FALSE(fs::exists(sessionFilePath()));
  MemberContext me = AuthCurrentMember();
  EXPECT_FALSE(me.logged_in);
  Json j = me;
  EXPECT_EQ(j, (Json{{"logged_in", false},
                     {"account_id", 0},
                     {"member_id", 0},
                     {"name", ""},
                     {"is_owner", false},
                     {"perms", Json::array()},
                     {"data_scope", ""}}));
}

// The account fields follow the service's answer while the member's name and scope from the
// earlier login stay.
TEST_F(AuthTest, ASessionCheckRefreshesTheAccountAndKeepsTheMember) {
  sign_in_member({"sales.create"}, "self");
  cloud_.script("/api/auth/me", FakeReply::ok({{"id", 77}, {"phone", "139"}, {"nick_name", "新名字"}}));
  ASSERT_TRUE(check_session().has_value());
  savedSession s = loadSessionMeta();
  EXPECT_EQ(s.last_user_id, 77);
  EXPECT_EQ(s.last_nick, "新名字");
  EXPECT_EQ(s.member_name, "店员甲");
  EXPECT_EQ(s.data_scope, "self");
}

// A record holding only token and account fields is read as the owner's, with every permission but
// an empty data scope, unlike one written by a login.
TEST_F(AuthTest, ARecordWithoutMemberDataIsTheOwners) {
  testing::write_text(sessionFilePath(), R"({"token":"legacy","last_user_id":4,"last_nick":"老用户"})");
  MemberContext me = AuthCurrentMember();
  EXPECT_TRUE(me.logged_in);
  EXPECT_TRUE(me.is_owner);
  EXPECT_EQ(me.perms, std::vector<std::string>{"*"});
  EXPECT_EQ(me.account_id, 4);
  EXPECT_EQ(me.name, "老用户");
  EXPECT_EQ(me.data_scope, "");
}

TEST_F(AuthTest, Logout) {
  // With no record, logout sends nothing.
  logout();
  EXPECT_TRUE(cloud_.received().empty());
  // A record without a token (here a broken one) goes all the same.
  testing::write_text(sessionFilePath(), "not json");
  logout();
  EXPECT_FALSE(fs::exists(sessionFilePath()));
  EXPECT_TRUE(cloud_.received().empty());

  // With a token, logout sends it as the bearer with body null, then deletes the record; the fake
  // no longer accepts the token.
  sign_in_owner();
  std::string token = loadSessionLocal();
  logout();
  auto sent = cloud_.last("/api/auth/logout");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->bearer(), token);
  EXPECT_EQ(sent->body, "null");
  EXPECT_FALSE(fs::exists(sessionFilePath()));
  EXPECT_FALSE(cloud_.token_valid(token));

  // Offline, the record is deleted all the same.
  sign_in_owner("13700000000");
  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  logout();  // the outcome of the request does not matter
  EXPECT_FALSE(fs::exists(sessionFilePath()));
}

TEST_F(AuthTest, MembersOfTheAccount) {
  // Without a session the listing fails locally.
  auto none = list_account_members();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "未登录");

  auto account = sign_in_owner();
  cloud_.add_member(account, "a1", "p", "甲", 0);
  cloud_.add_member(account + 100, "other", "p", "乙", 0);
  // Only members of the signed-in account are listed.
  auto r = list_account_members();
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(*r);
  // The result nests an optional inside the Result: a failure is an error, a reply without data is
  // an empty optional.
  ASSERT_EQ((*r)->size(), 1u);
  EXPECT_EQ((**r)[0].username, "a1");

  cloud_.script("/api/auth/members", FakeReply::ok());
  auto without = list_account_members();
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(without->has_value());  // no data: no list

  cloud_.script("/api/auth/members", FakeReply::refuse("无权查看"));
  EXPECT_EQ(list_account_members().error().message, "无权查看");
}

// A successful lookup also updates the stored nick name.
TEST_F(AuthTest, TheCurrentUserLookup) {
  auto account = sign_in_owner("13800000000", "小店");
  std::string token = loadSessionLocal();
  cloud_.script("/api/auth/me", FakeReply::ok({{"id", account}, {"phone", "13800000000"}, {"nick_name", "改名了"}}));
  auto user = getCurrentUser(token);
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->id, account);
  EXPECT_EQ(loadSessionMeta().last_nick, "改名了");

  struct Case {
    const char* what;
    FakeReply reply;
    const char* message;
  };
  // A refusal passes the service's message through; data that is not an object with a numeric id,
  // or no data at all, fails with one parse message.
  const Case cases[] = {
      {"refused", FakeReply::refuse("token 无效", 401), "token 无效"},
      {"data not a user", FakeReply::ok(Json::array({1})), "用户信息解析失败"},
      {"id of the wrong type", FakeReply::ok({{"id", "7"}}), "用户信息解析失败"},
      {"no data", FakeReply::ok(), "用户信息解析失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cloud_.script("/api/auth/me", c.reply);
    auto r = getCurrentUser(token);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_EQ(loadSessionLocal(), token);  // a lookup never signs out

  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  // Unreachable, the lookup gives the fixed network-failure message.
  EXPECT_EQ(getCurrentUser(token).error().message, "网络连接失败，请检查网络");
}

}  // namespace
}  // namespace orlu::cloud
