// The marketplace request routine and the operations that pass the user's
// input to the service and its reply back: what reaches the service, and
// how each kind of reply is answered.
#include "network/mall_request.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/session.h"
#include "network/mall_shop.h"
#include "support/mall_fixture.h"

namespace orlu {
namespace {

using orlu::testing::FakeCloud;
using orlu::testing::FakeReply;
using orlu::testing::FakeRequest;
using orlu::testing::ScopedCloudAddress;

// Makes product P1 with 3 in stock in a new warehouse, mapped to cloud product 9001, so that
// operations needing a local product known to the cloud have one to work on.
class MallRequest : public orlu::testing::MallTest {
 protected:
  std::int64_t mapped_product_with_stock() {
    std::int64_t product = exec("INSERT INTO product (code, name, sale_price) VALUES ('P1', '螺丝', 5)");
    std::int64_t wh = exec("INSERT INTO warehouse (name) VALUES ('一号库')");
    exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, 3, 1)", {product, wh});
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('product', 9001, ?)", {product});
    return product;
  }
};

// The path as sent, without the query.
std::string sent_path(const FakeRequest& r) { return r.target.substr(0, r.target.find('?')); }

// Returns the query as a sorted map, so parameter order does not matter.
std::map<std::string, std::string> query_of(const FakeRequest& r) { return {r.query.begin(), r.query.end()}; }

// One operation with its arguments and the single request it must produce: method, escaped path,
// decoded query values and JSON body.
struct PassThrough {
  std::string op;
  Json args;
  std::string method;
  std::string path;  // as sent, escaped
  std::map<std::string, std::string> query;
  Json body;  // null: no body
};

const std::vector<PassThrough>& pass_through_cases() {
  // Built once and shared by two tests. Query values are compared decoded, so 'a b&c?d=1' must
  // arrive as one no parameter. Paths are escaped per segment, so '..' goes as %2E%2E and cannot
  // climb a level. UpdateListing with no fields sends an empty object, and MarkNotificationsRead
  // with all set to true sends no ids.
  static const std::vector<PassThrough> cases = {
      {"PsiMallGetShop", Json::array(), "GET", "/api/mall/shop", {}, nullptr},
      {"PsiMallSaveShop",
       {"小店", "logo.png", "简介", 1},
       "PUT",
       "/api/mall/shop",
       {},
       {{"name", "小店"}, {"logo", "logo.png"}, {"intro", "简介"}, {"status", 1}}},
      // status only when 0 or 1
      {"PsiMallSaveShop",
       {"小店", "", "", 0},
       "PUT",
       "/api/mall/shop",
       {},
       {{"name", "小店"}, {"logo", ""}, {"intro", ""}, {"status", 0}}},
      {"PsiMallSaveShop",
       {"小店", "", "", 2},
       "PUT",
       "/api/mall/shop",
       {},
       {{"name", "小店"}, {"logo", ""}, {"intro", ""}}},
      {"PsiMallSaveShop",
       {"小店", "", "", -1},
       "PUT",
       "/api/mall/shop",
       {},
       {{"name", "小店"}, {"logo", ""}, {"intro", ""}}},
      {"PsiMallRelationList", Json::array(), "GET", "/api/mall/relation/list", {}, nullptr},
      {"PsiMallRelationLookup", {"M-00000042"}, "GET", "/api/mall/relation/lookup", {{"no", "M-00000042"}}, nullptr},
      {"PsiMallRelationLookup", {"a b&c?d=1"}, "GET", "/api/mall/relation/lookup", {{"no", "a b&c?d=1"}}, nullptr},
      {"PsiMallRelationApply",
       {"S000001", "老王"},
       "POST",
       "/api/mall/relation/apply",
       {},
       {{"shop_no", "S000001"}, {"alias", "老王"}}},
      {"PsiMallRelationApplyByNo",
       {"13800000000", ""},
       "POST",
       "/api/mall/relation/apply",
       {},
       {{"merchant_no", "13800000000"}, {"alias", ""}}},
      {"PsiMallRelationAccept", {7}, "POST", "/api/mall/relation/7/accept", {}, nullptr},
      {"PsiMallRelationReject", {7}, "POST", "/api/mall/relation/7/reject", {}, nullptr},
      {"PsiMallRelationDelete", {7}, "DELETE", "/api/mall/relation/7", {}, nullptr},
      {"PsiMallRelationSetTier", {7, 3}, "PUT", "/api/mall/relation/7/tier", {}, {{"tier_id", 3}}},
      {"PsiMallListings", {""}, "GET", "/api/mall/listings", {}, nullptr},
      {"PsiMallListings", {"on"}, "GET", "/api/mall/listings", {{"status", "on"}}, nullptr},
      {"PsiMallListings", {"x&y"}, "GET", "/api/mall/listings", {{"status", "x&y"}}, nullptr},
      {"PsiMallUpdateListing",
       {5, {{"title", "新名"}, {"sale_price", 9.5}, {"tags", {"a", "b"}}}},
       "PUT",
       "/api/mall/listings/5",
       {},
       {{"title", "新名"}, {"sale_price", 9.5}, {"tags", {"a", "b"}}}},
      {"PsiMallUpdateListing", {5}, "PUT", "/api/mall/listings/5", {}, Json::object()},
      {"PsiMallOfflineListing", {5}, "POST", "/api/mall/listings/5/offline", {}, nullptr},
      {"PsiMallTiers", Json::array(), "GET", "/api/mall/price/tiers", {}, nullptr},
      {"PsiMallSaveTier",
       {0, "A", "批发", 0.9, 1},
       "POST",
       "/api/mall/price/tiers",
       {},
       {{"code", "A"}, {"name", "批发"}, {"sort", 1}, {"discount_rate", 0.9}}},
      // discount_rate only above 0
      {"PsiMallSaveTier",
       {3, "A", "批发", 0, 2},
       "PUT",
       "/api/mall/price/tiers/3",
       {},
       {{"code", "A"}, {"name", "批发"}, {"sort", 2}}},
      {"PsiMallSaveTier",
       {0, "B", "零售", -0.5, 0},
       "POST",
       "/api/mall/price/tiers",
       {},
       {{"code", "B"}, {"name", "零售"}, {"sort", 0}}},
      {"PsiMallDeleteTier", {3}, "DELETE", "/api/mall/price/tiers/3", {}, nullptr},
      {"PsiMallListingPrices", {5}, "GET", "/api/mall/listings/5/prices", {}, nullptr},
      {"PsiMallSetTierPrice",
       {5, 3, 8.8},
       "PUT",
       "/api/mall/listings/5/tier-price",
       {},
       {{"tier_id", 3}, {"price", 8.8}}},
      {"PsiMallSetSpecialPrice",
       {5, 42, 7.5},
       "PUT",
       "/api/mall/listings/5/special-price",
       {},
       {{"buyer_account_id", 42}, {"price", 7.5}}},
      {"PsiMallPriceLogs", Json::array(), "GET", "/api/mall/price/logs", {}, nullptr},
      {"PsiMallBrowseShops", Json::array(), "GET", "/api/mall/shops", {}, nullptr},
      {"PsiMallBrowseListings", {"S000001"}, "GET", "/api/mall/shops/S000001/listings", {}, nullptr},
      // one path segment, whatever the number holds
      {"PsiMallBrowseListings", {"a b&c"}, "GET", "/api/mall/shops/a%20b%26c/listings", {}, nullptr},
      {"PsiMallBrowseListings", {"x/y?z"}, "GET", "/api/mall/shops/x%2Fy%3Fz/listings", {}, nullptr},
      {"PsiMallBrowseListings", {".."}, "GET", "/api/mall/shops/%2E%2E/listings", {}, nullptr},
      {"PsiMallPlaceOrder",
       {"S000001", {{{"listing_id", 5}, {"qty", 1.5}}}, "急"},
       "POST",
       "/api/mall/orders",
       {},
       {{"shop_no", "S000001"}, {"remark", "急"}, {"items", {{{"listing_id", 5}, {"qty", 1.5}}}}}},
      {"PsiMallOrders", {"", ""}, "GET", "/api/mall/orders", {}, nullptr},
      {"PsiMallOrders", {"buyer", ""}, "GET", "/api/mall/orders", {{"role", "buyer"}}, nullptr},
      {"PsiMallOrders", {"", "pending"}, "GET", "/api/mall/orders", {{"status", "pending"}}, nullptr},
      {"PsiMallOrders",
       {"seller&x", "a b?"},
       "GET",
       "/api/mall/orders",
       {{"role", "seller&x"}, {"status", "a b?"}},
       nullptr},
      {"PsiMallSyncOrders", Json::array(), "GET", "/api/mall/orders", {}, nullptr},
      {"PsiMallOrderDetail", {"MO1"}, "GET", "/api/mall/orders/MO1", {}, nullptr},
      {"PsiMallOrderDetail", {"M/O 1?"}, "GET", "/api/mall/orders/M%2FO%201%3F", {}, nullptr},
      {"PsiMallCancelOrder", {"MO1"}, "POST", "/api/mall/orders/MO1/cancel", {}, nullptr},
      {"PsiMallRejectOrder", {"MO1", "缺货"}, "POST", "/api/mall/orders/MO1/reject", {}, {{"reason", "缺货"}}},
      {"PsiMallCloseOrder", {"a&b"}, "POST", "/api/mall/orders/a%26b/close", {}, nullptr},
      {"PsiMallReconcile", {""}, "GET", "/api/mall/orders/reconcile", {}, nullptr},
      {"PsiMallReconcile", {"buyer&x"}, "GET", "/api/mall/orders/reconcile", {{"role", "buyer&x"}}, nullptr},
      {"PsiMallOrderAfterSales", {"M/O1"}, "GET", "/api/mall/orders/M%2FO1/after-sales", {}, nullptr},
      {"PsiMallRaiseAfterSale",
       {"MO1", "return", "破损", {{{"item_id", 7}, {"title", "螺丝"}, {"ordered", 5}, {"received", 3}}}},
       "POST",
       "/api/mall/orders/MO1/after-sale",
       {},
       {{"type", "return"},
        {"note", "破损"},
        {"items", {{{"item_id", 7}, {"title", "螺丝"}, {"ordered", 5}, {"received", 3}}}}}},
      {"PsiMallRaiseAfterSale",
       {"MO1", "refund", "", Json::array()},
       "POST",
       "/api/mall/orders/MO1/after-sale",
       {},
       {{"type", "refund"}, {"note", ""}, {"items", Json::array()}}},
      {"PsiMallResolveAfterSale",
       {"a b", "agree", "已退款"},
       "POST",
       "/api/mall/orders/a%20b/after-sale/resolve",
       {},
       {{"action", "agree"}, {"resolve_note", "已退款"}}},
      {"PsiMallNotifications", {false}, "GET", "/api/mall/notifications", {}, nullptr},
      {"PsiMallNotifications", {true}, "GET", "/api/mall/notifications", {{"unread", "1"}}, nullptr},
      {"PsiMallUnreadCount", Json::array(), "GET", "/api/mall/notifications/unread-count", {}, nullptr},
      {"PsiMallMarkNotificationsRead", {{1, 2}, true}, "POST", "/api/mall/notifications/read", {}, {{"all", true}}},
      {"PsiMallMarkNotificationsRead",
       {{3, 4}, false},
       "POST",
       "/api/mall/notifications/read",
       {},
       {{"all", false}, {"ids", {3, 4}}}},
  };
  return cases;
}

// Every listed name must be bound, and the bound count must equal the list's length, so a new
// binding fails this test until it is listed.
TEST_F(MallRequest, EveryOperationIsBound) {
  const char* names[] = {"PsiMallMyNo",
                         "PsiMallGetShop",
                         "PsiMallSaveShop",
                         "PsiMallRelationList",
                         "PsiMallRelationLookup",
                         "PsiMallRelationApply",
                         "PsiMallRelationApplyByNo",
                         "PsiMallRelationAccept",
                         "PsiMallRelationReject",
                         "PsiMallRelationDelete",
                         "PsiMallRelationSetTier",
                         "PsiSyncFriendPartners",
                         "PsiMallListings",
                         "PsiMallOnlineProduct",
                         "PsiMallUpdateListing",
                         "PsiMallPushStock",
                         "PsiMallOfflineListing",
                         "PsiMallTiers",
                         "PsiMallSaveTier",
                         "PsiMallDeleteTier",
                         "PsiMallListingPrices",
                         "PsiMallSetTierPrice",
                         "PsiMallSetSpecialPrice",
                         "PsiMallPriceLogs",
                         "PsiMallBrowseShops",
                         "PsiMallBrowseListings",
                         "PsiMallPlaceOrder",
                         "PsiMallOrders",
                         "PsiMallSyncOrders",
                         "PsiMallOrderDetail",
                         "PsiMallCancelOrder",
                         "PsiMallRejectOrder",
                         "PsiMallConfirmOrder",
                         "PsiMallShipOrder",
                         "PsiMallReceiveOrder",
                         "PsiMallCloseOrder",
                         "PsiMallReconcile",
                         "PsiMallSettleOrder",
                         "PsiMallOrderAfterSales",
                         "PsiMallRaiseAfterSale",
                         "PsiMallResolveAfterSale",
                         "PsiMallNotifications",
                         "PsiMallUnreadCount",
                         "PsiMallMarkNotificationsRead"};
  for (const char* name : names) EXPECT_TRUE(bound(name)) << name;
  EXPECT_EQ(bound_count(), std::size(names));
}

TEST_F(MallRequest, PassThroughsSendTheCatalogueRequest) {
  sign_in_owner();
  const std::string token = cloud::loadSessionLocal();
  // Each case must send exactly one request whose method, path without query, query, body and both
  // headers match. The body is empty when the case's body is null, and the bearer token is the one
  // stored at sign-in.
  for (const auto& c : pass_through_cases()) {
    SCOPED_TRACE(c.op + " " + c.args.dump());
    cloud_.clear_received();
    (void)call(c.op, c.args);
    auto sent = cloud_.received();
    ASSERT_EQ(sent.size(), 1u);
    const FakeRequest& r = sent[0];
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(sent_path(r), c.path);
    EXPECT_EQ(query_of(r), c.query);
    if (c.body.is_null()) {
      EXPECT_EQ(r.body, "");
    } else {
      EXPECT_EQ(r.json(), c.body) << r.body;
    }
    // On every request, with or without a body.
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Authorization"), "Bearer " + token);
  }
}

// The fake decodes what it receives. The shop number with a space and & arrives as one path
// segment, and status x&y is sent as x%26y, so it stays one query parameter.
TEST_F(MallRequest, EscapedValuesArriveWhole) {
  sign_in_owner();
  (void)call("PsiMallBrowseListings", {"a b&c"});
  auto r = cloud_.last("/api/mall/shops/a b&c/listings");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path_segments(), (std::vector<std::string>{"api", "mall", "shops", "a b&c", "listings"}));

