// The cloud account, members and roles, update check, banners, referral and console link.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/cloud_answers.h"
#include "cloud/auth.h"
#include "cloud/members.h"
#include "cloud/update_check.h"

namespace orlu {

namespace {

// A sign-in with the service's message, or the failure's text.
AuthResult sign_in_answer(const Result<cloud::CloudSignIn>& r) {
  // A failed sign-in carries the error's user text, no user and an empty token, so the interface
  // always gets the same answer shape.
  if (!r) return {false, user_text(r.error()), std::nullopt, {}};
  return {true, r->message, r->user, r->token};
}

// A list as `Answer::*list`, null when not filled, or the failure's text.
template <class Answer, class List>
Answer list_answer(Result<std::optional<List>> r, std::optional<List> Answer::*list) {
  // out starts default-constructed; a failure fills only message and leaves the list member unset.
  Answer out;
  if (!r) {
    out.message = user_text(r.error());
    return out;
  }
  out.success = true;
  // A service answer with no list stays nullopt, which reaches the interface as null rather than
  // an empty list.
  out.*list = std::move(*r);
  return out;
}

// A write with the service's message, or the failure's text.
ActionResult action_answer(const Result<cloud::ServiceReply>& r) {
  // Writes answer only a flag and message; the service's own message is passed through on success.
  if (!r) return {false, user_text(r.error())};
  return {true, r->message};
}

}  // namespace

// None of these bindings reads the App, since every call goes to the cloud service directly.
void register_cloud_bindings(App&, BindingTable& t) {
  using std::string;
  t.bind("AuthRegister", [](string phone, string email, string password) {
    return sign_in_answer(cloud::register_account(phone, email, password));
  });
  t.bind("AuthRegisterWithReferral", [](string phone, string email, string password, string referral_code) {
    return sign_in_answer(cloud::register_account(phone, email, password, referral_code));
  });
  t.bind("AuthLogin",
         [](string account, string password) { return sign_in_answer(cloud::owner_login(account, password)); });
  t.bind("AuthMemberLogin", [](string owner_account, string username, string password) {
    return sign_in_answer(cloud::member_login(owner_account, username, password));
  });
  // The account's members and the cloud members below both use list_answer, differing only in the
  // answer type and member they fill.
  t.bind("AuthListMembers", [] { return list_answer(cloud::list_account_members(), &ListMembersResult::members); });
  t.bind("AuthCurrentMember", [] { return cloud::AuthCurrentMember(); });
  t.bind("AuthCheckSession", [] {
    auto r = cloud::check_session();
    // A failed session check answers the same shape as a failed sign-in, with the error's user
    // text.
    if (!r) return AuthResult{false, user_text(r.error()), std::nullopt, {}};
    return AuthResult{true, "已登录", r->user, r->token};
  });
  t.bind("AuthLogout", [] {
    // The logout result is not inspected; the answer is always success with "已退出登录".
    cloud::logout();
    return AuthResult{true, "已退出登录", std::nullopt, {}};
  });

  t.bind("PsiMemberList", [] { return list_answer(cloud::list_cloud_members(), &MemberListResult::members); });
  t.bind("PsiMemberCreate", [](string username, string password, string nick_name, string phone, std::int64_t role_id) {
    return action_answer(cloud::create_cloud_member(username, password, nick_name, phone, role_id));
  });
  t.bind("PsiMemberUpdate",
         [](std::int64_t member_id, string nick_name, string phone, std::int64_t role_id, int status, string password) {
           return action_answer(cloud::update_cloud_member(member_id, nick_name, phone, role_id, status, password));
         });
  t.bind("PsiMemberDelete",
         [](std::int64_t member_id) { return action_answer(cloud::delete_cloud_member(member_id)); });
  t.bind("PsiRoleList", [] { return list_answer(cloud::list_cloud_roles(), &RoleListResult::roles); });
  t.bind("PsiPermCodes", [] { return list_answer(cloud::list_perm_codes(), &PermCodesResult::codes); });
  t.bind("PsiRoleCreate", [](string name, std::vector<string> perms, string data_scope) {
    return action_answer(cloud::create_cloud_role(name, perms, data_scope));
  });
  t.bind("PsiRoleUpdate", [](std::int64_t role_id, string name, std::vector<string> perms, string data_scope) {
    return action_answer(cloud::update_cloud_role(role_id, name, perms, data_scope));
  });
  t.bind("PsiRoleDelete", [](std::int64_t role_id) { return action_answer(cloud::delete_cloud_role(role_id)); });

  // These four answers come straight from the cloud module without conversion.
  t.bind("PsiCheckUpdate", [] { return cloud::check_update(); });
  t.bind("PsiListBanners", [](string position) { return cloud::list_banners(position); });
  t.bind("PsiGetReferralInfo", [] { return cloud::referral_info(); });
  t.bind("PsiGetCloudDashboardURL", [] { return cloud::cloud_dashboard_url(); });
}

}  // namespace orlu
