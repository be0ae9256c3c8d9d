#pragma once
// The text message that tells a customer an eyewear processing order is
// ready for pickup, sent by the cloud service in the merchant's name.
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"

namespace orlu::sync {

struct NotifyResult {
  bool success = false;
  std::string message;
};

// {success, message}.
void to_json(Json& j, const NotifyResult& r);

// The notice: "【" merchant "】尊敬的" customer "，您的配镜订单（" order
// number "）已加工完成，请携带取件凭证到店取件。".
std::string pickup_notice_text(const std::string& merchant, const std::string& customer_name,
                               const std::string& order_no);

// Refuses an empty phone ("客户手机号为空") and then a missing login
// ("请先登录云端账号") before anything is sent; otherwise posts {phone,
// content} to "/api/notify/sms" with the login token. Nothing is stored.
[[nodiscard]] Status send_pickup_notice(const std::string& phone, const std::string& customer_name,
                                        const std::string& order_no);
// What the answer says when the service accepted the notice.
inline constexpr std::string_view kPickupNoticeSent = "取件通知已发送";
// The answer of send_pickup_notice, {success, message} without data (a
// record of its own, so that arguments it cannot take fail the call).
NotifyResult PsiSendPickupNotify(const std::string& phone, const std::string& customer_name,
                                 const std::string& order_no);

}  // namespace orlu::sync
