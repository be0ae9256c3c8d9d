#include "cloud/auth.h"

#include "cloud/cloud_client.h"
#include "cloud/session.h"
#include "cloud/signed_in.h"

namespace orlu::cloud {

namespace {

// A login the service accepted but that cannot be kept is no login.
constexpr std::string_view kStoreFailed = "登录状态保存失败: ";

struct MemberLoginData {
  MemberBrief member;
  std::vector<std::string> perms;
  std::string data_scope;
  AuthUser account;
};
ORLU_CLOUD_FIELDS(MemberLoginData, member, perms, data_scope, account)

std::optional<AuthUser> user_of(const apiResp& resp) {
  if (resp.data.is_null()) return std::nullopt;
  return read_lenient<AuthUser>(resp.data);
}

// Signs the account in as owner from an accepted registration or login.
AuthResult sign_in_owner(const apiResp& resp) {
  std::optional<AuthUser> user = user_of(resp);
  AuthUser account = user.value_or(AuthUser{});
  auto stored = update_session([&](savedSession& s) {
    apply_full(s, resp.token, &account);
    apply_owner(s);
  });
  if (!stored) return AuthResult::failure(std::string(kStoreFailed) + stored.error().message);
  return {true, resp.message, user, resp.token};
}

}  // namespace

void to_json(Json& j, const AuthResult& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (r.user) j["user"] = *r.user;
  if (!r.token.empty()) j["token"] = r.token;
}

AuthResult AuthRegister(const std::string& phone, const std::string& email, const std::string& password) {
  return AuthRegisterWithReferral(phone, email, password, "");
}

AuthResult AuthRegisterWithReferral(const std::string& phone, const std::string& email, const std::string& password,
                                    const std::string& referral_code) {
  if (phone.empty()) return AuthResult::failure("手机号不能为空");
  if (email.empty()) return AuthResult::failure("邮箱不能为空");
  if (password.size() < 6) return AuthResult::failure("密码长度不能少于6位");
  Json body = {{"phone", phone}, {"email", email}, {"password", password}};
  if (!referral_code.empty()) body["referral_code"] = referral_code;
  auto resp = authPost(cloud_url("/api/auth/register"), body, "");
  if (!resp) return AuthResult::failure(resp.error().message);
  if (!resp->success) return AuthResult::failure(resp->message);
  return sign_in_owner(*resp);
}

AuthResult AuthLogin(const std::string& account, const std::string& password) {
  if (account.empty() || password.empty()) return AuthResult::failure("账号和密码不能为空");
  auto resp = authPost(cloud_url("/api/auth/login"), {{"account", account}, {"password", password}}, "");
  if (!resp) return AuthResult::failure(resp.error().message);
  if (!resp->success) return AuthResult::failure(resp->message);
  return sign_in_owner(*resp);
}

AuthResult AuthMemberLogin(const std::string& owner_account, const std::string& username, const std::string& password) {
  if (owner_account.empty() || username.empty() || password.empty()) {
    return AuthResult::failure("企业账号、用户名和密码不能为空");
  }
  Json body = {{"account", owner_account}, {"username", username}, {"password", password}};
  auto resp = authPost(cloud_url("/api/auth/member-login"), body, "");
  if (!resp) return AuthResult::failure(resp.error().message);
  if (!resp->success) return AuthResult::failure(resp->message);
  auto data = read_lenient<MemberLoginData>(resp->data);
  AuthUser account{data.account.id, data.account.phone, "", data.account.nick_name, "", ""};
  std::string name = data.member.nick_name.empty() ? data.member.username : data.member.nick_name;
  auto stored = update_session([&](savedSession& s) {
    apply_full(s, resp->token, &account);
    apply_member(s, data.member.id, name, data.member.is_owner, data.perms, data.data_scope);
  });
  if (!stored) return AuthResult::failure(std::string(kStoreFailed) + stored.error().message);
  return {true, resp->message, account, resp->token};
}

ListMembersResult AuthListMembers() {
  auto data = signed_in_get_data("/api/auth/members");
  if (!data) return {false, data.error().message, std::nullopt};
  ListMembersResult out{true, "", std::nullopt};
  (void)read_value(*data, out.members);
  return out;
}

MemberContext AuthCurrentMember() {
  savedSession s = loadSessionMeta();
  MemberContext c;
  if (s.token.empty()) return c;
  c.logged_in = true;
  c.account_id = s.last_user_id;
  c.member_id = s.member_id;
  c.name = !s.member_name.empty() ? s.member_name : s.last_nick;
  c.is_owner = s.is_owner;
  c.perms = s.perms;
  c.data_scope = s.data_scope;
  if (s.is_legacy_owner()) {
    c.is_owner = true;
    c.perms = {"*"};
  }
  return c;
}

AuthResult AuthCheckSession() {
  std::string token = loadSessionLocal();
  if (token.empty()) return AuthResult::failure("未登录");
  auto resp = authGet(cloud_url("/api/auth/me"), token);
  // Offline: the user stays signed in.
  if (!resp) return AuthResult::failure("网络不可用，无法验证登录状态");
  if (!resp->success) {
    clear_session_if_token(token);
    return AuthResult::failure(resp->message);
  }
  std::optional<AuthUser> user = user_of(*resp);
  (void)update_session_if_token(token, [&](savedSession& s) { apply_full(s, token, user ? &*user : nullptr); });
  return {true, "已登录", user, token};
}

AuthResult AuthLogout() {
  std::string token = loadSessionLocal();
  if (token.empty()) {
    clearSessionLocal();
  } else {
    (void)authPost(cloud_url("/api/auth/logout"), nullptr, token);
    // A login made while the request was under way stays.
    clear_session_if_token(token);
  }
  return {true, "已退出登录", std::nullopt, {}};
}

Result<AuthUser> getCurrentUser(const std::string& token) {
  auto resp = authGet(cloud_url("/api/auth/me"), token);
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return fail(resp->message);
  auto user = read_strict<AuthUser>(resp->data);
  if (!user) return fail("用户信息解析失败");
  (void)update_session_if_token(token, [&](savedSession& s) { apply_full(s, token, &*user); });
  return *user;
}

}  // namespace orlu::cloud
