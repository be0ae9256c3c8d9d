#pragma once
// The marketplace merchant: the merchant number, the user's shop, and
// browsing the shops of others. Every answer but the merchant number is the
// service's reply as mall_request gives it.
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "network/mall_request.h"

namespace orlu {

// "M-" and the cloud account id, zero-padded to eight digits ("M-00000042");
// a longer id is written in full.
std::string mall_merchant_no(std::int64_t account_id);

// Computed from the login record, nothing sent: data {no, name} with the
// record's nickname, else its member name. "请先登录" without a token or
// account id.
struct MerchantNo {
  std::string no;
  std::string name;
};
ORLU_JSON_FIELDS(MerchantNo, no, name)
[[nodiscard]] Result<MerchantNo> mall_my_no();

// GET /api/mall/shop.
[[nodiscard]] Result<cloud::ServiceReply> mall_get_shop();
// PUT /api/mall/shop {name, logo, intro}, with `status` only when it is 0 or
// 1; any other value leaves the shop's status as it is.
[[nodiscard]] Result<cloud::ServiceReply> mall_save_shop(const std::string& name, const std::string& logo,
                                                         const std::string& intro, std::int64_t status);

// GET /api/mall/shops.
[[nodiscard]] Result<cloud::ServiceReply> mall_browse_shops();
// GET /api/mall/shops/{no}/listings: one shop and its listings as the user
// sees them.
[[nodiscard]] Result<cloud::ServiceReply> mall_browse_listings(const std::string& shop_no);

}  // namespace orlu
