#pragma once
// The shared client of the cloud service, its reply envelope and the four
// request functions every cloud operation goes through.
//
//   auto resp = authGet(cloud_url("/api/auth/me"), token);
//   if (!resp) return std::unexpected(resp.error());   // "网络连接失败，请检查网络"
//   if (!resp->success) return fail(ErrorKind::remote, resp->message);
//   auto user = read_lenient<AuthUser>(resp->data);
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "cloud/http_client.h"

namespace orlu::cloud {

// The deepest nesting of arrays and objects read in a cloud reply.
inline constexpr std::size_t kCloudReplyMaxNesting = 512;

// The envelope of every cloud reply. `data` is the reply's value as it came
// (null when absent), for each caller to read into its own record.
struct apiResp {
  bool success = false;
  std::string message;
  Json data;
  std::string token;
};

// {success, message, data (left out when null), token (left out when empty)}.
void to_json(Json& j, const apiResp& r);

// An accepted reply of the service: its message and its data (null when it
// has none).
struct ServiceReply {
  std::string message;
  Json data;
};

// Reads a reply body. The status is not looked at; a body that is not a JSON
// object gives an empty envelope, and a field of the wrong type stays empty.
// A body nested deeper than kCloudReplyMaxNesting has its own fields read
// and its `data`, when present, replaced by an empty text: a caller decoding
// it fails with its own text.
apiResp decode_envelope(std::string_view body);

// The settings of the shared client: 60 s per exchange, 15 s to connect,
// 20 s for the TLS handshake, TLS 1.2 or later, only the pinned roots, the
// proxy of the environment, every request logged to the application log.
HttpClientSettings cloud_client_settings();

// The shared client, made on first use and kept for the whole process.
HttpClient& cloudHTTPClient();

// The cloud base address followed by `path` ("/api/..."), nothing added or removed.
std::string cloud_url(std::string_view path);

// One request through `client`: JSON body when given, "Authorization: Bearer
// <token>" when the token is not empty. Errors: a request that cannot be
// built answers its own text; a failed exchange "网络连接失败，请检查网络".
[[nodiscard]] Result<apiResp> cloud_request(HttpClient& client, std::string_view method, const std::string& url,
                                            const Json* body, std::string_view token);

// The four request functions on the shared client. POST and PUT send the JSON
// text of `body` ("null" for none) with Content-Type "application/json".
[[nodiscard]] Result<apiResp> authPost(const std::string& url, const Json& body, std::string_view token);
[[nodiscard]] Result<apiResp> authGet(const std::string& url, std::string_view token);
[[nodiscard]] Result<apiResp> authPut(const std::string& url, const Json& body, std::string_view token);
[[nodiscard]] Result<apiResp> authDelete(const std::string& url, std::string_view token);

}  // namespace orlu::cloud
