#pragma once
// Lens SKUs: one row per power combination of a lens product (sphere in the
// first attribute, cylinder in the second, near addition in the third), shown
// as a sphere × cylinder matrix with stock and storage box per cell.
#include <string>
#include <string_view>

#include "db/database.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// A power as SKUs store it: two decimals, a minus sign only for negative
// values; a value that rounds to zero is "0.00".
std::string lens_power_text(double power);

// A power text read as a number for ordering; a text that is not a number reads as 0.
double lens_power_value(std::string_view text);

// {product_id}: every SKU of the product, in any status, by the three
// attribute texts.
ActionResult ListProductSkus(db::Database& db, const std::string& params);

// {product_id, skus: [...]}: the product's SKUs become exactly the list. A SKU
// whose three powers are already there keeps its id (and so its stock rows and
// box), taking the new values and coming back into use; the others are added;
// SKUs left out are deleted. All in one transaction.
ActionResult SaveProductSkus(db::Database& db, const std::string& params);

// {product_id, warehouse_id}: the cells of the SKUs in use with the quantity in
// that warehouse (all for 0) and their box, by sphere then cylinder value.
ActionResult GetLensMatrix(db::Database& db, const std::string& params);

// {product_id}: the alert threshold, the last supplier and the last purchase
// price of each SKU. Whatever cannot be read stays zero or empty.
ActionResult GetLensRestockInfo(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
