#include "network/mall_shop.h"

#include <fmt/format.h>

#include "cloud/session.h"
#include "network/mall_request.h"

namespace orlu {

std::string mall_merchant_no(std::int64_t account_id) { return fmt::format("M-{:08d}", account_id); }

PsiResult PsiMallMyNo() {
  cloud::savedSession session = cloud::loadSessionMeta();
  if (session.token.empty() || session.last_user_id <= 0) return PsiResult::failure(std::string(kMallSignInFirst));
  Json data = {{"no", mall_merchant_no(session.last_user_id)},
               {"name", session.last_nick.empty() ? session.member_name : session.last_nick}};
  return PsiResult::ok("", std::move(data));
}

PsiResult PsiMallGetShop() { return mall_call("GET", "/api/mall/shop"); }

PsiResult PsiMallSaveShop(const std::string& name, const std::string& logo, const std::string& intro,
                          std::int64_t status) {
  Json body = {{"name", name}, {"logo", logo}, {"intro", intro}};
  if (status == 0 || status == 1) body["status"] = status;
  return mall_call("PUT", "/api/mall/shop", &body);
}

PsiResult PsiMallBrowseShops() { return mall_call("GET", "/api/mall/shops"); }

PsiResult PsiMallBrowseListings(const std::string& shop_no) {
  return mall_call("GET", "/api/mall/shops/" + mall_path_segment(shop_no) + "/listings");
}

}  // namespace orlu