  (void)call("PsiMallListings", {"x&y"});
  r = cloud_.last("/api/mall/listings");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->target, "/api/mall/listings?status=x%26y");
  EXPECT_EQ(r->query.size(), 1u);
}

TEST_F(MallRequest, ListingChangesMustBeAnObject) {
  sign_in_owner();
  cloud_.clear_received();
  for (const Json& fields : {Json::array({1, 2}), Json("title"), Json(3)}) {
    // Fields given as an array, a string or a number fail the argument check. call_raw still
    // completes (ok), but the result is a failure naming the second argument, and no request is
    // sent.
    CallOutcome out = call_raw("PsiMallUpdateListing", {5, fields});
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value["success"], false) << fields.dump();
    EXPECT_EQ(out.value["message"], "调用 PsiMallUpdateListing 的第 2 个参数无效: 应为对象") << fields.dump();
  }
  EXPECT_TRUE(cloud_.received().empty());
}

TEST_F(MallRequest, WithoutATokenNothingIsSent) {
  std::int64_t product = mapped_product_with_stock();
  std::vector<std::pair<std::string, Json>> calls;
  for (const auto& c : pass_through_cases()) calls.emplace_back(c.op, c.args);
  // Operations outside the pass-through catalogue are added too, with a real product for the
  // online and push-stock calls.
  calls.emplace_back("PsiMallOnlineProduct", Json{product, 9.9, 0, 0, 0});
  calls.emplace_back("PsiMallPushStock", Json{5, product});
  calls.emplace_back("PsiSyncFriendPartners", Json::array());
  calls.emplace_back("PsiMallMyNo", Json::array());
  calls.emplace_back("PsiMallConfirmOrder", Json{"MO1"});
  calls.emplace_back("PsiMallShipOrder", Json{"MO1"});
  calls.emplace_back("PsiMallReceiveOrder", Json{"MO1", Json::array()});
  calls.emplace_back("PsiMallSettleOrder", Json{"MO1", 5, "", ""});
  // With no session, every operation, including those that also do local work, refuses with 请先登录
  // before any request, and the friend sync adds no partner.
  for (const auto& [op, args] : calls) {
    PsiResult r = call(op, args);
    EXPECT_FALSE(r.success) << op;
    EXPECT_EQ(r.message, "请先登录") << op;
  }
  EXPECT_TRUE(cloud_.received().empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE remark LIKE '线上友商%'").as_int(), 0);
}

// Replies become results like this: success, message and data come from the JSON body whatever the
// HTTP status, so a 404 carrying success true succeeds. HTML, an empty body or a JSON array gives
// a failure with an empty message and null data.
TEST_F(MallRequest, RepliesOfEveryKind) {
  sign_in_owner();
  struct Case {
    FakeReply reply;
    bool success;
    std::string message;
    Json data;
  };
  const Case cases[] = {
      {FakeReply::ok({{"name", "小店"}}, "好"), true, "好", {{"name", "小店"}}},
      {FakeReply::ok(), true, "", nullptr},
      {FakeReply::refuse("x", 500), false, "x", nullptr},  // the status is not looked at
      {FakeReply::refuse("店铺不存在"), false, "店铺不存在", nullptr},
      {FakeReply::json({{"success", true}, {"message", "m"}, {"data", {1, 2}}}, 404), true, "m", {1, 2}},
      {FakeReply::html(502), false, "", nullptr},
      {FakeReply::bytes("", 200), false, "", nullptr},
      {FakeReply::bytes("[1,2]", 200), false, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    cloud_.script("/api/mall/shop", c.reply);
    PsiResult r = call("PsiMallGetShop");
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.data, c.data);
  }
}

TEST_F(MallRequest, AClosedPortIsANetworkFailure) {
  sign_in_owner();
  std::string closed;
  {
    // The fake is destroyed at the end of the block, leaving its address with nothing behind it,
    // so the request fails as a network error with the fixed message.
    FakeCloud gone;
    closed = gone.base_url();
  }
  ScopedCloudAddress address(closed);
  PsiResult r = call("PsiMallGetShop");
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "网络连接失败，请检查网络");
}

