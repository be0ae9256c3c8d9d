#pragma once
// The storage boxes that lens SKUs are bound to. Boxes belong to the
// warehousing module's location tree (`wh_location`); the eyewear module only
// reads it, and only when the book has the table. A box's readable path is
// the names of its ancestors and its own, joined by "/".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/queryer.h"

namespace orlu::industry::eyewear {

// Location id written as decimal text → the location's name.
using LocationNames = std::unordered_map<std::string, std::string>;

// The box bound to a SKU: its location id and readable path; 0 and empty
// when the SKU has none.
struct SkuLocation {
  std::int64_t location_id = 0;
  std::string path_name;
};

// Whether the book has the location table.
bool whLocationExists(db::Queryer& q);

// The names of every location; empty when they cannot be read.
LocationNames locationNames(db::Queryer& q);

// "/1/5/12/" → "仓A/货架5/盒12": each id replaced by its name; ids without a
// name are left out.
std::string pathToNames(std::string_view path, const LocationNames& names);

// The box of every SKU of the product that has one (the first location the
// query returns when several are bound to one SKU). Empty without the
// location table or when it cannot be read.
std::map<std::int64_t, SkuLocation> skuBoxPaths(db::Queryer& q, std::int64_t product_id);

// What one action reads of the location table at most once, however many
// SKUs it looks up.
class LocationLookup {
 public:
  explicit LocationLookup(db::Queryer& q) : q_(q) {}
  bool table_exists();
  const LocationNames& names();
  db::Queryer& queryer() { return q_; }

 private:
  db::Queryer& q_;
  std::optional<bool> exists_;
  std::optional<LocationNames> names_;
};

// The box of one SKU: the bound location with the lowest id. 0 and empty for
// an id of 0 or less, without the location table, or when it cannot be read.
SkuLocation skuBoxPath(LocationLookup& locations, std::int64_t sku_id);

}  // namespace orlu::industry::eyewear
