#pragma once
// The storage-location tree of each warehouse (table wh_location) and the
// decorations of its plan view (wh_layout_decor).
//
// Path rule, kept by every writer of wh_location: a root's path is "/" + id
// + "/", any other node's its parent's path + id + "/"; the level is the
// number of ids in the path minus one; the descendants of a node are the
// nodes whose path begins with its path. A parent whose stored path is empty
// counts as "/" + its id + "/" with its stored level.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

// One node of the tree.
struct Location {
  std::int64_t id = 0;
  std::int64_t warehouse_id = 0;
  std::int64_t parent_id = 0;
  std::string node_type;  // "zone", "area", "shelf", "bin" or "box"
  std::string code;
  std::string name;
  std::string path;
  std::int64_t level = 0;
  std::string temp_zone;  // "normal", "chilled", "frozen" or "deep_frozen"
  double temp_min = 0;
  double temp_max = 0;
  double humidity_min = 0;
  double humidity_max = 0;
  std::string capacity_unit;  // "pallet", "m3", "m2" or "qty"
  double capacity = 0;
  double used_capacity = 0;
  std::int64_t status = 0;  // 1 enabled, 0 disabled
  std::int64_t sort_order = 0;
  std::string remark;
  std::int64_t bound_product_id = 0;
  std::int64_t bound_sku_id = 0;
  double pos_x = 0;  // -1: not placed
  double pos_y = 0;
  std::string created_at;
  std::vector<Location> children;  // filled only by the tree listing; left out when empty
};
void to_json(Json& j, const Location& l);
// `children` is not read: a save writes one node.
ORLU_ACTION_PARAMS(Location, id, warehouse_id, parent_id, node_type, code, name, path, level, temp_zone, temp_min,
                   temp_max, humidity_min, humidity_max, capacity_unit, capacity, used_capacity, status, sort_order,
                   remark, bound_product_id, bound_sku_id, pos_x, pos_y, created_at)

// One decoration of a warehouse's plan view.
struct LayoutDecor {
  std::int64_t id = 0;
  std::int64_t warehouse_id = 0;
  std::string decor_type;
  std::string label;
  double pos_x = 0;
  double pos_y = 0;
  std::int64_t rotation = 0;
};
ORLU_JSON_FIELDS(LayoutDecor, id, warehouse_id, decor_type, label, pos_x, pos_y, rotation)
ORLU_ACTION_PARAMS(LayoutDecor, id, warehouse_id, decor_type, label, pos_x, pos_y, rotation)

inline constexpr const char* kParentMissing = "父节点不存在";

// Where a new child of a parent goes: the parent's path and level.
struct PathLevel {
  std::string path;
  std::int64_t level = 0;
};

// The path and level of `parent_id`: "/" and -1 for 0 (the root); otherwise
// the stored ones, an empty stored path read as "/" + id + "/". A parent
// that does not exist fails with "父节点不存在".
[[nodiscard]] Result<PathLevel> parentPathLevel(db::Queryer& q, std::int64_t parent_id);

// Gives the node `id`, just inserted under `parent`, its path (the parent's
// path + id + "/") and level (the parent's plus one). Runs in the caller's
// transaction, which fails with the database's error when the update does.
[[nodiscard]] Status set_new_node_path(db::Queryer& tx, std::int64_t id, const PathLevel& parent);

// Inserts `node` (warehouse, parent, type, code, name, temperatures,
// humidities, capacity, status, sort order and remark as given; the other
// columns keep their defaults) under `parent` and sets its path and level,
// in the caller's transaction. Answers the new id.
[[nodiscard]] Result<std::int64_t> insert_location(db::Queryer& tx, const Location& node, const PathLevel& parent);

// After the node `id` moved from `stored_path` to `new_path`: gives every
// other node whose path begins with `stored_path` (or "/" + id + "/" when it
// is empty) the new prefix and the level its new path implies. The first failing update is answered; the caller's
// transaction then rolls the whole move back.
[[nodiscard]] Status rewrite_subtree(db::Queryer& tx, std::int64_t id, const std::string& stored_path,
                                     const std::string& new_path);

// The level a path implies: the number of ids in it minus one.
std::int64_t path_level(const std::string& path);

// ---- action parameters ----

// The warehouse of a tree or plan view (0: all, for the tree).
struct WarehouseParams {
  std::int64_t warehouse_id = 0;
};
ORLU_ACTION_PARAMS(WarehouseParams, warehouse_id)

// A node and its new parent (0: a root).
struct NodeMoveParams {
  std::int64_t id = 0;
  std::int64_t new_parent_id = 0;
};
ORLU_ACTION_PARAMS(NodeMoveParams, id, new_parent_id)

// A node and its new status.
struct NodeStatusParams {
  std::int64_t id = 0;
  std::int64_t status = 0;
};
ORLU_ACTION_PARAMS(NodeStatusParams, id, status)

// A node's place on the plan view.
struct LayoutItem {
  std::int64_t id = 0;
  double pos_x = 0;
  double pos_y = 0;
};
ORLU_ACTION_PARAMS(LayoutItem, id, pos_x, pos_y)

struct LayoutParams {
  std::vector<LayoutItem> items;
};
ORLU_ACTION_PARAMS(LayoutParams, items)

// The actions of the tree and the plan view.
// The forest of a warehouse (or of all): a list of Location with their
// children nested. The nesting is built as JSON from the bottom up, without
// recursion, so that no depth of tree deepens the call stack.
[[nodiscard]] Result<Json> listLocationTree(db::Database& db, const WarehouseParams& p);
[[nodiscard]] Result<Location> saveLocation(db::Database& db, Location node);
[[nodiscard]] Status deleteLocation(db::Database& db, const IdParams& p);
[[nodiscard]] Status moveLocationNode(db::Database& db, const NodeMoveParams& p);
[[nodiscard]] Status setLocationStatus(db::Database& db, const NodeStatusParams& p);
[[nodiscard]] Status saveLocationLayout(db::Database& db, const LayoutParams& p);
[[nodiscard]] Result<std::vector<LayoutDecor>> listLayoutDecor(db::Database& db, const WarehouseParams& p);
[[nodiscard]] Result<LayoutDecor> saveLayoutDecor(db::Database& db, LayoutDecor decor);
[[nodiscard]] Status deleteLayoutDecor(db::Database& db, const IdParams& p);

}  // namespace orlu::industry::warehousing
