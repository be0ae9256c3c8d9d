/*
 * Member and role administration as thin calls to the signed-in request helpers. The three list
 * functions share one template that reads a GET's `data` into a vector, and the six writes share
 * `write`, which turns a refusal by the service into a failure. Each write builds its JSON body
 * here and puts any numeric id into the path. `role_body` keeps the role body the same for create
 * and update.
 */
#include "cloud/members.h"

#include <fmt/format.h>

#include "cloud/signed_in.h"

namespace orlu::cloud {

namespace {

// A list read from the `data` of an accepted GET; none when there is none.
template <class T>
Result<std::optional<std::vector<T>>> list_of(std::string_view path) {
  // A failure of the signed-in GET, such as nobody being signed in or a network failure, is passed
  // on unchanged.
  auto data = signed_in_get_data(path);
  if (!data) return std::unexpected(data.error());
  std::optional<std::vector<T>> list;
  (void)read_value(*data, list);
  return list;
}

// A write: the reply's message when the service accepts it.
Result<ServiceReply> write(std::string_view method, const std::string& path, const Json* body) {
  auto resp = signed_in_request(method, path, body);
  if (!resp) return std::unexpected(resp.error());
  // An answered request whose reply says it was not accepted becomes a remote-kind failure
  // carrying the service's message.
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  // Only the message is kept; the reply's second field is left null because the data of a write is
  // not read.
  return ServiceReply{std::move(resp->message), nullptr};
}

// Shared by create and update so both send the same three keys.
Json role_body(const std::string& name, const std::vector<std::string>& perms, const std::string& data_scope) {
  // An empty list, never null.
  return {{"name", name}, {"perms", Json(perms.empty() ? Json::array() : Json(perms))}, {"data_scope", data_scope}};
}

}  // namespace

// Each list is a GET of a fixed path, read into the element type named here.
Result<std::optional<std::vector<MemberFull>>> list_cloud_members() { return list_of<MemberFull>("/api/member"); }

Result<std::optional<std::vector<RoleFull>>> list_cloud_roles() { return list_of<RoleFull>("/api/role"); }

Result<std::optional<std::vector<std::string>>> list_perm_codes() { return list_of<std::string>("/api/role/perms"); }

Result<ServiceReply> create_cloud_member(const std::string& username, const std::string& password,
                                         const std::string& nick_name, const std::string& phone, std::int64_t role_id) {
  Json body = {
      {"username", username}, {"password", password}, {"nick_name", nick_name}, {"phone", phone}, {"role_id", role_id}};
  // The role id is sent as a JSON number.
  return write("POST", "/api/member", &body);
}

Result<ServiceReply> update_cloud_member(std::int64_t member_id, const std::string& nick_name, const std::string& phone,
                                         std::int64_t role_id, int status, const std::string& password) {
  Json body = {{"nick_name", nick_name}, {"phone", phone}, {"role_id", role_id}, {"status", status}};
  if (!password.empty()) body["password"] = password;
  // The id is formatted in decimal into the path, so member 42 goes to "/api/member/42".
  return write("PUT", fmt::format("/api/member/{}", member_id), &body);
}

Result<ServiceReply> delete_cloud_member(std::int64_t member_id) {
  // A delete sends no body, which is why a null body pointer is passed.
  return write("DELETE", fmt::format("/api/member/{}", member_id), nullptr);
}

Result<ServiceReply> create_cloud_role(const std::string& name, const std::vector<std::string>& perms,
                                       const std::string& data_scope) {
  Json body = role_body(name, perms, data_scope);
  return write("POST", "/api/role", &body);
}

Result<ServiceReply> update_cloud_role(std::int64_t role_id, const std::string& name,
                                       const std::vector<std::string>& perms, const std::string& data_scope) {
  Json body = role_body(name, perms, data_scope);
  return write("PUT", fmt::format("/api/role/{}", role_id), &body);
}

Result<ServiceReply> delete_cloud_role(std::int64_t role_id) {
  return write("DELETE", fmt::format("/api/role/{}", role_id), nullptr);
}

}  // namespace orlu::cloud
