// Publishing products of the open book as marketplace listings: the product
// snapshot (stock over all warehouses, untracked products, the cloud id) and
// the refresh of a listing's stock.
#include "network/mall_listings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/mall_fixture.h"

namespace orlu {
namespace {

// Each test gets two warehouses, the first of them the default.
class MallListings : public orlu::testing::MallTest {
 protected:
  void SetUp() override {
    MallTest::SetUp();
    wh1_ = exec("INSERT INTO warehouse (name, is_default) VALUES ('一号库', 1)");
    wh2_ = exec("INSERT INTO warehouse (name) VALUES ('二号库')");
  }

  // Barcode is "69" plus the code, and the name is 商品 plus the code. Spec and unit are fixed.
  // Returns the new row's id as exec gives it.
  std::int64_t add_product(const std::string& code, double sale_price, double purchase_price, int track_stock) {
    return exec(
        "INSERT INTO product (code, name, spec, unit, barcode, sale_price, purchase_price, track_stock) "
        "VALUES (?, ?, '10mm', '盒', ?, ?, ?, ?)",
        {code, "商品" + code, "69" + code, sale_price, purchase_price, track_stock});
  }
  void add_stock(std::int64_t product, std::int64_t wh, double qty, double cost) {
    exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, ?)",
         {product, wh, qty, cost});
  }
  void map_product(std::int64_t product, std::int64_t cloud_id) {
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('product', ?, ?)", {cloud_id, product});
  }
  // The body of the last listing POST, or a null Json after a failed expectation when nothing was
  // posted.
  Json published() {
    auto r = cloud_.last("/api/mall/listings");
    EXPECT_TRUE(r && r->method == "POST");
    return r ? r->json() : Json();
  }

  std::int64_t wh1_ = 0;
  std::int64_t wh2_ = 0;
};

// Quantities add up to 10 + 30 = 40. The cost is weighted by quantity: (10*2 + 30*4) / 40 = 3.5.
// The given price 15 replaces the product's 12.5, and the cloud id comes from the map.
TEST_F(MallListings, StockOverTwoWarehousesIsSummedAndWeighted) {
  sign_in_owner();
  std::int64_t p = add_product("A1", 12.5, 1.0, 1);
  add_stock(p, wh1_, 10, 2.0);
  add_stock(p, wh2_, 30, 4.0);
  map_product(p, 7001);

  PsiResult r = call("PsiMallOnlineProduct", {p, 15, 11, 2, 1});
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(published(), Json({{"product_cloud_id", 7001},
                               {"product_local_id", p},
                               {"sku_code", "A1"},
                               {"barcode", "69A1"},
                               {"title", "商品A1"},
                               {"unit", "盒"},
                               {"spec", "10mm"},
                               {"sale_price", 15},
                               {"min_price", 11},
                               {"cost_ref", 3.5},
                               {"min_order_qty", 2},
                               {"step_qty", 1},
                               {"available_qty", 40}}));
  ASSERT_EQ(cloud_.mall_listings().size(), 1u);
}

