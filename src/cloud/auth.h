#pragma once
// The account operations: registration, owner and member login, the
// account's members, the operator context, the session check and logout,
// and the lookup of the signed-in account.
#include <string>

#include "base/error.h"
#include "cloud/auth_records.h"

namespace orlu::cloud {

AuthResult AuthRegister(const std::string& phone, const std::string& email, const std::string& password);
// `referral_code` is sent only when not empty.
AuthResult AuthRegisterWithReferral(const std::string& phone, const std::string& email, const std::string& password,
                                    const std::string& referral_code);
// `account`: the phone number or e-mail address of the account.
AuthResult AuthLogin(const std::string& account, const std::string& password);
AuthResult AuthMemberLogin(const std::string& owner_account, const std::string& username, const std::string& password);
ListMembersResult AuthListMembers();
// From the login record alone; never fails.
MemberContext AuthCurrentMember();
AuthResult AuthCheckSession();
AuthResult AuthLogout();

// The account of `token` ("/api/auth/me"); refreshes the login record with it
// when the record still holds that token. Failures: the request's text
// ("网络连接失败，请检查网络"), the service's message, "用户信息解析失败".
[[nodiscard]] Result<AuthUser> getCurrentUser(const std::string& token);

}  // namespace orlu::cloud
