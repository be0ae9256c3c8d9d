#pragma once
// Member and role administration at the cloud service, with the login
// record's token. Nothing is validated or kept locally; the service decides.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cloud/cloud_client.h"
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

// The lists as the service gives them: none when its reply has no data, a
// value that does not fit read as far as it goes (see cloud_json.h). Each
// fails with "未登录" when nobody is signed in, with the request's text
// ("网络连接失败，请检查网络") and with the service's message when it refuses.
[[nodiscard]] Result<std::optional<std::vector<MemberFull>>> list_cloud_members();
[[nodiscard]] Result<std::optional<std::vector<RoleFull>>> list_cloud_roles();
[[nodiscard]] Result<std::optional<std::vector<std::string>>> list_perm_codes();

// The member and role writes. Each answers the service's reply when it
// accepts (its data is not read), and fails as the lists do.
[[nodiscard]] Result<ServiceReply> create_cloud_member(const std::string& username, const std::string& password,
                                                       const std::string& nick_name, const std::string& phone,
                                                       std::int64_t role_id);
// `password` is sent only when not empty.
[[nodiscard]] Result<ServiceReply> update_cloud_member(std::int64_t member_id, const std::string& nick_name,
                                                       const std::string& phone, std::int64_t role_id, int status,
                                                       const std::string& password);
[[nodiscard]] Result<ServiceReply> delete_cloud_member(std::int64_t member_id);
// The codes are sent as a list, empty when there are none.
[[nodiscard]] Result<ServiceReply> create_cloud_role(const std::string& name, const std::vector<std::string>& perms,
                                                     const std::string& data_scope);
[[nodiscard]] Result<ServiceReply> update_cloud_role(std::int64_t role_id, const std::string& name,
                                                     const std::vector<std::string>& perms,
                                                     const std::string& data_scope);
[[nodiscard]] Result<ServiceReply> delete_cloud_role(std::int64_t role_id);

}  // namespace orlu::cloud
