#pragma once
// The records of the account operations.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "cloud/cloud_json.h"

namespace orlu::cloud {

// The signed-in cloud account.
struct AuthUser {
  std::int64_t id = 0;
  std::string phone;
  std::string email;
  std::string nick_name;
  std::string avatar_url;
  std::string created_at;
};
ORLU_CLOUD_FIELDS(AuthUser, id, phone, email, nick_name, avatar_url, created_at)

// The answer of the account operations: `user` left out when absent, `token` when empty.
struct AuthResult {
  bool success = false;
  std::string message;
  std::optional<AuthUser> user;
  std::string token;

  static AuthResult failure(std::string message) { return {false, std::move(message), std::nullopt, {}}; }
};
void to_json(Json& j, const AuthResult& r);

// One member user of an account, as the member list and the member login give it.
struct MemberBrief {
  std::int64_t id = 0;
  std::string username;
  std::string nick_name;
  bool is_owner = false;
};
ORLU_CLOUD_FIELDS(MemberBrief, id, username, nick_name, is_owner)

// `members` is null when the list was not filled.
struct ListMembersResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<MemberBrief>> members;
};
ORLU_CLOUD_FIELDS(ListMembersResult, success, message, members)

// The operator context the interface reads; every key always present.
struct MemberContext {
  bool logged_in = false;
  std::int64_t account_id = 0;
  std::int64_t member_id = 0;
  std::string name;
  bool is_owner = false;
  std::vector<std::string> perms;
  std::string data_scope;
};
ORLU_CLOUD_FIELDS(MemberContext, logged_in, account_id, member_id, name, is_owner, perms, data_scope)

}  // namespace orlu::cloud
