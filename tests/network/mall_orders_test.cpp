// Marketplace orders meeting the account book: acceptance saves a sales
// order, shipment approves and shares it, receipt imports the share as a
// purchase order and approves it; repeats after a failed report reuse the
// local document, and ids the service reports are used only when this book
// pairs them with the order.
#include "network/mall_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "support/mall_orders_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu {
namespace {

using orlu::testing::FakeReply;
using orlu::testing::succeeded;

// Helpers that seed the fake service (cloud_) with marketplace orders and shares, and read back
// this book's links and request counts; me_, bob_ and wh_ are members of the base fixture and are
// not declared here.
class MallOrders : public testing::MallOrdersTest {
 protected:
  // One order item in the service's shape. Amount is qty * price, so qty 2 at price 5 gives 10.
  // local goes in product_local_sel and is 0 when the item names no local product; listing 0 means
  // the item came from no listing.
  static Json line(std::int64_t id, std::int64_t local, const std::string& code, const std::string& title, double qty,
                   double price, std::int64_t listing = 0) {
    return {{"id", id},
            {"listing_id", listing},
            {"product_cloud_id", 0},
            {"product_local_sel", local},
            {"sku_code", code},
            {"title", title},
            {"unit", ""},
            {"qty", qty},
            {"price", price},
            {"amount", qty * price}};
  }
  // An order in which Bob buys from me.
  void sold(const std::string& no, const std::string& status, Json items, const std::string& buyer_name = "Bob",
            std::int64_t so_id = 0, const std::string& share_code = "") {
    cloud_.add_mall_order({{"order_no", no},
                           {"buyer_id", bob_},
                           {"seller_id", me_},
                           {"buyer_name", buyer_name},
                           {"status", status},
                           {"share_code", share_code},
                           {"seller_local_so_id", so_id},
                           {"buyer_local_po_id", 0},
                           {"items", std::move(items)}});
  }
  // An order in which I buy from Bob, shipped with a share of Bob's sales order.
  std::string bought(const std::string& no, double qty, std::int64_t po_id = 0, bool shipped = true) {
    // Stays empty when not shipped, so the order carries no share code and receipt must refuse it,
    // as MO20 shows.
    std::string code;
    if (shipped) {
      // The shared sales order has one line of qty boxes at price 4 with amount qty * 4, so 5
      // gives 20; the receipt tests later find the received product by its code G1.
      Json payload = {{"order_no", "SO-BOB-1"},
                      {"items",
                       {{{"product_name", "钢钉"},
                         {"product_code", "G1"},
                         {"unit", "盒"},
                         {"quantity", qty},
                         {"price", 4},
                         {"amount", qty * 4},
                         {"remark", ""}}}}};
      // Bob shares the payload for 168 hours; the returned code ties the mall order to the
      // document that receipt imports.
      code = cloud_.add_share(bob_, {{"doc_type", "sales_order"},
                                     {"title", "销售单"},
                                     {"merchant_name", "Bob商行"},
                                     {"payload", payload},
                                     {"ttl_hours", 168}});
    }
    // The status follows shipped. buyer_local_po_id carries po_id so tests can make the service
    // report a purchase order id, whether or not this book linked it.
    cloud_.add_mall_order({{"order_no", no},
                           {"buyer_id", me_},
                           {"seller_id", bob_},
                           {"status", shipped ? "shipped" : "confirmed"},
                           {"share_code", code},
                           {"seller_local_so_id", 31},
                           {"buyer_local_po_id", po_id},
                           {"items", {line(501, 0, "G1", "钢钉", qty, 4)}}});
    return code;
  }
  // Saves an unapproved sales order of one unit of product at price 5 into wh_ and returns its id;
  // the remark lets tests make drafts whose text does or does not name a given mall order.
  std::int64_t draft_sales(const std::string& remark, std::int64_t product) {
    auto order = testing::sales_order(wh_, {testing::sales_line(product, 1, 5)});
    order.remark = remark;
    return saved_id(core::save_sales_order(db(), order));
  }
  // Returns the link as [role, local id, local type, status], or null when this book has none for
  // the number, so a whole link compares in one expectation.
  Json link(const std::string& no) {
    auto l = find_order_link(db(), no);
    if (!l) return nullptr;
    return {l->role, l->local_order_id, l->local_order_type, l->status};
  }
  // Counts the requests the fake received for this path.
  std::size_t sent(const std::string& path) { return cloud_.received(path).size(); }
};

// An empty cart is refused locally, before any request. A reply naming order MO7 earns a buyer
// purchase_order link with local id 0 and status pending.
TEST_F(MallOrders, PlacingSendsTheCartAndLinksANumberedOrder) {
  cloud_.clear_received();
  PsiResult r = call("PsiMallPlaceOrder", {"S000001", Json::array(), "急"});
  EXPECT_EQ(r.message, "请选择至少一项商品");
  EXPECT_TRUE(cloud_.received().empty());

  cloud_.script("/api/mall/orders", FakeReply::ok({{"order_no", "MO7"}}, "下单成功"));
  r = call("PsiMallPlaceOrder", {"S000001", {{{"listing_id", 5}, {"qty", 2}}}, "急"});
  EXPECT_TRUE(r.success);
  EXPECT_EQ(cloud_.last("/api/mall/orders")->json(),
            Json({{"shop_no", "S000001"}, {"remark", "急"}, {"items", {{{"listing_id", 5}, {"qty", 2}}}}}));
  EXPECT_EQ(link("MO7"), Json({"buyer", 0, "purchase_order", "pending"}));

  // Data missing the number, with an empty one, with a number that is not a string, or null: each
  // still succeeds with the service's message, but none adds a link, so the table keeps one row.
  for (const Json& data : {Json::object(), Json({{"order_no", ""}}), Json({{"order_no", 8}}), Json(nullptr)}) {
    cloud_.script("/api/mall/orders", FakeReply::ok(data, "下单成功"));
    r = call("PsiMallPlaceOrder", {"S000001", {{{"listing_id", 5}, {"qty", 2}}}, ""});
    EXPECT_TRUE(r.success) << data.dump();
    EXPECT_EQ(r.message, "下单成功");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM mall_order_link"), 1);
}

// Listing 999 does not exist at the fake, so its refusal text comes back as the result. MO-OLD has
// me as seller, so it lists under seller and not under buyer, and an empty role with status closed
// still finds it.
TEST_F(MallOrders, PlacingThroughTheServiceAndListingBySide) {
  std::string shop = cloud_.add_mall_shop(bob_, "Bob小店");
  cloud_.add_mall_order({{"order_no", "MO-OLD"}, {"buyer_id", bob_}, {"seller_id", me_}, {"status", "closed"}});
  PsiResult r = call("PsiMallPlaceOrder", {shop, {{{"listing_id", 999}, {"qty", 1}}}, ""});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "商品已下架");

  r = call("PsiMallOrders", {"seller", ""});
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.data["items"].size(), 1u);
  EXPECT_EQ(r.data["items"][0]["role"], "seller");
  EXPECT_EQ(call("PsiMallOrders", {"buyer", ""}).data["items"].size(), 0u);
  EXPECT_EQ(call("PsiMallOrders", {"", "closed"}).data["items"].size(), 1u);
  // Empty arguments add no query parameter; only status=closed is sent.
  EXPECT_EQ(cloud_.last("/api/mall/orders")->target, "/api/mall/orders?status=closed");
}

