/*
 * Carries out the cloud account operations and keeps the login record in step with them. Each
 * sign-in checks its inputs, posts to the service and uses refusal to turn a failed request or a
 * refused reply into an error. It then writes the token and account into the saved session through
 * update_session, and a failure to write that record turns the whole sign-in into a storage error.
 * check_session and getCurrentUser refresh the record only through update_session_if_token, and
 * check_session and logout clear it only through clear_session_if_token, so a newer login stored
 * meanwhile is kept. AuthCurrentMember reads the record without any request.
 */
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
  // A null data field gives none rather than an empty account; any other value is read with
  // read_lenient.
  if (resp.data.is_null()) return std::nullopt;
  return read_lenient<AuthUser>(resp.data);
}

// A login the service accepted but that the record cannot keep.
Error store_failed(const Error& cause) {
  // Prefixes the cause's message, keeps its detail and sets the kind to storage.
  return Error{std::string(kStoreFailed) + cause.message, cause.detail, false, ErrorKind::storage};
}

// The sent request's failure or the service's refusal; nothing when it accepted.
std::optional<Error> refusal(const Result<apiResp>& resp) {
  if (!resp) return resp.error();
  if (!resp->success) return Error{resp->message, {}, false, ErrorKind::remote};
  return std::nullopt;
}

// Signs the account in as owner from an accepted registration or login.
Result<CloudSignIn> sign_in_owner(const apiResp& resp) {
  std::optional<AuthUser> user = user_of(resp);
  // With no account in the reply, an empty AuthUser is stored, while the answer still reports
  // none.
  AuthUser account = user.value_or(AuthUser{});
  auto stored = update_session([&](savedSession& s) {
    apply_full(s, resp.token, &account);
    apply_owner(s);
  });
  if (!stored) return std::unexpected(store_failed(stored.error()));
  return CloudSignIn{resp.message, user, resp.token};
}

}  // namespace

Result<CloudSignIn> register_account(const std::string& phone, const std::string& email, const std::string& password,
                                     const std::string& referral_code) {
  if (phone.empty()) return fail(ErrorKind::invalid_input, "手机号不能为空");
  if (email.empty()) return fail(ErrorKind::invalid_input, "邮箱不能为空");
  // size() counts bytes, so two Chinese characters (six bytes of UTF-8) pass this check.
  if (password.size() < 6) return fail(ErrorKind::invalid_input, "密码长度不能少于6位");
  Json body = {{"phone", phone}, {"email", email}, {"password", password}};
  if (!referral_code.empty()) body["referral_code"] = referral_code;
  auto resp = authPost(cloud_url("/api/auth/register"), body, "");
  if (auto refused = refusal(resp)) return std::unexpected(std::move(*refused));
  return sign_in_owner(*resp);
}

Result<CloudSignIn> owner_login(const std::string& account, const std::string& password) {
  if (account.empty() || password.empty()) return fail(ErrorKind::invalid_input, "账号和密码不能为空");
  auto resp = authPost(cloud_url("/api/auth/login"), {{"account", account}, {"password", password}}, "");
  if (auto refused = refusal(resp)) return std::unexpected(std::move(*refused));
  return sign_in_owner(*resp);
}

Result<CloudSignIn> member_login(const std::string& owner_account, const std::string& username,
                                 const std::string& password) {
  if (owner_account.empty() || username.empty() || password.empty()) {
    return fail(ErrorKind::invalid_input, "企业账号、用户名和密码不能为空");
  }
  Json body = {{"account", owner_account}, {"username", username}, {"password", password}};
  auto resp = authPost(cloud_url("/api/auth/member-login"), body, "");
  if (auto refused = refusal(resp)) return std::unexpected(std::move(*refused));
  auto data = read_lenient<MemberLoginData>(resp->data);
  // Only the account's id, phone and nick name are kept; email, avatar and created_at stay empty.
  AuthUser account{data.account.id, data.account.phone, "", data.account.nick_name, "", ""};
  // A member without a nick name is named by its username.
  std::string name = data.member.nick_name.empty() ? data.member.username : data.member.nick_name;
  auto stored = update_session([&](savedSession& s) {
    apply_full(s, resp->token, &account);
    apply_member(s, data.member.id, name, data.member.is_owner, data.perms, data.data_scope);
  });
  if (!stored) return std::unexpected(store_failed(stored.error()));
  return CloudSignIn{resp->message, account, resp->token};
}

Result<std::optional<std::vector<MemberBrief>>> list_account_members() {
  auto data = signed_in_get_data("/api/auth/members");
  if (!data) return std::unexpected(data.error());
  std::optional<std::vector<MemberBrief>> members;
  (void)read_value(*data, members);
  return members;
}

MemberContext AuthCurrentMember() {
  savedSession s = loadSessionMeta();
  MemberContext c;
  // Without a token the context keeps its defaults, with logged_in false.
  if (s.token.empty()) return c;
  c.logged_in = true;
  c.account_id = s.last_user_id;
  c.member_id = s.member_id;
  c.name = !s.member_name.empty() ? s.member_name : s.last_nick;
  c.is_owner = s.is_owner;
  c.perms = s.perms;
  c.data_scope = s.data_scope;
  // A record that is_legacy_owner accepts is treated as the owner with the permission list {"*"},
  // whatever it stored.
  if (s.is_legacy_owner()) {
    c.is_owner = true;
    c.perms = {"*"};
  }
  return c;
}

Result<CloudSignIn> check_session() {
  std::string token = loadSessionLocal();
  // Nothing is sent without a token.
  if (token.empty()) return fail("未登录");
  auto resp = authGet(cloud_url("/api/auth/me"), token);
  // Offline: the user stays signed in.
  if (!resp) return fail(ErrorKind::remote, "网络不可用，无法验证登录状态");
  if (!resp->success) {
    // Removes the record only while it still holds this token, so a login made meanwhile survives
    // the refusal.
    clear_session_if_token(token);
    return fail(ErrorKind::remote, resp->message);
  }
  std::optional<AuthUser> user = user_of(*resp);
  (void)update_session_if_token(token, [&](savedSession& s) { apply_full(s, token, user ? &*user : nullptr); });
  return CloudSignIn{"", user, token};
}

void logout() {
  std::string token = loadSessionLocal();
  // Both a failed request and the service's answer are ignored; the local record is cleared either
  // way.
  if (!token.empty()) (void)authPost(cloud_url("/api/auth/logout"), nullptr, token);
  // A login made meanwhile (here or in another process) stays.
  clear_session_if_token(token);
}

Result<AuthUser> getCurrentUser(const std::string& token) {
  auto resp = authGet(cloud_url("/api/auth/me"), token);
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return fail(resp->message);
  // Unlike the sign-ins, the account is read strictly, and a reply that cannot be read gives
  // 用户信息解析失败 without touching the record.
  auto user = read_strict<AuthUser>(resp->data);
  if (!user) return fail("用户信息解析失败");
  (void)update_session_if_token(token, [&](savedSession& s) { apply_full(s, token, &*user); });
  return *user;
}

}  // namespace orlu::cloud
