#include "cloud/members.h"

#include <fmt/format.h>

#include "cloud/signed_in.h"

namespace orlu::cloud {

namespace {

// A list read from the `data` of an accepted GET; null when there is none.
template <class Answer, class List>
Answer list_answer(std::string_view path, List Answer::*list) {
  Answer out;
  auto data = signed_in_get_data(path);
  if (!data) {
    out.message = data.error().message;
    return out;
  }
  out.success = true;
  (void)read_value(*data, out.*list);
  return out;
}

// A write: the reply's success and message as they came.
ActionResult write(std::string_view method, const std::string& path, const Json* body) {
  auto resp = signed_in_request(method, path, body);
  if (!resp) return {false, resp.error().message};
  return {resp->success, resp->message};
}

Json role_body(const std::string& name, const std::vector<std::string>& perms, const std::string& data_scope) {
  // An empty list, never null.
  return {{"name", name}, {"perms", Json(perms.empty() ? Json::array() : Json(perms))}, {"data_scope", data_scope}};
}

}  // namespace

MemberListResult PsiMemberList() { return list_answer("/api/member", &MemberListResult::members); }

ActionResult PsiMemberCreate(const std::string& username, const std::string& password, const std::string& nick_name,
                             const std::string& phone, std::int64_t role_id) {
  Json body = {
      {"username", username}, {"password", password}, {"nick_name", nick_name}, {"phone", phone}, {"role_id", role_id}};
  return write("POST", "/api/member", &body);
}

ActionResult PsiMemberUpdate(std::int64_t member_id, const std::string& nick_name, const std::string& phone,
                             std::int64_t role_id, int status, const std::string& password) {
  Json body = {{"nick_name", nick_name}, {"phone", phone}, {"role_id", role_id}, {"status", status}};
  if (!password.empty()) body["password"] = password;
  return write("PUT", fmt::format("/api/member/{}", member_id), &body);
}

ActionResult PsiMemberDelete(std::int64_t member_id) {
  return write("DELETE", fmt::format("/api/member/{}", member_id), nullptr);
}

RoleListResult PsiRoleList() { return list_answer("/api/role", &RoleListResult::roles); }

PermCodesResult PsiPermCodes() { return list_answer("/api/role/perms", &PermCodesResult::codes); }

ActionResult PsiRoleCreate(const std::string& name, const std::vector<std::string>& perms,
                           const std::string& data_scope) {
  Json body = role_body(name, perms, data_scope);
  return write("POST", "/api/role", &body);
}

ActionResult PsiRoleUpdate(std::int64_t role_id, const std::string& name, const std::vector<std::string>& perms,
                           const std::string& data_scope) {
  Json body = role_body(name, perms, data_scope);
  return write("PUT", fmt::format("/api/role/{}", role_id), &body);
}

ActionResult PsiRoleDelete(std::int64_t role_id) {
  return write("DELETE", fmt::format("/api/role/{}", role_id), nullptr);
}

}  // namespace orlu::cloud
