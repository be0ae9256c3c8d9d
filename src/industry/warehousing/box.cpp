/*
 * Location helpers and box-cell actions on the wh_location tree, whose path column holds node ids
 * separated by "/". Path names are built by splitting each path into ids and reading all their
 * names in one query. generateBoxes adds numbered box children under a parent inside one
 * transaction, skipping codes already used under that parent. The bind, unbind, find and get
 * actions store a cell's bound product and SKU, read them back, and sum the wh_location_stock rows
 * that match the binding.
 */
#include "industry/warehousing/box.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/common.h"
#include "industry/warehousing/locations.h"

namespace orlu::industry::warehousing {

namespace {

constexpr const char* kMissingCell = "缺少格位 ID";
constexpr const char* kCellMissing = "格位不存在";

// One generation covers at most this many numbers.
constexpr std::int64_t kMaxBoxes = 2000;
// The width numbers are padded to: 3 unless given (the pages send 3); a wider
// one than 18 only adds zeros before a 64-bit number, so it counts as 18.
constexpr std::int64_t kDefaultDigits = 3;
// The number is zero-padded to the width, so width 3 turns 7 into "007". A number with more digits
// than the width keeps all of them.
constexpr std::int64_t kMaxDigits = 18;

// The location stock a cell holds for its binding: the rows of the bound SKU
// and, when a product is bound, of that product.
constexpr std::string_view kBoundQuantity =
    "(SELECT COALESCE(SUM(s.quantity), 0) FROM wh_location_stock s WHERE s.location_id = l.id "
    "AND s.sku_id = COALESCE(l.bound_sku_id, 0) "
    "AND (COALESCE(l.bound_product_id, 0) = 0 OR s.product_id = l.bound_product_id))";

// The separator goes only between parts, found by comparing addresses with the first element, so a
// part equal to the first one is still joined. An empty vector gives "".
std::string join_with(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (&part != &parts.front()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

std::string locationPathName(db::Queryer& q, std::int64_t location_id) {
  auto row = q.QueryRow("SELECT path FROM wh_location WHERE id = ?", {location_id});
  // An unknown id or a failed read gives an empty name.
  if (!row || !*row) return "";
  return path_names(q, (*row)->get_text(0));
}

std::string path_names(db::Queryer& q, std::string_view path) {
  // The batch overload returns one entry per path, so front() always exists here.
  return path_names(q, std::vector<std::string>{std::string(path)}).front();
}

std::vector<std::string> path_names(db::Queryer& q, const std::vector<std::string>& paths) {
  // The ids on each path; pieces that are not ids match no node.
  std::vector<std::vector<std::int64_t>> ids(paths.size());
  Json wanted = Json::array();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string_view rest = paths[i];
    while (!rest.empty()) {
      const auto cut = rest.find('/');
      const std::string_view piece = rest.substr(0, cut);
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
      std::int64_t id = 0;
      const auto parsed = std::from_chars(piece.data(), piece.data() + piece.size(), id);
      // Only whole pieces that from_chars reads completely become ids. For "3//x/12" the ids are 3
      // and 12; the empty piece and "x" are skipped.
      if (piece.empty() || parsed.ec != std::errc() || parsed.ptr != piece.data() + piece.size()) continue;
      ids[i].push_back(id);
      wanted.push_back(id);
    }
  }
  std::vector<std::string> out(paths.size());
  // When no path has an id, nothing is queried and every name stays empty.
  if (wanted.empty()) return out;
  // The nodes of every path in one read.
  auto rows = q.Query("SELECT id, name FROM wh_location WHERE id IN (SELECT value FROM json_each(?))", {wanted.dump()});
  // A failed read leaves every name empty instead of failing. The ids travel as one JSON array
  // that json_each expands.
  if (!rows) return out;
  std::unordered_map<std::int64_t, std::string> names;
  for (const auto& r : *rows) names.emplace(r.get_int(0), r.get_text(1));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::vector<std::string> found;
    for (std::int64_t id : ids[i]) {
      auto it = names.find(id);
      // Ids with no row or an empty name are dropped. For "1/2/3", where node 2 is gone and nodes
      // 1 and 3 are named A and C, the result is "A/C".
      if (it != names.end() && !it->second.empty()) found.push_back(it->second);
    }
    out[i] = join_with(found, "/");
  }
  return out;
}

bool tableExists(db::Queryer& q, std::string_view table) {
  // getLocationSku uses this to skip product reads in books that do not have those tables.
  auto count = db::query_int(q, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
  return count && *count > 0;
}

std::string sku_label(const std::string& attr1, const std::string& attr2, const std::string& attr3) {
  std::vector<std::string> values;
  for (const auto* v : {&attr1, &attr2, &attr3}) {
    // Blank values are skipped, but kept values are joined as they are: "-1.25", " ", "Blue" gives
    // "-1.25/Blue".
    if (!trim_space(*v).empty()) values.push_back(*v);
  }
  return join_with(values, "/");
}

Result<Created> generateBoxes(db::Database& db, const BoxRange& p) {
  if (p.parent_id <= 0) return fail(ErrorKind::invalid_input, "请选择父节点(货位/货架)");
  if (p.start <= 0 || p.end < p.start) return fail(ErrorKind::invalid_input, "编号区间无效");
  // A range from 1 to 2000 counts exactly 2000 numbers, which is still allowed.
  if (p.end - p.start + 1 > kMaxBoxes) return fail(ErrorKind::invalid_input, "单次最多生成 2000 个盒格");
  // A width of 0 or less means 3, and anything above 18 is cut to 18.
  const std::int64_t digits = p.digits <= 0 ? kDefaultDigits : std::min(p.digits, kMaxDigits);

  std::int64_t created = 0;
  auto generated = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto warehouse = tx.QueryRow("SELECT warehouse_id FROM wh_location WHERE id = ?", {p.parent_id});
    if (!warehouse) return std::unexpected(warehouse.error());
    if (!*warehouse) return fail(ErrorKind::invalid_input, kParentMissing);
    const std::int64_t warehouse_id = (*warehouse)->get_int(0);
    // The parent's path and level give each new box level parent + 1 and the path that
    // set_new_node_path builds.
    auto parent = parentPathLevel(tx, p.parent_id);
    if (!parent) return std::unexpected(parent.error());
    // Counted from the start, so that an end at the largest number ends the loop.
    for (std::int64_t i = 0; i <= p.end - p.start; ++i) {
      const std::int64_t n = p.start + i;
      // Prefix "B", number 12 and width 3 give "B012". The same text is stored as both code and
      // name, and the number becomes sort_order.
      const std::string code = fmt::format("{}{:0{}d}", p.prefix, n, digits);
      auto taken =
          db::has_row(tx, "SELECT 1 FROM wh_location WHERE parent_id = ? AND code = ? LIMIT 1", {p.parent_id, code});
      if (!taken) return std::unexpected(taken.error());
      // A code already used under this parent is left alone and not counted, so running the same
      // range again creates only the missing boxes.
      if (*taken) continue;
      auto inserted = tx.Exec(
          "INSERT INTO wh_location (warehouse_id, parent_id, node_type, code, name, path, level, status, sort_order) "
          "VALUES (?, ?, 'box', ?, ?, '', ?, 1, ?)",
          {warehouse_id, p.parent_id, code, code, parent->level + 1, n});
      if (!inserted) return std::unexpected(inserted.error());
      // A box without its path would fall out of its parent's subtree: its
      // failure undoes the whole generation.
      ORLU_RETURN_IF_ERROR(set_new_node_path(tx, inserted->last_insert_id, *parent));
      ++created;
    }
    return {};
  });
  if (!generated) return std::unexpected(generated.error());
  // The count can be 0 when every code in the range was already taken.
  return Created{created};
}

std::string generated_boxes_text(const Created& generated) {
  return fmt::format("已生成 {} 个盒格", generated.created);
}

// Only box and bin nodes accept a binding. The SKU id is stored as given; 0 binds the whole
// product, which findSkuLocations reads as a product-level cell.
Status bindLocationSku(db::Database& db, const BindParams& p) {
  if (p.location_id <= 0 || p.product_id <= 0) return fail(ErrorKind::invalid_input, "缺少格位或商品");
  auto node = db.QueryRow("SELECT node_type FROM wh_location WHERE id = ?", {p.location_id});
  if (!node) return std::unexpected(node.error());
  if (!*node) return fail(ErrorKind::not_found, kCellMissing);
  const auto type = (*node)->get_text(0);
  if (type != "box" && type != "bin") return fail(ErrorKind::invalid_input, "只能绑定到 货位/盒格 节点");
  return db::run(db, "UPDATE wh_location SET bound_product_id = ?, bound_sku_id = ? WHERE id = ?",
                 {p.product_id, p.sku_id, p.location_id});
}

Status unbindLocationSku(db::Database& db, const CellParams& p) {
  if (p.location_id <= 0) return fail(ErrorKind::invalid_input, kMissingCell);
  // Zero in both columns is the unbound state that the other queries read through COALESCE.
  return db::run(db, "UPDATE wh_location SET bound_product_id = 0, bound_sku_id = 0 WHERE id = ?", {p.location_id});
}

Result<std::vector<SkuLocationRow>> findSkuLocations(db::Database& db, const SkuParams& p) {
  if (p.product_id <= 0 && p.sku_id <= 0) return fail(ErrorKind::invalid_input, "缺少商品或 SKU");
  std::string sql = "SELECT l.id, l.code, l.name, ";
  sql += kBoundQuantity;
  sql += " FROM wh_location l WHERE ";
  db::Params args;
  // When sku_id is given it decides the search, and product_id is ignored.
  if (p.sku_id > 0) {
    // One SKU: its cells, whatever product they name.
    sql += "l.bound_sku_id = ?";
    args.emplace_back(p.sku_id);
  } else {
    // The whole product: cells bound to it without a SKU.
    sql += "l.bound_product_id = ? AND COALESCE(l.bound_sku_id, 0) = 0";
    args.emplace_back(p.product_id);
  }
  sql += " ORDER BY l.path, l.id";
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  std::vector<SkuLocationRow> cells;
  cells.reserve(rows->size());
  for (const auto& r : *rows) {
    // The fourth column is the bound quantity from kBoundQuantity; path_name is filled just below.
    SkuLocationRow cell{r.get_int(0), r.get_text(1), r.get_text(2), "", r.get_double(3)};
    // Each cell adds its own reads of the path and the names on it.
    cell.path_name = locationPathName(db, cell.location_id);
    cells.push_back(std::move(cell));
  }
  return cells;
}

Result<LocationSku> getLocationSku(db::Database& db, const CellParams& p) {
  if (p.location_id <= 0) return fail(ErrorKind::invalid_input, kMissingCell);
  auto node = db.QueryRow(
      "SELECT COALESCE(bound_product_id, 0), COALESCE(bound_sku_id, 0) FROM wh_location WHERE id = ?", {p.location_id});
  if (!node) return std::unexpected(node.error());
  if (!*node) return fail(ErrorKind::not_found, kCellMissing);
  const std::int64_t product_id = (*node)->get_int(0);
  const std::int64_t sku_id = (*node)->get_int(1);

  // Lookups that fail leave their value empty or 0.
  std::string product_name;
  // Failed or empty reads leave the name and the label empty instead of failing the action.
  if (product_id != 0 && tableExists(db, "product")) {
    auto row = db.QueryRow("SELECT name FROM product WHERE id = ?", {product_id});
    if (row && *row) product_name = (*row)->get_text(0);
  }
  std::string label;
  if (sku_id != 0 && tableExists(db, "product_sku")) {
    auto row = db.QueryRow("SELECT attr1_value, attr2_value, attr3_value FROM product_sku WHERE id = ?", {sku_id});
    if (row && *row) label = sku_label((*row)->get_text(0), (*row)->get_text(1), (*row)->get_text(2));
  }
  double quantity = 0;
  // Stock is counted only when a product is bound, from rows that match both the product and the
  // bound SKU, SKU 0 included.
  if (product_id != 0) {
    auto row = db.QueryRow(
        "SELECT COALESCE(SUM(quantity), 0) FROM wh_location_stock WHERE location_id = ? AND product_id = ? "
        "AND sku_id = ?",
        {p.location_id, product_id, sku_id});
    if (row && *row) quantity = (*row)->get_double(0);
  }
  // The cell's path name is read last, with the same empty-on-failure rule as the other lookups.
  return LocationSku{
      p.location_id, product_id, sku_id, std::move(product_name), std::move(label), locationPathName(db, p.location_id),
      quantity};
}

}  // namespace orlu::industry::warehousing
