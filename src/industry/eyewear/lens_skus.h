#pragma once
// Lens SKUs: one row per power combination of a lens product (sphere in the
// first attribute, cylinder in the second, near addition in the third), shown
// as a sphere × cylinder matrix with stock and storage box per cell.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// A power as SKUs store it: two decimals, a minus sign only for negative
// values; a value that rounds to zero is "0.00".
std::string lens_power_text(double power);

// A power text read as a number for ordering; a text that is not a number reads as 0.
double lens_power_value(std::string_view text);

// The lens product an action is about; 0 is refused as "product_id 必填".
struct LensProduct {
  std::int64_t product_id = 0;
};
ORLU_ACTION_PARAMS(LensProduct, product_id)

// Every SKU of the product, in any status, by the three attribute texts.
Result<Rows> ListProductSkus(db::Database& db, const LensProduct& params);

// One SKU of a save: its three powers (and their names) with its own values.
struct SkuEntry {
  std::string attr1_name;
  std::string attr1_value;
  std::string attr2_name;
  std::string attr2_value;
  std::string attr3_name;
  std::string attr3_value;
  double purchase_price = 0;
  double sale_price = 0;
  std::string barcode;
  std::string batch_no;
  std::string expiry_date;
};
ORLU_ACTION_PARAMS(SkuEntry, attr1_name, attr1_value, attr2_name, attr2_value, attr3_name, attr3_value, purchase_price,
                   sale_price, barcode, batch_no, expiry_date)

struct ProductSkus {
  std::int64_t product_id = 0;
  std::vector<SkuEntry> skus;
};
ORLU_ACTION_PARAMS(ProductSkus, product_id, skus)

// {product_id, skus: [...]}: the product's SKUs become exactly the list. A SKU
// whose three powers are already there keeps its id (and so its stock rows and
// box), taking the new values and coming back into use; the others are added;
// SKUs left out are deleted. All in one transaction; the number of SKUs in
// the list.
Result<std::size_t> SaveProductSkus(db::Database& db, const ProductSkus& params);

struct LensMatrixFilter {
  std::int64_t product_id = 0;
  std::int64_t warehouse_id = 0;
};
ORLU_ACTION_PARAMS(LensMatrixFilter, product_id, warehouse_id)

// {product_id, warehouse_id}: the cells of the SKUs in use with the quantity in
// that warehouse (all for 0) and their box, by sphere then cylinder value.
struct LensCell {
  std::int64_t sku_id = 0;
  std::string sph;
  std::string cyl;
  std::string add;
  double sale_price = 0;
  double quantity = 0;
  std::int64_t location_id = 0;  // the SKU's storage box, 0 = none
  std::string location;
};
ORLU_JSON_FIELDS(LensCell, sku_id, sph, cyl, add, sale_price, quantity, location_id, location)
Result<std::vector<LensCell>> GetLensMatrix(db::Database& db, const LensMatrixFilter& params);

// {product_id}: the alert threshold, the last supplier and the last purchase
// price of each SKU. Whatever cannot be read stays zero or empty.
struct RestockInfo {
  std::int64_t sku_min_qty = 0;
  std::int64_t alert_active = 0;
  std::string alert_mode;
  std::int64_t supplier_id = 0;
  std::string supplier_name;
  // SKU id as decimal text → the price of its latest approved purchase.
  Json last_prices = Json::object();
};
ORLU_JSON_FIELDS(RestockInfo, sku_min_qty, alert_active, alert_mode, supplier_id, supplier_name, last_prices)
Result<RestockInfo> GetLensRestockInfo(db::Database& db, const LensProduct& params);

}  // namespace orlu::industry::eyewear
