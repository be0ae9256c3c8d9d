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

#include "db/database.h"
#include "industry/plugin.h"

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

// The actions of boxes and bindings.
ActionResult generateBoxes(db::Database& db, const std::string& params);
ActionResult bindLocationSku(db::Database& db, const std::string& params);
ActionResult unbindLocationSku(db::Database& db, const std::string& params);
ActionResult findSkuLocations(db::Database& db, const std::string& params);
ActionResult getLocationSku(db::Database& db, const std::string& params);

}  // namespace orlu::industry::warehousing