// An untracked product lists 999999 and falls back to its purchase price only when no stock row
// has a cost. A given price of 0 or below takes the product's sale price. A tracked product with
// zero stock cost lists cost 0.
TEST_F(MallListings, PublishedQuantityCostAndPrice) {
  sign_in_owner();
  struct Case {
    std::string name;
    double sale_price, purchase_price;
    int track_stock;
    std::vector<std::pair<double, double>> stock;  // per warehouse: quantity, cost
    double price_given;
    double want_qty, want_cost, want_price;
  };
  const Case cases[] = {
      {"untracked without stock: 999999 at the purchase price", 12.5, 6.0, 0, {}, 20, 999999, 6.0, 20},
      {"untracked with a stock cost keeps it", 12.5, 6.0, 0, {{5, 3.0}}, 20, 999999, 3.0, 20},
      {"a price of 0 takes the product's", 12.5, 1.0, 1, {{4, 2.0}}, 0, 4, 2.0, 12.5},
      {"a negative price takes the product's", 12.5, 1.0, 1, {{4, 2.0}}, -3, 4, 2.0, 12.5},
      {"stock without cost", 12.5, 1.0, 1, {{4, 0}}, 9, 4, 0, 9},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t p = add_product("C" + std::to_string(++n), c.sale_price, c.purchase_price, c.track_stock);
    std::int64_t wh = wh1_;
    // The first stock pair goes to the first warehouse and every later one to the second.
    for (auto [qty, cost] : c.stock) {
      add_stock(p, wh, qty, cost);
      wh = wh2_;
    }
    map_product(p, 8000 + n);
    PsiResult r = call("PsiMallOnlineProduct", {p, c.price_given, 0, 0, 0});
    EXPECT_TRUE(r.success) << r.message;
    Json body = published();
    EXPECT_EQ(body["available_qty"], c.want_qty);
    EXPECT_EQ(body["cost_ref"], c.want_cost);
    EXPECT_EQ(body["sale_price"], c.want_price);
    EXPECT_EQ(body["product_cloud_id"], 8000 + n);
  }
}

// A product with no stock rows, and one whose rows sum to 5 + -5 = 0, are both refused as out of
// stock. An untracked product is refused when both its sale price and the given price are 0, and a
// missing id is refused as absent. None of them posts a listing.
TEST_F(MallListings, RefusalsSendNoListing) {
  sign_in_owner();
  std::int64_t no_stock = add_product("N1", 12.5, 1.0, 1);
  map_product(no_stock, 7101);
  std::int64_t sold_out = add_product("N2", 12.5, 1.0, 1);
  add_stock(sold_out, wh1_, 5, 1.0);
  add_stock(sold_out, wh2_, -5, 1.0);
  map_product(sold_out, 7102);
  std::int64_t no_price = add_product("N3", 0, 1.0, 0);
  map_product(no_price, 7103);
  struct Case {
    Json args;
    std::string message;
  };
  const Case cases[] = {
      {{no_stock, 10, 0, 0, 0}, "无库存不能上线"},
      {{sold_out, 10, 0, 0, 0}, "无库存不能上线"},
      {{no_price, 0, 0, 0, 0}, "请设置商城售价"},
      {{99999, 10, 0, 0, 0}, "商品不存在"},
  };
  for (const auto& c : cases) {
    PsiResult r = call("PsiMallOnlineProduct", c.args);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, c.message);
  }
  EXPECT_TRUE(cloud_.received("/api/mall/listings").empty());
}

// A product marked deleted, with status 0, is still loaded with its cloud id and stock.
TEST_F(MallListings, AProductInTheRecycleBinIsStillRead) {
  sign_in_owner();
  std::int64_t p = add_product("D1", 12.5, 1.0, 1);
  exec("UPDATE product SET deleted_at = '2026-01-01 00:00:00', status = 0 WHERE id = ?", {p});
  add_stock(p, wh1_, 2, 1.0);
  map_product(p, 7201);
  auto snap = loadProductForMall(p);
  ASSERT_TRUE(snap) << snap.error().message;
  EXPECT_EQ(snap->CloudID, 7201);
  EXPECT_EQ(snap->AvailableQty, 2);
}

