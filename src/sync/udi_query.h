#pragma once
// The lookup of medical-device unique identifiers (UDI) through the cloud
// service: by device code, registration number, product name or maker. The
// rows are the service's (`udi`, `reg_cert`, `product_name`, `manufacturer`,
// `spec`, `status`) and are passed on as they come; nothing is stored.
#include <cstdint>
#include <string>

#include "base/json.h"

namespace orlu::sync {

struct UDIQueryResult {
  bool success = false;
  std::string message;
  Json data;  // the service's `data` unchanged; null: left out
  std::int64_t total = 0;
  std::string source;  // "cloud" on success
};

// {success, message, data (left out when null), total, source}.
void to_json(Json& j, const UDIQueryResult& r);

// Refuses an empty keyword ("请输入查询关键词") and then a missing login
// ("请先登录云端账号") before anything is sent; otherwise posts {keyword,
// type} to "/api/udi/query" with the login token.
UDIQueryResult PsiQueryUDI(const std::string& keyword, const std::string& type);

}  // namespace orlu::sync
