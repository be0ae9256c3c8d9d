// The cloud account, members and roles, update check, banners, referral and console link.
#include <cstdint>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "cloud/auth.h"
#include "cloud/members.h"
#include "cloud/update_check.h"

namespace orlu {

void register_cloud_bindings(App&, BindingTable& t) {
  using std::string;
  t.bind("AuthRegister",
         [](string phone, string email, string password) { return cloud::AuthRegister(phone, email, password); });
  t.bind("AuthRegisterWithReferral", [](string phone, string email, string password, string referral_code) {
    return cloud::AuthRegisterWithReferral(phone, email, password, referral_code);
  });
  t.bind("AuthLogin", [](string account, string password) { return cloud::AuthLogin(account, password); });
  t.bind("AuthMemberLogin", [](string owner_account, string username, string password) {
    return cloud::AuthMemberLogin(owner_account, username, password);
  });
  t.bind("AuthListMembers", [] { return cloud::AuthListMembers(); });
  t.bind("AuthCurrentMember", [] { return cloud::AuthCurrentMember(); });
  t.bind("AuthCheckSession", [] { return cloud::AuthCheckSession(); });
  t.bind("AuthLogout", [] { return cloud::AuthLogout(); });

  t.bind("PsiMemberList", [] { return cloud::PsiMemberList(); });
  t.bind("PsiMemberCreate", [](string username, string password, string nick_name, string phone, std::int64_t role_id) {
    return cloud::PsiMemberCreate(username, password, nick_name, phone, role_id);
  });
  t.bind("PsiMemberUpdate",
         [](std::int64_t member_id, string nick_name, string phone, std::int64_t role_id, int status, string password) {
           return cloud::PsiMemberUpdate(member_id, nick_name, phone, role_id, status, password);
         });
  t.bind("PsiMemberDelete", [](std::int64_t member_id) { return cloud::PsiMemberDelete(member_id); });
  t.bind("PsiRoleList", [] { return cloud::PsiRoleList(); });
  t.bind("PsiPermCodes", [] { return cloud::PsiPermCodes(); });
  t.bind("PsiRoleCreate", [](string name, std::vector<string> perms, string data_scope) {
    return cloud::PsiRoleCreate(name, perms, data_scope);
  });
  t.bind("PsiRoleUpdate", [](std::int64_t role_id, string name, std::vector<string> perms, string data_scope) {
    return cloud::PsiRoleUpdate(role_id, name, perms, data_scope);
  });
  t.bind("PsiRoleDelete", [](std::int64_t role_id) { return cloud::PsiRoleDelete(role_id); });

  t.bind("PsiCheckUpdate", [] { return cloud::check_update(); });
  t.bind("PsiListBanners", [](string position) { return cloud::list_banners(position); });
  t.bind("PsiGetReferralInfo", [] { return cloud::referral_info(); });
  t.bind("PsiGetCloudDashboardURL", [] { return cloud::cloud_dashboard_url(); });
}

}  // namespace orlu