// An unmapped product triggers one master push and a pull before listing. If the map is still
// empty afterwards, the call is refused without a listing. Once the service maps it, the same call
// stores the cloud id and lists with it, and later calls skip the synchronisation.
TEST_F(MallListings, AnUnmappedProductIsSynchronisedOnce) {
  sign_in_owner();
  std::int64_t p = add_product("U1", 12.5, 1.0, 1);
  add_stock(p, wh1_, 3, 2.0);

  // The service maps nothing: one push and pull, then the refusal.
  cloud_.set_master_push_reply(Json::object());
  PsiResult r = call("PsiMallOnlineProduct", {p, 0, 0, 0, 0});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "商品尚未同步到云端，请先在商品管理中同步资料");
  EXPECT_EQ(cloud_.received("/api/sync/master/push").size(), 1u);
  EXPECT_FALSE(cloud_.received("/api/sync/master/pull").empty());
  EXPECT_TRUE(cloud_.received("/api/mall/listings").empty());

  // The service maps it: the listing goes up with the new cloud id.
  cloud_.clear_master_push_reply();
  cloud_.clear_received();
  r = call("PsiMallOnlineProduct", {p, 0, 0, 0, 0});
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(cloud_.received("/api/sync/master/push").size(), 1u);
  std::int64_t cloud_id =
      scalar("SELECT cloud_id FROM master_map WHERE table_name = 'product' AND local_id = ?", {p}).as_int();
  EXPECT_GT(cloud_id, 0);
  EXPECT_EQ(published()["product_cloud_id"], cloud_id);

  // Mapped now: no further synchronisation.
  cloud_.clear_received();
  EXPECT_TRUE(call("PsiMallOnlineProduct", {p, 0, 0, 0, 0}).success);
  EXPECT_TRUE(cloud_.received("/api/sync/master/push").empty());
}

TEST_F(MallListings, PushStockRefreshesTheListing) {
  sign_in_owner();
  std::int64_t p = add_product("S1", 12.5, 1.0, 1);
  add_stock(p, wh1_, 10, 2.0);
  map_product(p, 7301);
  ASSERT_TRUE(call("PsiMallOnlineProduct", {p, 0, 0, 0, 0}).success);
  std::int64_t listing = cloud_.mall_listings().at(0)["id"].get<std::int64_t>();

  add_stock(p, wh2_, 30, 4.0);
  PsiResult r = call("PsiMallPushStock", {listing, p});
  EXPECT_TRUE(r.success) << r.message;
  auto sent = cloud_.last("/api/mall/listings/" + std::to_string(listing) + "/stock");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "PATCH");
  EXPECT_EQ(sent->json(), Json({{"available_qty", 40}, {"cost_ref", 3.5}}));
  EXPECT_EQ(cloud_.mall_listings().at(0)["available_qty"], 40);

  // A product that is gone: nothing sent.
  cloud_.clear_received();
  r = call("PsiMallPushStock", {listing, 99999});
  EXPECT_EQ(r.message, "商品不存在");
  EXPECT_TRUE(cloud_.received().empty());
}

// A tier price is stored against the listing and logged once. Taking the listing offline moves it
// from the "on" list to the "off" list, and deleting the tier empties the tier list.
TEST_F(MallListings, ListingsTiersAndPricesAtTheService) {
  sign_in_owner();
  std::int64_t p = add_product("T1", 12.5, 1.0, 0);
  map_product(p, 7401);
  ASSERT_TRUE(call("PsiMallOnlineProduct", {p, 0, 0, 0, 0}).success);
  std::int64_t listing = cloud_.mall_listings().at(0)["id"].get<std::int64_t>();

  PsiResult tier = call("PsiMallSaveTier", {0, "VIP", "批发价", 0.9, 1});
  ASSERT_TRUE(tier.success) << tier.message;
  std::int64_t tier_id = tier.data["id"].get<std::int64_t>();
  EXPECT_TRUE(call("PsiMallSetTierPrice", {listing, tier_id, 10}).success);
  PsiResult prices = call("PsiMallListingPrices", {listing});
  ASSERT_TRUE(prices.success);
  EXPECT_EQ(prices.data["tier_prices"], Json::array({{{"tier_id", tier_id}, {"price", 10}}}));
  EXPECT_EQ(call("PsiMallTiers").data.size(), 1u);
  EXPECT_EQ(call("PsiMallPriceLogs").data.size(), 1u);

  EXPECT_TRUE(call("PsiMallOfflineListing", {listing}).success);
  EXPECT_EQ(call("PsiMallListings", {"on"}).data, Json::array());
  EXPECT_EQ(call("PsiMallListings", {"off"}).data.size(), 1u);
  EXPECT_TRUE(call("PsiMallDeleteTier", {tier_id}).success);
  EXPECT_EQ(call("PsiMallTiers").data, Json::array());
}

}  // namespace
}  // namespace orlu
