/*
 * Both calls read the saved session token afresh each time and send through cloud_request.
 * signed_in_get_data builds on signed_in_request and turns a reply the service accepted into its
 * data.
 */
#include "cloud/signed_in.h"

#include "cloud/session.h"

namespace orlu::cloud {

Result<apiResp> signed_in_request(std::string_view method, std::string_view path, const Json* body) {
  std::string token = loadSessionLocal();
  if (token.empty()) return fail("未登录");
  return cloud_request(cloudHTTPClient(), method, cloud_url(path), body, token);
}

Result<Json> signed_in_get_data(std::string_view path) {
  auto resp = signed_in_request("GET", path);
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  return std::move(resp->data);
}

}  // namespace orlu::cloud