// The four items exercise each way a product is found: by local id, by code, by title when the
// code matches nothing, and otherwise a new product made from the item's code and title that keeps
// its quantity 4 and price 3.
TEST_F(MallOrders, ConfirmingSavesOneDraftAndReportsIt) {
  std::int64_t screw = add_product("螺丝");
  std::int64_t nut = add_product("螺母");     // code "C-螺母"
  std::int64_t washer = add_product("垫片");  // found by name
  sold("MO1", "pending",
       {line(1, screw, "X", "螺丝", 2, 5), line(2, 0, "C-螺母", "别名", 3, 1.5), line(3, 0, "NONE", "垫片", 1, 2),
        line(4, 0, "NEW-1", "新品", 4, 3)});

  PsiResult r = call("PsiMallConfirmOrder", {"MO1"});
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(count("SELECT COUNT(*) FROM sales_order"), 1);
  std::int64_t so = scalar("SELECT id FROM sales_order").as_int();
  // The remark has the form 商城订单 <number>（友商 <buyer name>）, which is what shipping later matches
  // against. The draft stays unapproved.
  EXPECT_EQ(scalar("SELECT remark FROM sales_order").as_text(), "商城订单 MO1（友商 Bob）");
  EXPECT_EQ(scalar("SELECT audit_status FROM sales_order").as_int(), 0);
  EXPECT_EQ(scalar("SELECT p.name FROM sales_order s JOIN partner p ON p.id = s.customer_id").as_text(), "Bob");
  std::int64_t fresh = scalar("SELECT id FROM product WHERE code = 'NEW-1' AND name = '新品'").as_int();
  EXPECT_GT(fresh, 0);
  auto lines = db().Query("SELECT product_id, quantity, price FROM sales_order_item ORDER BY id");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 4u);
  const std::int64_t want[] = {screw, nut, washer, fresh};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*lines)[i].get_int(0), want[i]) << i;
  EXPECT_EQ((*lines)[3].get_double(1), 4);
  EXPECT_EQ((*lines)[3].get_double(2), 3);
  // Only after the save does the confirm request carry the new id, and the link moves to
  // confirmed.
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO1/confirm")->json(), Json({{"seller_local_so_id", so}}));
  EXPECT_EQ(link("MO1"), Json({"seller", so, "sales_order", "confirmed"}));
  EXPECT_EQ(cloud_.mall_order("MO1")->at("status"), "confirmed");

  // Now "confirmed": the request goes without a body and nothing is made.
  cloud_.clear_received();
  r = call("PsiMallConfirmOrder", {"MO1"});
  // The service refuses an order that is no longer pending and its message comes back unchanged;
  // no second sales order and no second link are made.
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "订单状态不允许此操作");
  auto again = cloud_.last("/api/mall/orders/MO1/confirm");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM mall_order_link"), 1);
}

