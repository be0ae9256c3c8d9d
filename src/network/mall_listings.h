#pragma once
// The user's marketplace listings, published from products of the open book,
// with price tiers, tier and special prices and the price log.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "network/mall_request.h"

namespace orlu {

// What a listing is published and refreshed from; never sent as such.
struct mallProductSnapshot {
  std::int64_t CloudID = 0;  // the product's id at the service
  std::string Code;
  std::string Name;
  std::string Spec;
  std::string Unit;
  std::string Barcode;
  double SalePrice = 0;
  double AvailableQty = 0;
  double CostRef = 0;
  std::int64_t TrackStock = 1;  // 0: stock not tracked
};

// The available quantity of an untracked product.
inline constexpr double kUntrackedAvailableQty = 999999;

// The product of the open book (whatever its status, recycle bin included)
// with its stock over all warehouses: the quantity summed, the reference
// cost weighted by quantity (0 without stock). An untracked product counts
// 999999 available and, at a reference cost of 0, its purchase price. A
// product without a cloud id starts one full master-data synchronisation
// and is looked up again.
// Errors: no open book; "商品不存在"; "商品尚未同步到云端，请先在商品管理中同步资料".
[[nodiscard]] Result<mallProductSnapshot> loadProductForMall(std::int64_t product_id);

// The changes of a listing: names and values of a JSON object, kept in the
// caller's order. Anything but an object (or nothing) does not read.
struct ListingFields {
  Json value = Json::object();
};
inline void from_json(const Json& j, ListingFields& f) {
  if (!j.is_object()) throw std::invalid_argument("应为对象");
  f.value = j;
}

// GET /api/mall/listings, with ?status= when the status is not empty.
[[nodiscard]] Result<cloud::ServiceReply> mall_listings(const std::string& status);
// Publishes a product: POST /api/mall/listings with the snapshot. A tracked
// product without stock is refused ("无库存不能上线"); a sale price of 0 or
// less takes the product's, and without one "请设置商城售价".
[[nodiscard]] Result<cloud::ServiceReply> mall_online_product(std::int64_t product_id, double sale_price,
                                                              double min_price, double min_order_qty, double step_qty);
// PUT /api/mall/listings/{id} with the fields as the body.
[[nodiscard]] Result<cloud::ServiceReply> mall_update_listing(std::int64_t listing_id, const ListingFields& fields);
// PATCH /api/mall/listings/{id}/stock {available_qty, cost_ref} from a fresh
// snapshot of the product.
[[nodiscard]] Result<cloud::ServiceReply> mall_push_stock(std::int64_t listing_id, std::int64_t product_id);
// POST /api/mall/listings/{id}/offline.
[[nodiscard]] Result<cloud::ServiceReply> mall_offline_listing(std::int64_t listing_id);

// GET /api/mall/price/tiers.
[[nodiscard]] Result<cloud::ServiceReply> mall_tiers();
// POST /api/mall/price/tiers (id 0) or PUT /api/mall/price/tiers/{id}:
// {code, name, sort}, and `discount_rate` only when it is above 0.
[[nodiscard]] Result<cloud::ServiceReply> mall_save_tier(std::int64_t id, const std::string& code,
                                                         const std::string& name, double discount_rate,
                                                         std::int64_t sort);
// DELETE /api/mall/price/tiers/{id}.
[[nodiscard]] Result<cloud::ServiceReply> mall_delete_tier(std::int64_t id);
// GET /api/mall/listings/{id}/prices.
[[nodiscard]] Result<cloud::ServiceReply> mall_listing_prices(std::int64_t listing_id);
// PUT /api/mall/listings/{id}/tier-price {tier_id, price}.
[[nodiscard]] Result<cloud::ServiceReply> mall_set_tier_price(std::int64_t listing_id, std::int64_t tier_id,
                                                              double price);
// PUT /api/mall/listings/{id}/special-price {buyer_account_id, price}.
[[nodiscard]] Result<cloud::ServiceReply> mall_set_special_price(std::int64_t listing_id, std::int64_t buyer_account_id,
                                                                 double price);
// GET /api/mall/price/logs.
[[nodiscard]] Result<cloud::ServiceReply> mall_price_logs();

}  // namespace orlu