TEST_F(MallRequest, APatchGoesThroughTheSharedClientAndItsLog) {
  sign_in_owner();
  ::testing::internal::CaptureStdout();
  // mallReq is called directly with a null body. The request still carries the JSON content type,
  // the fake answers HTTP 200 with success false, and the shared client logs a line with the
  // method, full URL and status to stdout.
  auto resp = mallReq("PATCH", "/api/mall/listings/5/stock", nullptr);
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(resp) << resp.error().message;
  EXPECT_FALSE(resp->success);  // no such listing at the fake
  auto r = cloud_.last("/api/mall/listings/5/stock");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, "PATCH");
  EXPECT_EQ(r->header("Content-Type"), "application/json");
  EXPECT_NE(out.find("[HTTP] PATCH " + cloud_.base_url() + "/api/mall/listings/5/stock -> 200 ("), std::string::npos)
      << out;
}

// The session is read on each call. After it is cleared, the second call is refused locally, so
// only one request reaches the service.
TEST_F(MallRequest, TheTokenIsReadAfreshOnEveryCall) {
  sign_in_owner();
  EXPECT_TRUE(call("PsiMallTiers").success);
  cloud::clearSessionLocal();
  EXPECT_EQ(call("PsiMallTiers").message, "请先登录");
  EXPECT_EQ(cloud_.received("/api/mall/price/tiers").size(), 1u);
}