// An empty buyer name finds no partner, so customer_id is 0, and the remark keeps the empty name:
// 商城订单 MO2（友商 ）.
TEST_F(MallOrders, AnEmptyBuyerNameGivesNoCustomer) {
  std::int64_t screw = add_product("螺丝");
  sold("MO2", "pending", {line(1, screw, "", "螺丝", 1, 5)}, "");
  ASSERT_TRUE(call("PsiMallConfirmOrder", {"MO2"}).success);
  EXPECT_EQ(scalar("SELECT customer_id FROM sales_order").as_int(), 0);
  EXPECT_EQ(scalar("SELECT remark FROM sales_order").as_text(), "商城订单 MO2（友商 ）");
}

TEST_F(MallOrders, ConfirmationFailures) {
  // Data that is not an order.
  cloud_.script("/api/mall/orders/MO3", FakeReply::ok({{"items", "x"}}));
  // Items given as a string cannot be read as an order, so confirmation fails before anything is
  // saved.
  EXPECT_EQ(call("PsiMallConfirmOrder", {"MO3"}).message, "解析订单失败");
  cloud_.clear_scripts();
  // With the scripts cleared, an unknown number gets the fake's not-found message.
  EXPECT_EQ(call("PsiMallConfirmOrder", {"MO404"}).message, "订单不存在");
  // A line the save refuses: nothing is sent.
  sold("MO4", "pending", {line(1, 0, "Z", "零", 0, 5)});
  cloud_.clear_received();
  // A quantity of 0 fails the sales-order save. Its message follows the prefix, and nothing is
  // confirmed remotely or saved locally.
  EXPECT_EQ(call("PsiMallConfirmOrder", {"MO4"}).message, "生成本地销售单失败：商品数量不能为0");
  EXPECT_EQ(sent("/api/mall/orders/MO4/confirm"), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 0);
}

