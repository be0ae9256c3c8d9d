#pragma once
// Member and role administration at the cloud service, with the login
// record's token. Nothing is validated or kept locally; the service decides.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cloud/cloud_json.h"

namespace orlu::cloud {

struct MemberFull {
  std::int64_t id = 0;
  std::string username;
  std::string nick_name;
  std::string phone;
  std::int64_t role_id = 0;
  std::string role_name;
  bool is_owner = false;
  int status = 0;
  std::string last_login;
};
ORLU_CLOUD_FIELDS(MemberFull, id, username, nick_name, phone, role_id, role_name, is_owner, status, last_login)

struct RoleFull {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string name;
  std::vector<std::string> perms;
  std::string data_scope;
  bool built_in = false;
};
ORLU_CLOUD_FIELDS(RoleFull, id, account_id, name, perms, data_scope, built_in)

// Every key always present; a list that was not filled is null.
struct MemberListResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<MemberFull>> members;
};
ORLU_CLOUD_FIELDS(MemberListResult, success, message, members)

struct RoleListResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<RoleFull>> roles;
};
ORLU_CLOUD_FIELDS(RoleListResult, success, message, roles)

struct PermCodesResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<std::string>> codes;
};
ORLU_CLOUD_FIELDS(PermCodesResult, success, message, codes)

// The answer of the member and role writes: the service's success and message.
struct ActionResult {
  bool success = false;
  std::string message;
};
ORLU_CLOUD_FIELDS(ActionResult, success, message)

MemberListResult PsiMemberList();
ActionResult PsiMemberCreate(const std::string& username, const std::string& password, const std::string& nick_name,
                             const std::string& phone, std::int64_t role_id);
// `password` is sent only when not empty.
ActionResult PsiMemberUpdate(std::int64_t member_id, const std::string& nick_name, const std::string& phone,
                             std::int64_t role_id, int status, const std::string& password);
ActionResult PsiMemberDelete(std::int64_t member_id);

RoleListResult PsiRoleList();
PermCodesResult PsiPermCodes();
ActionResult PsiRoleCreate(const std::string& name, const std::vector<std::string>& perms,
                           const std::string& data_scope);
ActionResult PsiRoleUpdate(std::int64_t role_id, const std::string& name, const std::vector<std::string>& perms,
                           const std::string& data_scope);
ActionResult PsiRoleDelete(std::int64_t role_id);

}  // namespace orlu::cloud
