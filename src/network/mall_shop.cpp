/*
 * Builds the merchant number from the saved login record and passes shop requests on to the
 * service. Only mall_my_no works without the network.
 */
#include "network/mall_shop.h"

#include <fmt/format.h>

#include "cloud/session.h"
#include "network/mall_request.h"

namespace orlu {

// E.g. 42 gives "M-00000042".
std::string mall_merchant_no(std::int64_t account_id) { return fmt::format("M-{:08d}", account_id); }

Result<MerchantNo> mall_my_no() {
  cloud::savedSession session = cloud::loadSessionMeta();
  // Both a token and a positive account id are needed; nothing is sent either way.
  if (session.token.empty() || session.last_user_id <= 0) return fail(std::string(kMallSignInFirst));
  return MerchantNo{mall_merchant_no(session.last_user_id),
                    session.last_nick.empty() ? session.member_name : session.last_nick};
}

Result<cloud::ServiceReply> mall_get_shop() { return mall_request("GET", "/api/mall/shop"); }

Result<cloud::ServiceReply> mall_save_shop(const std::string& name, const std::string& logo, const std::string& intro,
                                           std::int64_t status) {
  Json body = {{"name", name}, {"logo", logo}, {"intro", intro}};
  // Any other value leaves the key out, e.g. -1.
  if (status == 0 || status == 1) body["status"] = status;
  return mall_request("PUT", "/api/mall/shop", &body);
}

Result<cloud::ServiceReply> mall_browse_shops() { return mall_request("GET", "/api/mall/shops"); }

Result<cloud::ServiceReply> mall_browse_listings(const std::string& shop_no) {
  // Escaped as one segment, so a number with "/" or "." cannot change the path.
  return mall_request("GET", "/api/mall/shops/" + mall_path_segment(shop_no) + "/listings");
}

}  // namespace orlu
