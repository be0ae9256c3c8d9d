/*
 * Reads, and never writes, the location table to turn the boxes bound to SKUs into readable paths.
 * skuBoxPaths serves one product at once: it checks for the table, fetches every bound location of
 * the product's SKUs in one query, and reads all names only when a row came back. LocationLookup
 * carries the existence check and the name map across many skuBoxPath calls, so each is read once
 * per lookup object while each SKU still costs one query.
 */
#include "industry/eyewear/sku_locations.h"

#include <string>

namespace orlu::industry::eyewear {

bool whLocationExists(db::Queryer& q) {
  auto rows = q.QueryRow("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'wh_location'");
  return rows && *rows && (*rows)->get_int(0) > 0;
}

LocationNames locationNames(db::Queryer& q) {
  LocationNames names;
  auto rows = q.Query("SELECT id, name FROM wh_location");
  if (!rows) return names;
  for (const auto& row : *rows) names[std::to_string(row.get_int(0))] = row.get_text(1);
  return names;
}

// Outer slashes are trimmed first so no empty segment starts or ends the walk; with names {1:"A",
// 5:"B"}, "/1/5/12/" becomes "1/5/12", then "A", then "A/B", and 12, having no name, adds nothing.
std::string pathToNames(std::string_view path, const LocationNames& names) {
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  std::string out;
  while (!path.empty()) {
    auto cut = path.find('/');
    auto id = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
    auto it = names.find(std::string(id));
    if (it == names.end() || it->second.empty()) continue;
    if (!out.empty()) out += '/';
    out += it->second;
  }
  return out;
}

std::map<std::int64_t, SkuLocation> skuBoxPaths(db::Queryer& q, std::int64_t product_id) {
  std::map<std::int64_t, SkuLocation> boxes;
  if (!whLocationExists(q)) return boxes;
  auto rows = q.Query(
      "SELECT bound_sku_id, id, path FROM wh_location "
      "WHERE bound_sku_id IN (SELECT id FROM product_sku WHERE product_id = ?)",
      {product_id});
  if (!rows || rows->empty()) return boxes;
  const auto names = locationNames(q);
  for (const auto& row : *rows) {
    boxes.try_emplace(row.get_int(0), SkuLocation{row.get_int(1), pathToNames(row.get_text(2), names)});
  }
  return boxes;
}

bool LocationLookup::table_exists() {
  if (!exists_) exists_ = whLocationExists(q_);
  return *exists_;
}

const LocationNames& LocationLookup::names() {
  if (!names_) names_ = locationNames(q_);
  return *names_;
}

SkuLocation skuBoxPath(LocationLookup& locations, std::int64_t sku_id) {
  if (sku_id <= 0 || !locations.table_exists()) return {};
  auto row = locations.queryer().QueryRow("SELECT id, path FROM wh_location WHERE bound_sku_id = ? ORDER BY id LIMIT 1",
                                          {sku_id});
  if (!row || !*row) return {};
  return {(*row)->get_int(0), pathToNames((*row)->get_text(1), locations.names())};
}

}  // namespace orlu::industry::eyewear
