#pragma once
// The answers of the cloud operations as the interface reads them, made from
// the typed values of the cloud layer: the account operations, the members
// and roles, the feedback, and the envelope of an accepted service reply.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/psi_result.h"
#include "base/error.h"
#include "base/json.h"
#include "cloud/auth_records.h"
#include "cloud/cloud_client.h"
#include "cloud/feedback.h"
#include "cloud/members.h"

namespace orlu {

// Success with the service's message and data (no data when it has none), or
// the failure's text.
inline PsiResult service_reply_answer(const Result<cloud::ServiceReply>& reply) {
  if (!reply) return PsiResult::failure(reply.error());
  return PsiResult::ok(reply->message, reply->data);
}

// The answer of the account operations: `user` left out when absent, `token`
// when empty.
struct AuthResult {
  bool success = false;
  std::string message;
  std::optional<cloud::AuthUser> user;
  std::string token;
};

inline void to_json(Json& j, const AuthResult& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (r.user) j["user"] = *r.user;
  if (!r.token.empty()) j["token"] = r.token;
}

// The answers of the lists: every key always present; a list that was not
// filled (a failure, or a reply without data) is null.
struct ListMembersResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<cloud::MemberBrief>> members;
};
ORLU_JSON_FIELDS(ListMembersResult, success, message, members)

struct MemberListResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<cloud::MemberFull>> members;
};
ORLU_JSON_FIELDS(MemberListResult, success, message, members)

struct RoleListResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<cloud::RoleFull>> roles;
};
ORLU_JSON_FIELDS(RoleListResult, success, message, roles)

struct PermCodesResult {
  bool success = false;
  std::string message;
  std::optional<std::vector<std::string>> codes;
};
ORLU_JSON_FIELDS(PermCodesResult, success, message, codes)

// The answer of the member and role writes: the service's message when it
// accepts, the failure's text otherwise.
struct ActionResult {
  bool success = false;
  std::string message;
};
ORLU_JSON_FIELDS(ActionResult, success, message)

// The answers of the feedback operations; a failure has an empty id and an
// empty list.
struct PsiFeedbackResult {
  bool success = false;
  std::string message;
  std::string id;
};
ORLU_JSON_FIELDS(PsiFeedbackResult, success, message, id)

struct PsiMyFeedbackResult {
  bool success = false;
  std::string message;
  std::vector<cloud::PsiFeedbackItem> items;
};
ORLU_JSON_FIELDS(PsiMyFeedbackResult, success, message, items)

struct PsiImageUploadResult {
  bool success = false;
  std::string message;
  std::vector<std::string> urls;
};
ORLU_JSON_FIELDS(PsiImageUploadResult, success, message, urls)

}  // namespace orlu
