#include "network/mall_request.h"

#include <fmt/format.h>

#include <utility>

#include "cloud/http_client.h"
#include "cloud/session.h"

namespace orlu {

Result<cloud::apiResp> mallReq(std::string_view method, std::string_view path, const Json* body) {
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(std::string(kMallSignInFirst));
  // A header value may hold no control character (a tab aside).
  for (unsigned char c : token) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return fail("无效的登录令牌");
  }
  cloud::HttpRequest request;
  request.method = std::string(method);
  request.url = cloud::cloud_url(path);
  if (body != nullptr) {
    request.body = to_text(*body);
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    // No body, said outright ("Content-Length: 0"): without it some servers
    // wait for a body that never comes.
    request.body.emplace();
  }
  request.headers.emplace_back("Content-Type: application/json");
  request.headers.emplace_back(fmt::format("Authorization: Bearer {}", token));
  auto reply = cloud::cloudHTTPClient().send(request);
  if (!reply) return std::unexpected(reply.error());
  return cloud::decode_envelope(reply->body);
}

Result<cloud::ServiceReply> mall_reply(const Result<cloud::apiResp>& resp) {
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  return cloud::ServiceReply{resp->message, resp->data};
}

Result<cloud::ServiceReply> mall_request(std::string_view method, std::string_view path, const Json* body) {
  return mall_reply(mallReq(method, path, body));
}

std::string mall_path_segment(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    // A dot is escaped too: "." and ".." as a whole segment would otherwise
    // be taken for the current or parent folder and lead to another address.
    bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace orlu
