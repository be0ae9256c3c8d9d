#pragma once
// Numbered box cells generated in bulk under a node, and the binding of a
// cell (a bin or a box) to a product or one SKU of a product:
// (bound_product_id, bound_sku_id) is (0, 0) for nothing, (product, 0) for
// the whole product, (product, SKU) for one SKU (product_sku.id). A cell
// holds one binding; the same product or SKU may be bound to several cells.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

// The readable path of a location: the names of the nodes on its path, from
// the root down to itself, joined with "/"; empty names and ids that match no
// node are left out. "" when the location cannot be read.
std::string locationPathName(db::Queryer& q, std::int64_t location_id);
// The same for a stored path ("/1/5/23/"), its nodes read at once; and for
// many paths, the nodes of all of them read at once.
std::string path_names(db::Queryer& q, std::string_view path);
std::vector<std::string> path_names(db::Queryer& q, const std::vector<std::string>& paths);

// Whether the database lists a table of that name; false when the lookup
// fails. Optional tables (product_sku of eyewear books) are probed with it.
bool tableExists(db::Queryer& q, std::string_view table);

// The label of a SKU: its attribute values that are not blank, as stored,
// joined with "/".
std::string sku_label(const std::string& attr1, const std::string& attr2, const std::string& attr3);

// One cell found for a product or SKU, with the quantity it holds of its
// binding.
struct SkuLocationRow {
  std::int64_t location_id = 0;
  std::string code;
  std::string name;
  std::string path_name;
  double quantity = 0;
};
ORLU_JSON_FIELDS(SkuLocationRow, location_id, code, name, path_name, quantity)

// What a cell is bound to, by name, and the quantity it holds of it.
struct LocationSku {
  std::int64_t location_id = 0;
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  std::string product_name;
  std::string sku_label;
  std::string path_name;
  double quantity = 0;
};
ORLU_JSON_FIELDS(LocationSku, location_id, product_id, sku_id, product_name, sku_label, path_name, quantity)

// ---- action parameters ----

// The box cells to generate under a node: codes `prefix` followed by the
// numbers start to end, padded to `digits`.
struct BoxRange {
  std::int64_t parent_id = 0;
  std::string prefix;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t digits = 0;
};
ORLU_ACTION_PARAMS(BoxRange, parent_id, prefix, start, end, digits)

// The product and SKU a box cell is bound to.
struct BindParams {
  std::int64_t location_id = 0;
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
};
ORLU_ACTION_PARAMS(BindParams, location_id, product_id, sku_id)

// One cell, by its location id.
struct CellParams {
  std::int64_t location_id = 0;
};
ORLU_ACTION_PARAMS(CellParams, location_id)

// The product and SKU whose cells are looked up.
struct SkuParams {
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
};
ORLU_ACTION_PARAMS(SkuParams, product_id, sku_id)

// The actions of boxes and bindings.
[[nodiscard]] Result<Created> generateBoxes(db::Database& db, const BoxRange& p);
// "已生成 3 个盒格"
std::string generated_boxes_text(const Created& generated);
[[nodiscard]] Status bindLocationSku(db::Database& db, const BindParams& p);
[[nodiscard]] Status unbindLocationSku(db::Database& db, const CellParams& p);
[[nodiscard]] Result<std::vector<SkuLocationRow>> findSkuLocations(db::Database& db, const SkuParams& p);
[[nodiscard]] Result<LocationSku> getLocationSku(db::Database& db, const CellParams& p);

}  // namespace orlu::industry::warehousing
