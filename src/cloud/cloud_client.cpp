#include "cloud/cloud_client.h"

#include <utility>

#include "base/app_log.h"
#include "base/json_reader.h"
#include "base/startup_values.h"

#include "cloud/cloud_json.h"
#include "cloud/pinned_roots.h"

namespace orlu::cloud {

void to_json(Json& j, const apiResp& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (!r.data.is_null()) j["data"] = r.data;
  if (!r.token.empty()) j["token"] = r.token;
}

apiResp decode_envelope(std::string_view body) {
  apiResp out;
  Json j = json_nesting_exceeds(body, kCloudReplyMaxNesting) ? Json(Json::value_t::discarded) : parse_json_text(body);
  if (j.is_discarded() && json_nesting_exceeds(body, kCloudReplyMaxNesting)) {
    // Only the envelope's own values are kept: every array and object in it
    // is skipped as it is read, so that nothing deep is ever built.
    bool has_data = false;
    j = Json::parse(
        body,
        [&has_data](int depth, Json::parse_event_t event, Json& parsed) {
          if (depth == 1 && event == Json::parse_event_t::key && parsed == "data") has_data = true;
          return depth == 0 ||
                 (event != Json::parse_event_t::object_start && event != Json::parse_event_t::array_start);
        },
        /*allow_exceptions=*/false);
    // The data was there but cannot be read: an empty text, which no
    // caller decodes as the list or record it needs.
    if (j.is_object() && has_data) j["data"] = "";
  }
  if (!j.is_object()) return out;
  (void)json_detail::read_key(j, "success", out.success);
  (void)json_detail::read_key(j, "message", out.message);
  (void)json_detail::read_key(j, "token", out.token);
  if (auto it = j.find("data"); it != j.end()) out.data = std::move(*it);
  return out;
}

HttpClientSettings cloud_client_settings() {
  HttpClientSettings s;
  s.trusted_roots_pem = std::string(pinnedRootPool());
  s.proxy = ProxyEnv::from_environment();
  s.log = [](std::string_view line) { psi_log_line(line); };
  return s;
}

HttpClient& cloudHTTPClient() {
  // Never destroyed: background tasks may still use it while the process ends.
  static HttpClient* client = new HttpClient(cloud_client_settings());
  return *client;
}

std::string cloud_url(std::string_view path) { return authBaseURL() + std::string(path); }

Result<apiResp> cloud_request(HttpClient& client, std::string_view method, const std::string& url, const Json* body,
                              std::string_view token) {
  // A header value may hold no control character (a tab aside).
  for (unsigned char c : token) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return fail("无效的登录令牌");
  }
  HttpRequest request;
  request.method = std::string(method);
  request.url = url;
  if (body != nullptr) {
    request.body = to_text(*body);
    request.headers.push_back("Content-Type: application/json");
  }
  if (!token.empty()) request.headers.push_back("Authorization: Bearer " + std::string(token));
  auto reply = client.send(request);
  if (!reply) return std::unexpected(reply.error());
  return decode_envelope(reply->body);
}

Result<apiResp> authPost(const std::string& url, const Json& body, std::string_view token) {
  return cloud_request(cloudHTTPClient(), "POST", url, &body, token);
}

Result<apiResp> authGet(const std::string& url, std::string_view token) {
  return cloud_request(cloudHTTPClient(), "GET", url, nullptr, token);
}

Result<apiResp> authPut(const std::string& url, const Json& body, std::string_view token) {
  return cloud_request(cloudHTTPClient(), "PUT", url, &body, token);
}

Result<apiResp> authDelete(const std::string& url, std::string_view token) {
  return cloud_request(cloudHTTPClient(), "DELETE", url, nullptr, token);
}

}  // namespace orlu::cloud
