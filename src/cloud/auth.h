#pragma once
// The account operations: registration, owner and member login, the
// account's members, the operator context, the session check and logout,
// and the lookup of the signed-in account.
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cloud/auth_records.h"

namespace orlu::cloud {

// Registers the account and signs it in as owner; `referral_code` is sent
// only when not empty. Refused before any request: an empty phone
// ("手机号不能为空") or e-mail ("邮箱不能为空"), a password shorter than 6
// bytes ("密码长度不能少于6位").
[[nodiscard]] Result<CloudSignIn> register_account(const std::string& phone, const std::string& email,
                                                   const std::string& password, const std::string& referral_code = {});
// The owner's login; `account` is the phone number or e-mail address of the
// account. Refused without both ("账号和密码不能为空").
[[nodiscard]] Result<CloudSignIn> owner_login(const std::string& account, const std::string& password);
// A member's login under the owner's account; `user` is the account as the
// login record keeps it (id, phone and nick name). Refused without all three
// ("企业账号、用户名和密码不能为空").
[[nodiscard]] Result<CloudSignIn> member_login(const std::string& owner_account, const std::string& username,
                                               const std::string& password);
// The sign-ins above also fail with the request's text ("网络连接失败，请检查网络"),
// with the service's message when it refuses, and with "登录状态保存失败: " and
// the cause when the login record cannot be written (nobody is signed in then).

// The account's member users as the service gives them (none when its
// reply has no data). Failures as signed_in_get_data's.
[[nodiscard]] Result<std::optional<std::vector<MemberBrief>>> list_account_members();
// From the login record alone; never fails.
MemberContext AuthCurrentMember();
// Whether the service still takes the login record's token, with the account
// it answers (the record is refreshed with it). Failures: "未登录" without a
// token, "网络不可用，无法验证登录状态" when the service cannot be reached
// (the user stays signed in), the service's message when it refuses the
// token (the record is then removed, unless another login replaced it).
[[nodiscard]] Result<CloudSignIn> check_session();
// Signs out at the service (whatever it answers) and removes the login
// record, unless a login made meanwhile replaced it.
void logout();

// The account of `token` ("/api/auth/me"); refreshes the login record with it
// when the record still holds that token. Failures: the request's text
// ("网络连接失败，请检查网络"), the service's message, "用户信息解析失败".
[[nodiscard]] Result<AuthUser> getCurrentUser(const std::string& token);

}  // namespace orlu::cloud
