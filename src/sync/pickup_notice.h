#pragma once
// The text message that tells a customer an eyewear processing order is
// ready for pickup, sent by the cloud service in the merchant's name.
#include <string>

#include "base/error.h"

namespace orlu::sync {

// The notice: "【" merchant "】尊敬的" customer "，您的配镜订单（" order
// number "）已加工完成，请携带取件凭证到店取件。".
std::string pickup_notice_text(const std::string& merchant, const std::string& customer_name,
                               const std::string& order_no);

// Refuses an empty phone ("客户手机号为空") and then a missing login
// ("请先登录云端账号") before anything is sent; otherwise posts {phone,
// content} to "/api/notify/sms" with the login token. A failed exchange:
// "网络连接失败：" + its text; a refusal: the service's message. Nothing is
// stored.
[[nodiscard]] Status send_pickup_notice(const std::string& phone, const std::string& customer_name,
                                        const std::string& order_no);

}  // namespace orlu::sync
