/*
 * Builds the pickup text and has the cloud service send it. send_pickup_notice checks the phone
 * and the saved token locally before anything reaches the service; only then does getMerchantName
 * check the login and the post go out.
 */
#include "sync/pickup_notice.h"

#include "base/json.h"
#include "cloud/cloud_client.h"
#include "cloud/session.h"
#include "sync/merchant_name.h"

namespace orlu::sync {

std::string pickup_notice_text(const std::string& merchant, const std::string& customer_name,
                               const std::string& order_no) {
  return "【" + merchant + "】尊敬的" + customer_name + "，您的配镜订单（" + order_no +
         "）已加工完成，请携带取件凭证到店取件。";
}

Status send_pickup_notice(const std::string& phone, const std::string& customer_name, const std::string& order_no) {
  if (phone.empty()) return fail(ErrorKind::invalid_input, "客户手机号为空");
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail("请先登录云端账号");
  // The merchant name is fetched only after both local checks pass, so a refused send never asks
  // the service for it; when that check fails the text carries "商家".
  const std::string content = pickup_notice_text(getMerchantName(), customer_name, order_no);
  auto reply =
      cloud::authPost(cloud::cloud_url("/api/notify/sms"), Json{{"phone", phone}, {"content", content}}, token);
  // The request's own text follows the prefix ("网络连接失败：网络连接失败，请检查网络").
  if (!reply) return fail(reply.error().kind, "网络连接失败：" + reply.error().message);
  // A reply that arrives but refuses is marked remote and keeps the service's text without the
  // prefix used for transport failures.
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return {};
}

}  // namespace orlu::sync
