/*
 * Reads a product and its stock from the open book into a snapshot, then talks to the marketplace
 * service through mall_request with paths under /api/mall. Publishing and stock pushes both
 * rebuild the snapshot, so they always send the book's current quantity and reference cost. The
 * other calls only shape a path and a body. Loading a snapshot needs the product's cloud id and
 * may run a master-data synchronisation to get it.
 */
#include "network/mall_listings.h"

#include <fmt/format.h>

#include "books/current_book.h"
#include "cloud/http_client.h"
#include "db/master_map.h"
#include "network/mall_request.h"
#include "sync/master_sync.h"

namespace orlu {

namespace {

std::string listing_path(std::int64_t id) { return fmt::format("/api/mall/listings/{}", id); }

std::int64_t product_cloud_id(db::Queryer& q, std::int64_t product_id) {
  // A product with no mapping counts as cloud id 0, which loadProductForMall treats as not yet
  // synchronised.
  return db::mapLocalToCloud(q, "product", product_id).value_or(0);
}

}  // namespace

Result<mallProductSnapshot> loadProductForMall(std::int64_t product_id) {
  auto handle = books::psiGetDB();
  if (!handle) return std::unexpected(handle.error());
  db::Database& q = **handle;

  auto row = q.QueryRow(
      "SELECT code, name, spec, unit, barcode, sale_price, COALESCE(track_stock, 1), purchase_price "
      "FROM product WHERE id = ?",
      {product_id});
  // A failed query and a missing row both end as the same not-found error.
  if (!row || !*row) return fail("商品不存在");
  const db::Row& p = **row;
  mallProductSnapshot s;
  s.Code = p.get_text(0);
  s.Name = p.get_text(1);
  s.Spec = p.get_text(2);
  s.Unit = p.get_text(3);
  s.Barcode = p.get_text(4);
  s.SalePrice = p.get_double(5);
  s.TrackStock = p.get_int(6);

  auto stock = q.QueryRow(
      "SELECT COALESCE(SUM(quantity), 0), COALESCE(SUM(quantity * cost_price), 0) FROM stock WHERE product_id = ?",
      {product_id});
  if (stock && *stock) {
    const double qty = (*stock)->get_double(0);
    const double value = (*stock)->get_double(1);
    s.AvailableQty = qty;
    // The reference cost is the quantity-weighted average: rows of 10 at 2.0 and 30 at 3.0 sum to
    // 40 and 110, so the cost is 110 / 40 = 2.75. A total quantity of 0 gives 0 instead of
    // dividing by zero.
    s.CostRef = qty != 0 ? value / qty : 0;
  }
  // Untracked products ignore the stock sum and report the fixed large quantity. They fall back to
  // the purchase price only when the stock gave no cost.
  if (s.TrackStock == 0) {
    s.AvailableQty = kUntrackedAvailableQty;
    if (s.CostRef == 0) s.CostRef = p.get_double(7);
  }

  // The map table is ensured before the lookup. When no cloud id is mapped, one synchronisation
  // runs with its result ignored, and the lookup is repeated once; a result that is still 0 ends
  // in the error below.
  db::ensureMasterMap(q);
  s.CloudID = product_cloud_id(q, product_id);
  if (s.CloudID == 0) {
    (void)sync::sync_master_data();
    s.CloudID = product_cloud_id(q, product_id);
  }
  if (s.CloudID == 0) return fail("商品尚未同步到云端，请先在商品管理中同步资料");
  return s;
}

Result<cloud::ServiceReply> mall_listings(const std::string& status) {
  std::string path = "/api/mall/listings";
  if (!status.empty()) path += "?status=" + cloud::query_escape(status);
  return mall_request("GET", path);
}

Result<cloud::ServiceReply> mall_online_product(std::int64_t product_id, double sale_price, double min_price,
                                                double min_order_qty, double step_qty) {
  auto snap = loadProductForMall(product_id);
  if (!snap) return std::unexpected(snap.error());
  // Only tracked products are refused for a quantity of 0 or less; untracked ones always carry the
  // fixed large quantity.
  if (snap->TrackStock != 0 && snap->AvailableQty <= 0) return fail("无库存不能上线");
  // e.g. sale_price 0 with a product price of 12.5 sends 12.5; when both are 0 or less the call is
  // refused.
  double price = sale_price > 0 ? sale_price : snap->SalePrice;
  if (price <= 0) return fail(ErrorKind::invalid_input, "请设置商城售价");
  // min_price, min_order_qty and step_qty are passed through as given; price, cost and quantity
  // come from the snapshot.
  Json body = {{"product_cloud_id", snap->CloudID},
               {"product_local_id", product_id},
               {"sku_code", snap->Code},
               {"barcode", snap->Barcode},
               {"title", snap->Name},
               {"unit", snap->Unit},
               {"spec", snap->Spec},
               {"sale_price", price},
               {"min_price", min_price},
               {"cost_ref", snap->CostRef},
               {"min_order_qty", min_order_qty},
               {"step_qty", step_qty},
               {"available_qty", snap->AvailableQty}};
  return mall_request("POST", "/api/mall/listings", &body);
}

Result<cloud::ServiceReply> mall_update_listing(std::int64_t listing_id, const ListingFields& fields) {
  // The fields object is sent as the body as it stands; from_json has already refused anything but
  // an object.
  return mall_request("PUT", listing_path(listing_id), &fields.value);
}

Result<cloud::ServiceReply> mall_push_stock(std::int64_t listing_id, std::int64_t product_id) {
  auto snap = loadProductForMall(product_id);
  if (!snap) return std::unexpected(snap.error());
  // Only quantity and reference cost are pushed, taken from a fresh snapshot, so the snapshot's
  // not-found and cloud-id errors can end this call too.
  Json body = {{"available_qty", snap->AvailableQty}, {"cost_ref", snap->CostRef}};
  return mall_request("PATCH", listing_path(listing_id) + "/stock", &body);
}

Result<cloud::ServiceReply> mall_offline_listing(std::int64_t listing_id) {
  return mall_request("POST", listing_path(listing_id) + "/offline");
}

Result<cloud::ServiceReply> mall_tiers() { return mall_request("GET", "/api/mall/price/tiers"); }

Result<cloud::ServiceReply> mall_save_tier(std::int64_t id, const std::string& code, const std::string& name,
                                           double discount_rate, std::int64_t sort) {
  Json body = {{"code", code}, {"name", name}, {"sort", sort}};
  // A rate of 0 or less leaves discount_rate out of the body. Id 0 creates a tier; any other id
  // replaces that tier.
  if (discount_rate > 0) body["discount_rate"] = discount_rate;
  if (id != 0) return mall_request("PUT", fmt::format("/api/mall/price/tiers/{}", id), &body);
  return mall_request("POST", "/api/mall/price/tiers", &body);
}

Result<cloud::ServiceReply> mall_delete_tier(std::int64_t id) {
  return mall_request("DELETE", fmt::format("/api/mall/price/tiers/{}", id));
}

Result<cloud::ServiceReply> mall_listing_prices(std::int64_t listing_id) {
  return mall_request("GET", listing_path(listing_id) + "/prices");
}

Result<cloud::ServiceReply> mall_set_tier_price(std::int64_t listing_id, std::int64_t tier_id, double price) {
  Json body = {{"tier_id", tier_id}, {"price", price}};
  return mall_request("PUT", listing_path(listing_id) + "/tier-price", &body);
}

Result<cloud::ServiceReply> mall_set_special_price(std::int64_t listing_id, std::int64_t buyer_account_id,
                                                   double price) {
  Json body = {{"buyer_account_id", buyer_account_id}, {"price", price}};
  return mall_request("PUT", listing_path(listing_id) + "/special-price", &body);
}

Result<cloud::ServiceReply> mall_price_logs() { return mall_request("GET", "/api/mall/price/logs"); }

}  // namespace orlu