TEST_F(MallRequest, MerchantNumberIsComputedLocally) {
  struct Case {
    std::string token;
    std::int64_t user_id;
    std::string nick, member_name;
    bool success;
    Json data;
  };
  // The number is M- plus the user id padded to 8 digits: 42 gives M-00000042, while 123456789 has
  // nine digits and gets no padding. The name is the nick, else the member name, else empty. A
  // zero or negative id, or an empty token, counts as signed out.
  const Case cases[] = {
      {"t", 42, "小店", "", true, {{"no", "M-00000042"}, {"name", "小店"}}},
      {"t", 123456789, "", "店员甲", true, {{"no", "M-123456789"}, {"name", "店员甲"}}},
      {"t", 7, "", "", true, {{"no", "M-00000007"}, {"name", ""}}},
      {"t", 0, "小店", "", false, nullptr},
      {"t", -3, "小店", "", false, nullptr},
      {"", 42, "小店", "", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user_id);
    cloud::savedSession s;
    s.token = c.token;
    s.last_user_id = c.user_id;
    s.last_nick = c.nick;
    s.member_name = c.member_name;
    // Each case writes its own session; the number is worked out from that session alone, and no
    // request is ever sent.
    ASSERT_TRUE(cloud::writeSession(s));
    PsiResult r = call("PsiMallMyNo");
    EXPECT_EQ(r.success, c.success);
    EXPECT_EQ(r.message, c.success ? "" : "请先登录");
    EXPECT_EQ(r.data, c.data);
  }
  EXPECT_TRUE(cloud_.received().empty());
}

// After a real sign-in, the number matches mall_merchant_no for the account and the name is the
// one given to sign_in_owner.
TEST_F(MallRequest, MerchantNumberOfTheSignedInOwner) {
  std::int64_t id = sign_in_owner("13800000001", "老王家");
  PsiResult r = call("PsiMallMyNo");
  ASSERT_TRUE(r.success);
  EXPECT_EQ(r.data, Json({{"no", mall_merchant_no(id)}, {"name", "老王家"}}));
}

}  // namespace
}  // namespace orlu
