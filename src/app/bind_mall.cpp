// The marketplace: merchant number, shop, relations and friend partners,
// listings, price tiers and prices, orders, settlement, after-sales and
// notifications.
#include <cstdint>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "network/mall_listings.h"
#include "network/mall_orders.h"
#include "network/mall_relations.h"
#include "network/mall_settlement.h"
#include "network/mall_shop.h"

namespace orlu {

void register_mall_bindings(App&, BindingTable& t) {
  using std::int64_t;
  using std::string;
  t.bind("PsiMallMyNo", [] { return PsiMallMyNo(); });
  t.bind("PsiMallGetShop", [] { return PsiMallGetShop(); });
  t.bind("PsiMallSaveShop", [](string name, string logo, string intro, int64_t status) {
    return PsiMallSaveShop(name, logo, intro, status);
  });
  t.bind("PsiMallRelationList", [] { return PsiMallRelationList(); });
  t.bind("PsiMallRelationLookup", [](string no) { return PsiMallRelationLookup(no); });
  t.bind("PsiMallRelationApply", [](string shop_no, string alias) { return PsiMallRelationApply(shop_no, alias); });
  t.bind("PsiMallRelationApplyByNo",
         [](string merchant_no, string alias) { return PsiMallRelationApplyByNo(merchant_no, alias); });
  t.bind("PsiMallRelationAccept", [](int64_t id) { return PsiMallRelationAccept(id); });
  t.bind("PsiMallRelationReject", [](int64_t id) { return PsiMallRelationReject(id); });
  t.bind("PsiMallRelationDelete", [](int64_t id) { return PsiMallRelationDelete(id); });
  t.bind("PsiMallRelationSetTier", [](int64_t id, int64_t tier_id) { return PsiMallRelationSetTier(id, tier_id); });
  t.bind("PsiSyncFriendPartners", [] { return PsiSyncFriendPartners(); });
  t.bind("PsiMallListings", [](string status) { return PsiMallListings(status); });
  t.bind("PsiMallOnlineProduct",
         [](int64_t product_id, double sale_price, double min_price, double min_order_qty, double step_qty) {
           return PsiMallOnlineProduct(product_id, sale_price, min_price, min_order_qty, step_qty);
         });
  t.bind("PsiMallUpdateListing",
         [](int64_t listing_id, ListingFields fields) { return PsiMallUpdateListing(listing_id, fields); });
  t.bind("PsiMallPushStock",
         [](int64_t listing_id, int64_t product_id) { return PsiMallPushStock(listing_id, product_id); });
  t.bind("PsiMallOfflineListing", [](int64_t listing_id) { return PsiMallOfflineListing(listing_id); });
  t.bind("PsiMallTiers", [] { return PsiMallTiers(); });
  t.bind("PsiMallSaveTier", [](int64_t id, string code, string name, double discount_rate, int64_t sort) {
    return PsiMallSaveTier(id, code, name, discount_rate, sort);
  });
  t.bind("PsiMallDeleteTier", [](int64_t id) { return PsiMallDeleteTier(id); });
  t.bind("PsiMallListingPrices", [](int64_t listing_id) { return PsiMallListingPrices(listing_id); });
  t.bind("PsiMallSetTierPrice", [](int64_t listing_id, int64_t tier_id, double price) {
    return PsiMallSetTierPrice(listing_id, tier_id, price);
  });
  t.bind("PsiMallSetSpecialPrice", [](int64_t listing_id, int64_t buyer_account_id, double price) {
    return PsiMallSetSpecialPrice(listing_id, buyer_account_id, price);
  });
  t.bind("PsiMallPriceLogs", [] { return PsiMallPriceLogs(); });
  t.bind("PsiMallBrowseShops", [] { return PsiMallBrowseShops(); });
  t.bind("PsiMallBrowseListings", [](string shop_no) { return PsiMallBrowseListings(shop_no); });
  t.bind("PsiMallPlaceOrder", [](string shop_no, std::vector<MallPlaceItem> items, string remark) {
    return PsiMallPlaceOrder(shop_no, items, remark);
  });
  t.bind("PsiMallOrders", [](string role, string status) { return PsiMallOrders(role, status); });
  t.bind("PsiMallSyncOrders", [] { return PsiMallSyncOrders(); });
  t.bind("PsiMallOrderDetail", [](string order_no) { return PsiMallOrderDetail(order_no); });
  t.bind("PsiMallCancelOrder", [](string order_no) { return PsiMallCancelOrder(order_no); });
  t.bind("PsiMallRejectOrder", [](string order_no, string reason) { return PsiMallRejectOrder(order_no, reason); });
  t.bind("PsiMallConfirmOrder", [](string order_no) { return PsiMallConfirmOrder(order_no); });
  t.bind("PsiMallShipOrder", [](string order_no) { return PsiMallShipOrder(order_no); });
  t.bind("PsiMallReceiveOrder",
         [](string order_no, std::vector<MallReceiveItem> items) { return PsiMallReceiveOrder(order_no, items); });
  t.bind("PsiMallCloseOrder", [](string order_no) { return PsiMallCloseOrder(order_no); });
  t.bind("PsiMallReconcile", [](string role) { return PsiMallReconcile(role); });
  t.bind("PsiMallSettleOrder", [](string order_no, double amount, string pay_method, string note) {
    return PsiMallSettleOrder(order_no, amount, pay_method, note);
  });
  t.bind("PsiMallOrderAfterSales", [](string order_no) { return PsiMallOrderAfterSales(order_no); });
  t.bind("PsiMallRaiseAfterSale", [](string order_no, string type, string note, std::vector<MallAfterSaleLine> lines) {
    return PsiMallRaiseAfterSale(order_no, type, note, lines);
  });
  t.bind("PsiMallResolveAfterSale", [](string order_no, string action, string resolve_note) {
    return PsiMallResolveAfterSale(order_no, action, resolve_note);
  });
  t.bind("PsiMallNotifications", [](bool unread_only) { return PsiMallNotifications(unread_only); });
  t.bind("PsiMallUnreadCount", [] { return PsiMallUnreadCount(); });
  t.bind("PsiMallMarkNotificationsRead",
         [](std::vector<int64_t> ids, bool all) { return PsiMallMarkNotificationsRead(ids, all); });
}

}  // namespace orlu
