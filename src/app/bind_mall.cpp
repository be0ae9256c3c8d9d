// The marketplace: merchant number, shop, relations and friend partners,
// listings, price tiers and prices, orders, settlement, after-sales and
// notifications.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/cloud_answers.h"
#include "app/message_binding.h"
#include "network/mall_listings.h"
#include "network/mall_orders.h"
#include "network/mall_relations.h"
#include "network/mall_settlement.h"
#include "network/mall_shop.h"

namespace orlu {

namespace {

// Builds the success text from the two counts. For example, added 3 and linked 5 gives "已同步线上友商：新增
// 3，已存在 5".
std::string friend_sync_message(const FriendSync& synced) {
  return fmt::format("已同步线上友商：新增 {}，已存在 {}", synced.added, synced.linked);
}

}  // namespace

// Every marketplace call here wraps its service reply in service_reply_answer, except PsiMallMyNo
// and PsiSyncFriendPartners. Each lambda's parameters set the argument order the caller must send.
void register_mall_bindings(App&, BindingTable& t) {
  using std::int64_t;
  using std::string;
  // Returned as mall_my_no gives it, without service_reply_answer.
  t.bind("PsiMallMyNo", [] { return mall_my_no(); });
  t.bind("PsiMallGetShop", [] { return service_reply_answer(mall_get_shop()); });
  // status is forwarded as a 64-bit integer, unchecked here.
  t.bind("PsiMallSaveShop", [](string name, string logo, string intro, int64_t status) {
    return service_reply_answer(mall_save_shop(name, logo, intro, status));
  });
  t.bind("PsiMallRelationList", [] { return service_reply_answer(mall_relation_list()); });
  // The lookup takes a single number; the two apply calls below differ only in whether that number
  // is passed as shop_no or as merchant_no.
  t.bind("PsiMallRelationLookup", [](string no) { return service_reply_answer(mall_relation_lookup(no)); });
  t.bind("PsiMallRelationApply",
         [](string shop_no, string alias) { return service_reply_answer(mall_relation_apply(shop_no, alias)); });
  t.bind("PsiMallRelationApplyByNo", [](string merchant_no, string alias) {
    return service_reply_answer(mall_relation_apply_by_no(merchant_no, alias));
  });
  // Accept, reject and delete each act on a relation by its id alone.
  t.bind("PsiMallRelationAccept", [](int64_t id) { return service_reply_answer(mall_relation_accept(id)); });
  t.bind("PsiMallRelationReject", [](int64_t id) { return service_reply_answer(mall_relation_reject(id)); });
  t.bind("PsiMallRelationDelete", [](int64_t id) { return service_reply_answer(mall_relation_delete(id)); });
  t.bind("PsiMallRelationSetTier",
         [](int64_t id, int64_t tier_id) { return service_reply_answer(mall_relation_set_tier(id, tier_id)); });
  // The only marketplace call built with bind_with_message: sync_friend_partners does the work,
  // and friend_sync_message turns its FriendSync counts into the success text.
  bind_with_message(t, "PsiSyncFriendPartners", &sync_friend_partners, &friend_sync_message);
  t.bind("PsiMallListings", [](string status) { return service_reply_answer(mall_listings(status)); });
  // All prices and quantities arrive as doubles and are forwarded unrounded, so any rounding or
  // minimum checks rest with mall_online_product.
  t.bind("PsiMallOnlineProduct",
         [](int64_t product_id, double sale_price, double min_price, double min_order_qty, double step_qty) {
           return service_reply_answer(mall_online_product(product_id, sale_price, min_price, min_order_qty, step_qty));
         });
  // The changed fields arrive as one ListingFields argument, so the caller sends them as a single
  // object after the listing id.
  t.bind("PsiMallUpdateListing", [](int64_t listing_id, ListingFields fields) {
    return service_reply_answer(mall_update_listing(listing_id, fields));
  });
  // Takes both the listing id and the product id, and forwards both.
  t.bind("PsiMallPushStock", [](int64_t listing_id, int64_t product_id) {
    return service_reply_answer(mall_push_stock(listing_id, product_id));
  });
  t.bind("PsiMallOfflineListing",
         [](int64_t listing_id) { return service_reply_answer(mall_offline_listing(listing_id)); });
  t.bind("PsiMallTiers", [] { return service_reply_answer(mall_tiers()); });
  t.bind("PsiMallSaveTier", [](int64_t id, string code, string name, double discount_rate, int64_t sort) {
    return service_reply_answer(mall_save_tier(id, code, name, discount_rate, sort));
  });
  t.bind("PsiMallDeleteTier", [](int64_t id) { return service_reply_answer(mall_delete_tier(id)); });
  t.bind("PsiMallListingPrices",
         [](int64_t listing_id) { return service_reply_answer(mall_listing_prices(listing_id)); });
  // A price per tier for a listing; the next call sets a price for one buyer account on the same
  // listing instead.
  t.bind("PsiMallSetTierPrice", [](int64_t listing_id, int64_t tier_id, double price) {
    return service_reply_answer(mall_set_tier_price(listing_id, tier_id, price));
  });
  t.bind("PsiMallSetSpecialPrice", [](int64_t listing_id, int64_t buyer_account_id, double price) {
    return service_reply_answer(mall_set_special_price(listing_id, buyer_account_id, price));
  });
  t.bind("PsiMallPriceLogs", [] { return service_reply_answer(mall_price_logs()); });
  t.bind("PsiMallBrowseShops", [] { return service_reply_answer(mall_browse_shops()); });
  t.bind("PsiMallBrowseListings", [](string shop_no) { return service_reply_answer(mall_browse_listings(shop_no)); });
  // The order lines arrive as one vector argument, followed by the remark.
  t.bind("PsiMallPlaceOrder", [](string shop_no, std::vector<MallPlaceItem> items, string remark) {
    return service_reply_answer(mall_place_order(shop_no, items, remark));
  });
  // role and status are forwarded as strings, with no check here.
  t.bind("PsiMallOrders", [](string role, string status) { return service_reply_answer(mall_orders(role, status)); });
  t.bind("PsiMallSyncOrders", [] { return service_reply_answer(mall_sync_orders()); });
  t.bind("PsiMallOrderDetail", [](string order_no) { return service_reply_answer(mall_order_detail(order_no)); });
  t.bind("PsiMallCancelOrder", [](string order_no) { return service_reply_answer(mall_cancel_order(order_no)); });
  t.bind("PsiMallRejectOrder",
         [](string order_no, string reason) { return service_reply_answer(mall_reject_order(order_no, reason)); });
  t.bind("PsiMallConfirmOrder", [](string order_no) { return service_reply_answer(mall_confirm_order(order_no)); });
  t.bind("PsiMallShipOrder", [](string order_no) { return service_reply_answer(mall_ship_order(order_no)); });
  // The received lines arrive as one vector after the order number.
  t.bind("PsiMallReceiveOrder", [](string order_no, std::vector<MallReceiveItem> items) {
    return service_reply_answer(mall_receive_order(order_no, items));
  });
  t.bind("PsiMallCloseOrder", [](string order_no) { return service_reply_answer(mall_close_order(order_no)); });
  t.bind("PsiMallReconcile", [](string role) { return service_reply_answer(mall_reconcile(role)); });
  // The settled amount is a double and is forwarded unrounded along with the pay method and note.
  t.bind("PsiMallSettleOrder", [](string order_no, double amount, string pay_method, string note) {
    return service_reply_answer(mall_settle_order(order_no, amount, pay_method, note));
  });
  t.bind("PsiMallOrderAfterSales",
         [](string order_no) { return service_reply_answer(mall_order_after_sales(order_no)); });
  // The after-sale lines come last, after the type and the note.
  t.bind("PsiMallRaiseAfterSale", [](string order_no, string type, string note, std::vector<MallAfterSaleLine> lines) {
    return service_reply_answer(mall_raise_after_sale(order_no, type, note, lines));
  });
  t.bind("PsiMallResolveAfterSale", [](string order_no, string action, string resolve_note) {
    return service_reply_answer(mall_resolve_after_sale(order_no, action, resolve_note));
  });
  t.bind("PsiMallNotifications",
         [](bool unread_only) { return service_reply_answer(mall_notifications(unread_only)); });
  t.bind("PsiMallUnreadCount", [] { return service_reply_answer(mall_unread_count()); });
  // Both the ids and the all flag are forwarded; any choice between them is made by
  // mall_mark_notifications_read.
  t.bind("PsiMallMarkNotificationsRead", [](std::vector<int64_t> ids, bool all) {
    return service_reply_answer(mall_mark_notifications_read(ids, all));
  });
}

}  // namespace orlu
