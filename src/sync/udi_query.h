#pragma once
// The lookup of medical-device unique identifiers (UDI) through the cloud
// service: by device code, registration number, product name or maker. The
// rows are the service's (`udi`, `reg_cert`, `product_name`, `manufacturer`,
// `spec`, `status`) and are passed on as they come; nothing is stored.
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace orlu::sync {

// Refuses an empty keyword ("请输入查询关键词") and then a missing login
// ("请先登录云端账号") before anything is sent; otherwise posts {keyword,
// type} to "/api/udi/query" with the login token and answers the service's
// `data` unchanged (null when it sent none). A failed exchange:
// "网络连接失败：" + its text; a refusal: the service's message.
[[nodiscard]] Result<Json> query_udi(const std::string& keyword, const std::string& type);

}  // namespace orlu::sync
