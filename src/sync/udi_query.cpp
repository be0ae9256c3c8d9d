#include "sync/udi_query.h"

#include <utility>

#include "cloud/cloud_client.h"
#include "cloud/session.h"

namespace orlu::sync {

namespace {

UDIQueryResult refused(std::string message) {
  UDIQueryResult r;
  r.message = std::move(message);
  return r;
}

}  // namespace

void to_json(Json& j, const UDIQueryResult& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (!r.data.is_null()) j["data"] = r.data;
  j["total"] = r.total;
  j["source"] = r.source;
}

UDIQueryResult PsiQueryUDI(const std::string& keyword, const std::string& type) {
  if (keyword.empty()) return refused("请输入查询关键词");
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return refused("请先登录云端账号");
  auto reply = cloud::authPost(cloud::cloud_url("/api/udi/query"), Json{{"keyword", keyword}, {"type", type}}, token);
  // The request's own text follows the prefix ("网络连接失败：网络连接失败，请检查网络").
  if (!reply) return refused("网络连接失败：" + reply.error().message);
  if (!reply->success) return refused(reply->message);
  UDIQueryResult r;
  r.success = true;
  r.data = std::move(reply->data);
  r.source = "cloud";
  return r;
}

}  // namespace orlu::sync
