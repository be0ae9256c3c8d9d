/*
 * Forwards a UDI lookup to the cloud service with the saved login token and hands back the
 * service's data unchanged.
 */
#include "sync/udi_query.h"

#include <utility>

#include "cloud/cloud_client.h"
#include "cloud/session.h"

namespace orlu::sync {

Result<Json> query_udi(const std::string& keyword, const std::string& type) {
  if (keyword.empty()) return fail(ErrorKind::invalid_input, "请输入查询关键词");
  const std::string token = cloud::loadSessionLocal();
  // A missing login is tagged refused here, unlike the empty keyword's invalid_input, so callers
  // can tell the two apart.
  if (token.empty()) return fail(ErrorKind::refused, "请先登录云端账号");
  auto reply = cloud::authPost(cloud::cloud_url("/api/udi/query"), Json{{"keyword", keyword}, {"type", type}}, token);
  // The request's own text follows the prefix ("网络连接失败：网络连接失败，请检查网络").
  if (!reply) return fail(reply.error().kind, "网络连接失败：" + reply.error().message);
  // A transport failure keeps the client's error kind; a service refusal is always remote.
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return std::move(reply->data);
}

}  // namespace orlu::sync
