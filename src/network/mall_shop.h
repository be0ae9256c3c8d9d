#pragma once
// The marketplace merchant: the merchant number, the user's shop, and
// browsing the shops of others. Every answer but the merchant number is the
// service's reply as mallResult gives it.
#include <cstdint>
#include <string>

#include "base/psi_result.h"

namespace orlu {

// "M-" and the cloud account id, zero-padded to eight digits ("M-00000042");
// a longer id is written in full.
std::string mall_merchant_no(std::int64_t account_id);

// Computed from the login record, nothing sent: data {no, name} with the
// record's nickname, else its member name. "请先登录" without a token or
// account id.
PsiResult PsiMallMyNo();

// GET /api/mall/shop.
PsiResult PsiMallGetShop();
// PUT /api/mall/shop {name, logo, intro}, with `status` only when it is 0 or
// 1; any other value leaves the shop's status as it is.
PsiResult PsiMallSaveShop(const std::string& name, const std::string& logo, const std::string& intro,
                          std::int64_t status);

// GET /api/mall/shops.
PsiResult PsiMallBrowseShops();
// GET /api/mall/shops/{no}/listings: one shop and its listings as the user
// sees them.
PsiResult PsiMallBrowseListings(const std::string& shop_no);

}  // namespace orlu
