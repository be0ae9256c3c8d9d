/*
 * Sends and fetches whole backup containers over the shared cloud client, each with a bearer
 * header and a five-minute overall limit. uploadBackup posts a multipart form and reads the reply
 * envelope. fetchBackupFile and fetchBackupFileTo share fetch_container, which caps the body at
 * kBackupMaxBytes and either keeps it or passes it to a sink.
 */
#include "cloud/backup_transfer.h"

#include <fmt/format.h>

#include "base/json.h"

namespace orlu::cloud {

namespace {

// The bearer header, refused for a token no header may carry.
Result<std::string> bearer_header(std::string_view token) {
  // Control bytes other than tab, and DEL, are refused so the token cannot break the header line;
  // bytes above 0x7F pass.
  for (unsigned char c : token) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return fail("无效的登录令牌");
  }
  return "Authorization: Bearer " + std::string(token);
}

}  // namespace

Result<apiResp> uploadBackup(std::string_view token, const std::string& tenant_name, const std::string& remark,
                             const std::string& file_name, const std::string& container) {
  auto auth = bearer_header(token);
  if (!auth) return std::unexpected(auth.error());
  HttpRequest request;
  request.method = "POST";
  request.url = cloud_url("/api/backup/upload");
  request.headers.push_back(*auth);
  request.form.push_back({"tenant_name", tenant_name, std::nullopt, {}});
  request.form.push_back({"remark", remark, std::nullopt, {}});
  request.form.push_back({"file", container, file_name, "application/octet-stream"});
  request.exchange_timeout = kBackupTransferTimeout;
  auto reply = cloudHTTPClient().send(request);
  if (!reply) return std::unexpected(reply.error());
  // The body is parsed with the nesting cap only to tell why it is unusable. An object is then
  // read again by decode_envelope, whatever the HTTP status.
  Json body = parse_bounded_json(reply->body, kCloudReplyMaxNesting);
  if (!body.is_object()) {
    // The reason is chosen in order: parsed but not an object, then too deep, then other invalid
    // text.
    std::string why = !body.is_discarded()                                       ? "not a JSON object"
                      : json_nesting_exceeds(reply->body, kCloudReplyMaxNesting) ? "nesting too deep"
                                                                                 : "invalid JSON";
    return fail(fmt::format("解析响应失败: {}", why));
  }
  return decode_envelope(reply->body);
}

namespace {

Result<HttpReply> fetch_container(std::string_view token, std::string_view prefix, std::uint64_t backup_id,
                                  std::function<bool(std::string_view)> sink) {
  auto auth = bearer_header(token);
  if (!auth) return std::unexpected(auth.error());
  HttpRequest request;
  request.method = "GET";
  request.url = cloud_url(fmt::format("{}{}", prefix, backup_id));
  request.headers.push_back(*auth);
  request.exchange_timeout = kBackupTransferTimeout;
  request.max_reply_bytes = kBackupMaxBytes;
  request.sink = std::move(sink);
  auto reply = cloudHTTPClient().send(request);
  if (!reply) return std::unexpected(reply.error());
  // Only status 200 counts as a download; any other status has its body read as an error envelope.
  if (reply->status == 200) return reply;
  apiResp refused = decode_envelope(reply->body);
  // A refusal uses the envelope's message when it has one, otherwise the status, as in "下载失败 HTTP
  // 404".
  if (!refused.message.empty()) return fail(refused.message);
  return fail(fmt::format("下载失败 HTTP {}", reply->status));
}

}  // namespace

Result<std::string> fetchBackupFile(std::string_view token, std::string_view prefix, std::uint64_t backup_id) {
  // Passes no sink and returns the body that the reply holds.
  auto reply = fetch_container(token, prefix, backup_id, nullptr);
  if (!reply) return std::unexpected(reply.error());
  return std::move(reply->body);
}

Status fetchBackupFileTo(std::string_view token, std::string_view prefix, std::uint64_t backup_id,
                         std::function<bool(std::string_view)> sink) {
  auto reply = fetch_container(token, prefix, backup_id, std::move(sink));
  // Only success or the first failure is reported; the data has already gone to the sink.
  if (!reply) return std::unexpected(reply.error());
  return {};
}

}  // namespace orlu::cloud