// A refused report leaves the saved draft linked as pending. The retry reuses that draft, so only
// one sales order exists and its id is what gets reported.
TEST_F(MallOrders, ARepeatedConfirmationReusesTheDraft) {
  std::int64_t screw = add_product("螺丝");
  sold("MO1", "pending", {line(1, screw, "", "螺丝", 2, 5)});
  cloud_.script("/api/mall/orders/MO1/confirm", FakeReply::refuse("服务繁忙"));
  PsiResult r = call("PsiMallConfirmOrder", {"MO1"});
  EXPECT_EQ(r.message, "服务繁忙");
  std::int64_t so = scalar("SELECT id FROM sales_order").as_int();
  EXPECT_EQ(link("MO1"), Json({"seller", so, "sales_order", "pending"}));

  cloud_.clear_scripts();
  ASSERT_TRUE(call("PsiMallConfirmOrder", {"MO1"}).success);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 1);
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO1/confirm")->json(), Json({{"seller_local_so_id", so}}));
  EXPECT_EQ(link("MO1"), Json({"seller", so, "sales_order", "confirmed"}));

  // A draft deleted in between is made anew.
  sold("MO5", "pending", {line(1, screw, "", "螺丝", 1, 5)});
  cloud_.script("/api/mall/orders/MO5/confirm", FakeReply::refuse("服务繁忙"));
  (void)call("PsiMallConfirmOrder", {"MO5"});
  // Deleting the draft leaves the pending link pointing at a missing id; the retry must then save
  // a new draft.
  exec("DELETE FROM sales_order WHERE remark LIKE '商城订单 MO5%'");
  cloud_.clear_scripts();
  ASSERT_TRUE(call("PsiMallConfirmOrder", {"MO5"}).success);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order WHERE remark LIKE '商城订单 MO5%'"), 1);
}

// Two threads confirm the same pending order at once. However they interleave, only one sales
// order is saved and the order ends confirmed.
TEST_F(MallOrders, TwoConfirmationsAtOnceSaveOneSalesOrder) {
  std::int64_t screw = add_product("螺丝");
  sold("MO1", "pending", {line(1, screw, "", "螺丝", 2, 5)});
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([this] { (void)call("PsiMallConfirmOrder", {"MO1"}); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 1);
  EXPECT_EQ(cloud_.mall_order("MO1")->at("status"), "confirmed");
}

TEST_F(MallOrders, ShippingApprovesSharesAndPushesListingStock) {
  std::int64_t screw = add_product("螺丝");
  std::int64_t nut = add_product("螺母");
  set_stock(screw, wh_, 10, 1);
  set_stock(nut, wh_, 10, 1);
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('product', 9001, ?)", {screw});
  // Both products start with 10 in stock and the screw is mapped to cloud product 9001. The first
  // item has listing 77 and the local screw, the second has the nut and no listing, and the third
  // has listing 78 but no local product, so confirmation finds the screw by title.
  sold("MO1", "pending",
       {line(1, screw, "", "螺丝", 2, 5, 77), line(2, nut, "", "螺母", 3, 1, 0), line(3, 0, "", "螺丝", 1, 5, 78)});
  ASSERT_TRUE(call("PsiMallConfirmOrder", {"MO1"}).success);
  std::int64_t so = scalar("SELECT id FROM sales_order").as_int();
  cloud_.clear_received();

  // Shipping approves the draft so stock goes out, makes exactly one share of it, reports the
  // share code with the sales order id, and marks the link shipped.
  PsiResult r = call("PsiMallShipOrder", {"MO1"});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(scalar("SELECT audit_status FROM sales_order").as_int(), 1);
  EXPECT_EQ(stock_qty(screw, wh_), 7);  // 2 + 1 for the line made from a new lookup of 螺丝
  EXPECT_EQ(stock_qty(nut, wh_), 7);
  ASSERT_EQ(cloud_.shares().size(), 1u);
  const std::string code = cloud_.shares()[0].code;
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO1/ship")->json(), Json({{"share_code", code}, {"seller_local_so_id", so}}));
  EXPECT_EQ(link("MO1"), Json({"seller", so, "sales_order", "shipped"}));
  // One stock refresh: the only line with both a listing and a local product.
  EXPECT_EQ(sent("/api/mall/listings/77/stock"), 1u);
  EXPECT_EQ(sent("/api/mall/listings/78/stock"), 0u);
  EXPECT_EQ(cloud_.last("/api/mall/listings/77/stock")->method, "PATCH");
}

// The draft is approved here, taking stock from 10 to 9, and the order already holds share code
// OLD1 and the id. Shipping therefore makes no share, reports OLD1, and leaves stock at 9 with no
// second deduction.
TEST_F(MallOrders, ShippingAnApprovedOrderWithAShareCodeGoesStraightToTheService) {
  std::int64_t screw = add_product("螺丝");
  set_stock(screw, wh_, 10, 1);
  std::int64_t so = draft_sales("商城订单 MO6（友商 Bob）", screw);
  ASSERT_TRUE(succeeded(core::approve_sales_order(db(), so)));
  sold("MO6", "confirmed", {line(1, screw, "", "螺丝", 1, 5)}, "Bob", so, "OLD1");

  PsiResult r = call("PsiMallShipOrder", {"MO6"});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_TRUE(cloud_.shares().empty());
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO6/ship")->json(),
            Json({{"share_code", "OLD1"}, {"seller_local_so_id", so}}));
  EXPECT_EQ(stock_qty(screw, wh_), 9);
}

