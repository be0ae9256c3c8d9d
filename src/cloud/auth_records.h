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

// A sign-in the service accepted and the login record now holds; for a
// session check, the login the service still takes.
struct CloudSignIn {
  std::string message;           // the service's message; empty for a session check
  std::optional<AuthUser> user;  // none when the service's reply has no account
  std::string token;
};

// One member user of an account, as the member list and the member login give it.
struct MemberBrief {
  std::int64_t id = 0;
  std::string username;
  std::string nick_name;
  bool is_owner = false;
};
ORLU_CLOUD_FIELDS(MemberBrief, id, username, nick_name, is_owner)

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