// Each case is refused before any ship request: no local id, an id whose remark names no mall
// order, one naming MO88 rather than MO8, and a draft whose product has no stock. Afterwards
// nothing is approved, the screw still has 10 and no share exists.
TEST_F(MallOrders, ShippingRefusals) {
  std::int64_t screw = add_product("螺丝");
  set_stock(screw, wh_, 10, 1);
  std::int64_t stranger = draft_sales("散客", screw);
  std::int64_t lookalike = draft_sales("商城订单 MO88（友商 Bob）", screw);
  // A remark of just 商城订单 MO9, without the buyer part, still counts as matching, so this case gets
  // as far as the stock check.
  std::int64_t short_of_stock = draft_sales("商城订单 MO9", add_product("缺货"));
  struct Case {
    std::string no;
    std::int64_t so_id;
    std::string message;
  };
  const Case cases[] = {
      {"MO7", 0, "未找到本地销售单，请先接单"},
      {"MO8", stranger, "本地单据与商城订单不匹配"},
      {"MO8", lookalike, "本地单据与商城订单不匹配"},
      {"MO9", short_of_stock, "出库失败：库存不足，无法审核：缺货 当前库存 0，需出库 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no);
    // Each order reports its case's sales order id.
    sold(c.no, "confirmed", {line(1, screw, "", "螺丝", 1, 5)}, "Bob", c.so_id);
    cloud_.clear_received();
    PsiResult r = call("PsiMallShipOrder", {c.no});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(sent("/api/mall/orders/" + c.no + "/ship"), 0u);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order WHERE audit_status = 1"), 0);
  EXPECT_EQ(stock_qty(screw, wh_), 10);
  EXPECT_TRUE(cloud_.shares().empty());
}

// An order that has not shipped has no share, so receipt refuses it without importing. A shipped
// one imports the share as a purchase order, approves it (5 boxes of G1 into wh_), reports the id
// with the items as given, marks the link received, and the fake records the received quantity.
TEST_F(MallOrders, ReceivingImportsApprovesAndReports) {
  cloud_.clear_received();
  bought("MO20", 5, 0, false);
  EXPECT_EQ(call("PsiMallReceiveOrder", {"MO20", Json::array()}).message, "对方尚未发货，无法验收");
  EXPECT_EQ(sent("/api/share/import"), 0u);

  bought("MO21", 5);
  Json items = {{{"item_id", 501}, {"received_qty", 5}}};
  PsiResult r = call("PsiMallReceiveOrder", {"MO21", items});
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 1);
  std::int64_t po = scalar("SELECT id FROM purchase_order").as_int();
  EXPECT_EQ(scalar("SELECT audit_status FROM purchase_order").as_int(), 1);
  std::int64_t nail = scalar("SELECT id FROM product WHERE code = 'G1'").as_int();
  EXPECT_EQ(stock_qty(nail, wh_), 5);
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO21/receive")->json(), Json({{"buyer_local_po_id", po}, {"items", items}}));
  EXPECT_EQ(link("MO21"), Json({"buyer", po, "purchase_order", "received"}));
  EXPECT_EQ(cloud_.mall_order("MO21")->at("items")[0]["received_qty"], 5);
}

TEST_F(MallOrders, ARepeatedReceiptImportsOnceAndBooksOnce) {
  bought("MO22", 6);
  cloud_.script("/api/mall/orders/MO22/receive", FakeReply::refuse("服务繁忙"));
  // A refused report still leaves the imported purchase order linked as pending.
  EXPECT_EQ(call("PsiMallReceiveOrder", {"MO22", Json::array()}).message, "服务繁忙");
  std::int64_t po = scalar("SELECT id FROM purchase_order").as_int();
  EXPECT_EQ(link("MO22"), Json({"buyer", po, "purchase_order", "pending"}));

  cloud_.clear_scripts();
  cloud_.clear_received();
  // The retry neither imports the share again nor books stock twice: one purchase order remains
  // and stock is 6, not 12.
  ASSERT_TRUE(call("PsiMallReceiveOrder", {"MO22", Json::array()}).success);
  EXPECT_EQ(sent("/api/share/import"), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 1);
  std::int64_t nail = scalar("SELECT id FROM product WHERE code = 'G1'").as_int();
  EXPECT_EQ(stock_qty(nail, wh_), 6);
  EXPECT_EQ(link("MO22"), Json({"buyer", po, "purchase_order", "received"}));
}

// Both orders report a local purchase order id, but only MO23's is linked in this book. MO24's
// unlinked id is refused and stays unapproved. MO23's is approved in place without an import,
// adding 3 to stock and making no third purchase order.
TEST_F(MallOrders, AReportedPurchaseOrderIsUsedOnlyWhenLinked) {
  std::int64_t nail = add_product("钢钉");
  auto make = [&] {
    return saved_id(
        core::save_purchase_order(db(), testing::purchase_order(wh_, {testing::purchase_line(nail, 3, 4)})));
  };
  std::int64_t linked = make();
  std::int64_t unrelated = make();
  upsertOrderLink(db(), "MO23", "buyer", linked, "purchase_order", "pending");
  bought("MO23", 3, linked);
  bought("MO24", 3, unrelated);
  cloud_.clear_received();

  PsiResult r = call("PsiMallReceiveOrder", {"MO24", Json::array()});
  EXPECT_EQ(r.message, "本地单据与商城订单不匹配");
  EXPECT_EQ(scalar("SELECT audit_status FROM purchase_order WHERE id = ?", {unrelated}).as_int(), 0);
  EXPECT_EQ(sent("/api/mall/orders/MO24/receive"), 0u);

  r = call("PsiMallReceiveOrder", {"MO23", Json::array()});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(sent("/api/share/import"), 0u);
  EXPECT_EQ(scalar("SELECT audit_status FROM purchase_order WHERE id = ?", {linked}).as_int(), 1);
  EXPECT_EQ(stock_qty(nail, wh_), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 2);
}

// Writing a link for a number that already has one replaces the row, so one row remains with the
// latest values and a synced_at time. mall_order_path escapes the number as one segment, turning
// '/' into %2F and a space into %20.
TEST_F(MallOrders, ALinkWriteReplacesTheRow) {
  upsertOrderLink(db(), "MO30", "buyer", 0, "purchase_order", "pending");
  upsertOrderLink(db(), "MO30", "seller", 12, "sales_order", "shipped");
  EXPECT_EQ(count("SELECT COUNT(*) FROM mall_order_link"), 1);
  EXPECT_EQ(link("MO30"), Json({"seller", 12, "sales_order", "shipped"}));
  EXPECT_FALSE(scalar("SELECT synced_at FROM mall_order_link").as_text().empty());
  EXPECT_EQ(mall_order_path("a/b c"), "/api/mall/orders/a%2Fb%20c");
}

}  // namespace
}  // namespace orlu
