/*
 * Keeps the warehouse location tree in wh_location, where each node stores its parent id, a path
 * of ids such as /1/5/23/ and a level, 0 for roots. Saves and moves derive a node's path and level
 * from its parent through parentPathLevel; a move first passes refuse_own_subtree, then rewrites
 * every descendant's path by prefix in the same transaction. listLocationTree reads all rows flat
 * and nests them in memory. The plan view stores node positions and per-warehouse decorations in
 * wh_layout_decor.
 */
#include "industry/warehousing/locations.h"

#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

namespace {

constexpr const char* kMissingId = "缺少 ID";
constexpr const char* kMoveUnderItself = "不能移动到自身";
constexpr const char* kMoveUnderDescendant = "不能移动到自身的子节点下";

// The columns of a Location, in its field order; a missing binding reads as
// 0 and a missing plan position as -1.
constexpr std::string_view kLocationColumns =
    "id, warehouse_id, parent_id, node_type, code, name, path, level, temp_zone, temp_min, temp_max, "
    "humidity_min, humidity_max, capacity_unit, capacity, used_capacity, status, sort_order, remark, "
    "COALESCE(bound_product_id, 0), COALESCE(bound_sku_id, 0), COALESCE(pos_x, -1), COALESCE(pos_y, -1), "
    "created_at";

// Positions must match kLocationColumns; children stays empty here, since the tree is nested as
// JSON by listLocationTree instead.
Location location_of(const db::Row& r) {
  Location l;
  l.id = r.get_int(0);
  l.warehouse_id = r.get_int(1);
  l.parent_id = r.get_int(2);
  l.node_type = r.get_text(3);
  l.code = r.get_text(4);
  l.name = r.get_text(5);
  l.path = r.get_text(6);
  l.level = r.get_int(7);
  l.temp_zone = r.get_text(8);
  l.temp_min = r.get_double(9);
  l.temp_max = r.get_double(10);
  l.humidity_min = r.get_double(11);
  l.humidity_max = r.get_double(12);
  l.capacity_unit = r.get_text(13);
  l.capacity = r.get_double(14);
  l.used_capacity = r.get_double(15);
  l.status = r.get_int(16);
  l.sort_order = r.get_int(17);
  l.remark = r.get_text(18);
  l.bound_product_id = r.get_int(19);
  l.bound_sku_id = r.get_int(20);
  l.pos_x = r.get_double(21);
  l.pos_y = r.get_double(22);
  l.created_at = r.get_text(23);
  return l;
}

// The stored parent and path of a node, or none when it does not exist.
struct StoredNode {
  std::int64_t parent_id = 0;
  std::string path;
};
// Taking a Queryer lets saves and moves read inside their transaction; a missing row is an empty
// optional, not an error, so each caller chooses its own failure.
Result<std::optional<StoredNode>> stored_node(db::Queryer& q, std::int64_t id) {
  auto row = q.QueryRow("SELECT parent_id, path FROM wh_location WHERE id = ?", {id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<StoredNode>();
  return std::optional<StoredNode>(StoredNode{(*row)->get_int(0), (*row)->get_text(1)});
}

// Refuses `new_parent_id` as the parent of the node `id` stored at `path`:
// the node itself, or one of its descendants.
Status refuse_own_subtree(db::Queryer& q, std::int64_t id, const std::string& path, std::int64_t new_parent_id) {
  // A node cannot be its own parent, and a new parent of 0 moves the node to the root, where no
  // loop can form.
  if (new_parent_id == id) return fail(ErrorKind::invalid_input, kMoveUnderItself);
  if (new_parent_id == 0) return {};
  auto parent = stored_node(q, new_parent_id);
  if (!parent) return std::unexpected(parent.error());
  // Paths end in a slash, so the prefix /1/5/ matches /1/5/23/ but not /1/55/; a new parent
  // missing from the table skips this test and is refused later by parentPathLevel.
  if (*parent && !path.empty() && (*parent)->path.starts_with(path)) {
    return fail(ErrorKind::invalid_input, kMoveUnderDescendant);
  }
  // A row written without a path (by an older version) escapes the test
  // above; its parent links decide then, so that no move closes a loop of
  // parents, whose nodes no listing would show again.
  auto below = db::has_row(q,
                           "WITH RECURSIVE up(id, parent_id) AS ("
                           "SELECT id, parent_id FROM wh_location WHERE id = ?1 UNION "
                           "SELECT l.id, l.parent_id FROM wh_location l JOIN up ON l.id = up.parent_id) "
                           "SELECT 1 FROM up WHERE id = ?2",
                           {new_parent_id, id});
  // The query walks up from the new parent along parent_id; UNION drops repeated rows, so a loop
  // already in the table ends the walk. Meeting the node's own id on the way means the new parent
  // lies under the node.
  if (!below) return std::unexpected(below.error());
  if (*below) return fail(ErrorKind::invalid_input, kMoveUnderDescendant);
  return {};
}

}  // namespace

// Keys match the column names; children is written only when the vector is non-empty, so a leaf
// carries no children key.
void to_json(Json& j, const Location& l) {
  j = Json{
      {"id", l.id},
      {"warehouse_id", l.warehouse_id},
      {"parent_id", l.parent_id},
      {"node_type", l.node_type},
      {"code", l.code},
      {"name", l.name},
      {"path", l.path},
      {"level", l.level},
      {"temp_zone", l.temp_zone},
      {"temp_min", l.temp_min},
      {"temp_max", l.temp_max},
      {"humidity_min", l.humidity_min},
      {"humidity_max", l.humidity_max},
      {"capacity_unit", l.capacity_unit},
      {"capacity", l.capacity},
      {"used_capacity", l.used_capacity},
      {"status", l.status},
      {"sort_order", l.sort_order},
      {"remark", l.remark},
      {"bound_product_id", l.bound_product_id},
      {"bound_sku_id", l.bound_sku_id},
      {"pos_x", l.pos_x},
      {"pos_y", l.pos_y},
      {"created_at", l.created_at},
  };
  if (!l.children.empty()) j["children"] = json_list(l.children);
}

// ---- the path rule ----

Result<PathLevel> parentPathLevel(db::Queryer& q, std::int64_t parent_id) {
  // Parent 0 is the root: path / and level -1 give a root node the path /id/ and level 0.
  if (parent_id == 0) return PathLevel{"/", -1};
  auto row = q.QueryRow("SELECT path, level FROM wh_location WHERE id = ?", {parent_id});
  if (!row) return std::unexpected(row.error());
  // A parent id that matches no row is invalid input, which stops saves and moves under a missing
  // parent.
  if (!*row) return fail(ErrorKind::invalid_input, kParentMissing);
  PathLevel parent{(*row)->get_text(0), (*row)->get_int(1)};
  // A parent stored without a path is treated as a root at /parent_id/, the same rule
  // rewrite_subtree uses for its children; its stored level is kept.
  if (parent.path.empty()) parent.path = "/" + std::to_string(parent_id) + "/";
  return parent;
}

// Counts the ids between the slashes and subtracts one: /1/5/23/ holds three ids and gives level
// 2, /7/ gives 0, and / gives 0 as well.
std::int64_t path_level(const std::string& path) {
  std::string_view ids = path;
  if (ids.starts_with('/')) ids.remove_prefix(1);
  if (ids.ends_with('/')) ids.remove_suffix(1);
  std::int64_t count = 1;
  for (char c : ids) {
    if (c == '/') ++count;
  }
  return count - 1;
}

Status set_new_node_path(db::Queryer& tx, std::int64_t id, const PathLevel& parent) {
  // The path ends in the row's own id, so it can only be written after the insert has assigned
  // that id.
  return db::run(tx, "UPDATE wh_location SET path = ?, level = ? WHERE id = ?",
                 {parent.path + std::to_string(id) + "/", parent.level + 1, id});
}

Result<std::int64_t> insert_location(db::Queryer& tx, const Location& node, const PathLevel& parent) {
  // The path is inserted as '' and filled in by set_new_node_path; the callers run both in one
  // transaction.
  auto inserted = tx.Exec(
      "INSERT INTO wh_location (warehouse_id, parent_id, node_type, code, name, path, level, temp_zone, temp_min, "
      "temp_max, humidity_min, humidity_max, capacity_unit, capacity, status, sort_order, remark) "
      "VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {node.warehouse_id, node.parent_id, node.node_type, node.code, node.name, parent.level + 1, node.temp_zone,
       node.temp_min, node.temp_max, node.humidity_min, node.humidity_max, node.capacity_unit, node.capacity,
       node.status, node.sort_order, node.remark});
  if (!inserted) return std::unexpected(inserted.error());
  const std::int64_t id = inserted->last_insert_id;
  ORLU_RETURN_IF_ERROR(set_new_node_path(tx, id, parent));
  return id;
}

Status rewrite_subtree(db::Queryer& tx, std::int64_t id, const std::string& stored_path, const std::string& new_path) {
  // A node stored without a path gave its children the path "/" + id + "/".
  const std::string old_path = stored_path.empty() ? "/" + std::to_string(id) + "/" : stored_path;
  // A prefix comparison rather than LIKE: nothing in a path acts as a wildcard.
  auto rows =
      tx.Query("SELECT id, path FROM wh_location WHERE substr(path, 1, length(?1)) = ?1 AND id <> ?2", {old_path, id});
  // The node itself is excluded by id, because the caller has already written its row before this
  // runs.
  if (!rows) return std::unexpected(rows.error());
  for (const auto& row : *rows) {
    // Example: moving node 5 from /1/5/ to /2/5/ turns /1/5/23/ into /2/5/ plus 23/, giving
    // /2/5/23/, with its level recomputed from the new path as 2.
    const std::string path = new_path + row.get_text(1).substr(old_path.size());
    ORLU_RETURN_IF_ERROR(db::run(tx, "UPDATE wh_location SET path = ?, level = ? WHERE id = ?",
                                 {path, path_level(path), row.get_int(0)}));
  }
  return {};
}

// ---- the tree ----

Result<Json> listLocationTree(db::Database& db, const WarehouseParams& p) {
  std::string sql = "SELECT ";
  sql += kLocationColumns;
  sql += " FROM wh_location";
  db::Params args;
  if (p.warehouse_id > 0) {
    // Siblings come in sort_order, then id; appending children in read order keeps that order in
    // the nested lists.
    sql += " WHERE warehouse_id = ? ORDER BY parent_id, sort_order, id";
    args.emplace_back(p.warehouse_id);
  } else {
    // Without a warehouse, every warehouse's nodes are read, grouped by warehouse first.
    sql += " ORDER BY warehouse_id, parent_id, sort_order, id";
  }
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());

  std::vector<Location> nodes;
  nodes.reserve(rows->size());
  // Maps a node id to its index in nodes, so each parent is found without a scan.
  std::map<std::int64_t, std::size_t> index;
  for (const auto& row : *rows) {
    nodes.push_back(location_of(row));
    index.emplace(nodes.back().id, nodes.size() - 1);
  }
  // In read order: a node under a parent that was read joins that parent's
  // children, every other node is a root.
  std::vector<std::size_t> roots;
  std::vector<std::vector<std::size_t>> children(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // A parent id that was not among the rows read, such as one in another warehouse, makes the
    // node a root rather than hiding it.
    auto parent = nodes[i].parent_id != 0 ? index.find(nodes[i].parent_id) : index.end();
    if (parent != index.end()) children[parent->second].push_back(i);
    else roots.push_back(i);
  }
  // Nested bottom-up without recursion: visit from the roots down, then
  // give each node its children in the reverse of that order. Nodes on a
  // loop of parents reach no root and are left out.
  std::vector<std::size_t> order(roots);
  // order grows while it is walked, so it is indexed rather than iterated; the result is a
  // breadth-first walk from the roots.
  for (std::size_t k = 0; k < order.size(); ++k) {
    for (auto child : children[order[k]]) order.push_back(child);
  }
  std::vector<Json> nested(nodes.size());
  // Walking the order backwards builds every child's JSON before its parent's, so each child can
  // be moved into its parent's list, leaving its own slot empty.
  for (auto k = order.size(); k-- > 0;) {
    const auto i = order[k];
    nested[i] = nodes[i];
    if (children[i].empty()) continue;
    Json list = Json::array();
    for (auto child : children[i]) list.push_back(std::move(nested[child]));
    nested[i]["children"] = std::move(list);
  }
  Json list = Json::array();
  // Roots keep their read order.
  for (auto root : roots) list.push_back(std::move(nested[root]));
  return list;
}

Result<Location> saveLocation(db::Database& db, Location node) {
  // The name is checked after trimming spaces, so a name of only spaces is refused, but the name
  // is stored as sent.
  if (trim_space(node.name).empty()) return fail(ErrorKind::invalid_input, "名称不能为空");
  if (node.warehouse_id <= 0) return fail(ErrorKind::invalid_input, "请先选择所属仓库");
  // An empty type, temperature zone and capacity unit default to bin, normal and pallet, and the
  // returned node shows these defaults.
  if (node.node_type.empty()) node.node_type = "bin";
  if (node.temp_zone.empty()) node.temp_zone = "normal";
  if (node.capacity_unit.empty()) node.capacity_unit = "pallet";

  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto parent = parentPathLevel(tx, node.parent_id);
    if (!parent) return std::unexpected(parent.error());
    // The level always follows the chosen parent, whatever level the request carried.
    node.level = parent->level + 1;
    if (node.id == 0) {
      // The row and its path are written together: no node without a path.
      auto id = insert_location(tx, node, *parent);
      if (!id) return std::unexpected(id.error());
      node.id = *id;
      node.path = parent->path + std::to_string(node.id) + "/";
      return {};
    }
    auto stored = stored_node(tx, node.id);
    if (!stored) return std::unexpected(stored.error());
    // A save answers success for an id that matches no row, changing nothing.
    const bool moved = *stored && (*stored)->parent_id != node.parent_id;
    // Only a change of parent needs the loop check; keeping the same parent cannot create a loop.
    if (moved) ORLU_RETURN_IF_ERROR(refuse_own_subtree(tx, node.id, (*stored)->path, node.parent_id));
    // The path is recomputed from the parent on every update, so a node stored without a path gets
    // one when it is saved.
    node.path = parent->path + std::to_string(node.id) + "/";
    ORLU_RETURN_IF_ERROR(
        db::run(tx,
                "UPDATE wh_location SET parent_id = ?, node_type = ?, code = ?, name = ?, path = ?, level = ?, "
                "temp_zone = ?, temp_min = ?, temp_max = ?, humidity_min = ?, humidity_max = ?, capacity_unit = ?, "
                "capacity = ?, status = ?, sort_order = ?, remark = ? WHERE id = ?",
                {node.parent_id, node.node_type, node.code, node.name, node.path, node.level, node.temp_zone,
                 node.temp_min, node.temp_max, node.humidity_min, node.humidity_max, node.capacity_unit, node.capacity,
                 node.status, node.sort_order, node.remark, node.id}));
    // Descendants are found by the stored old path and rewritten only after the node's own row
    // carries the new one.
    if (moved) return rewrite_subtree(tx, node.id, (*stored)->path, node.path);
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return node;
}

Status deleteLocation(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  // The child check and the delete share one transaction, so a child added in between cannot be
  // left under a deleted node.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(db::refuse_if_row(tx, "SELECT 1 FROM wh_location WHERE parent_id = ? LIMIT 1", {p.id},
                                           "该节点下还有子节点,请先删除子节点", ErrorKind::conflict));
    // Location stock, devices, leases and task lines naming the node stay.
    return db::run(tx, "DELETE FROM wh_location WHERE id = ?", {p.id});
  });
}

Status moveLocationNode(db::Database& db, const NodeMoveParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  // Checked before any transaction opens; refuse_own_subtree repeats the same test inside it.
  if (p.id == p.new_parent_id) return fail(ErrorKind::invalid_input, kMoveUnderItself);
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto node = stored_node(tx, p.id);
    if (!node) return std::unexpected(node.error());
    if (!*node) return fail(ErrorKind::not_found, "节点不存在");
    // The old path is kept before the update, since rewrite_subtree finds the descendants by it.
    const std::string old_path = (*node)->path;
    ORLU_RETURN_IF_ERROR(refuse_own_subtree(tx, p.id, old_path, p.new_parent_id));
    auto parent = parentPathLevel(tx, p.new_parent_id);
    if (!parent) return std::unexpected(parent.error());
    // Example: moving node 23 under node 2, stored at /2/ with level 0, gives it the path /2/23/
    // and level 1.
    const std::string new_path = parent->path + std::to_string(p.id) + "/";
    ORLU_RETURN_IF_ERROR(db::run(tx, "UPDATE wh_location SET parent_id = ?, path = ?, level = ? WHERE id = ?",
                                 {p.new_parent_id, new_path, parent->level + 1, p.id}));
    // Every descendant follows, or the whole move is undone.
    return rewrite_subtree(tx, p.id, old_path, new_path);
  });
}

Status setLocationStatus(db::Database& db, const NodeStatusParams& p) {
  // Any non-zero status is stored as 1, so this action writes only 0 or 1.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  // Only the node itself: its descendants keep their status.
  return db::run(db, "UPDATE wh_location SET status = ? WHERE id = ?", {p.status != 0 ? 1 : 0, p.id});
}

// ---- the plan view ----

Status saveLocationLayout(db::Database& db, const LayoutParams& p) {
  // An empty layout is refused rather than answered as a no-op.
  if (p.items.empty()) return fail(ErrorKind::invalid_input, "没有需要保存的布局");
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // All positions are written in one transaction, so a failed update undoes the positions
    // written before it.
    for (const auto& item : p.items) {
      ORLU_RETURN_IF_ERROR(
          db::run(tx, "UPDATE wh_location SET pos_x = ?, pos_y = ? WHERE id = ?", {item.pos_x, item.pos_y, item.id}));
    }
    return {};
  });
}

Result<std::vector<LayoutDecor>> listLayoutDecor(db::Database& db, const WarehouseParams& p) {
  // The warehouse id is always bound, unlike the tree's optional filter, so there is no listing
  // across all warehouses.
  auto rows = db.Query(
      "SELECT id, warehouse_id, decor_type, label, pos_x, pos_y, rotation FROM wh_layout_decor "
      "WHERE warehouse_id = ? ORDER BY id",
      {p.warehouse_id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<LayoutDecor> decors;
  decors.reserve(rows->size());
  for (const auto& r : *rows) {
    // Positions follow the select's columns and LayoutDecor's field order.
    decors.push_back(
        {r.get_int(0), r.get_int(1), r.get_text(2), r.get_text(3), r.get_double(4), r.get_double(5), r.get_int(6)});
  }
  return decors;
}

Result<LayoutDecor> saveLayoutDecor(db::Database& db, LayoutDecor decor) {
  if (decor.warehouse_id <= 0) return fail(ErrorKind::invalid_input, "缺少仓库 ID");
  if (decor.decor_type.empty()) return fail(ErrorKind::invalid_input, "缺少元素类型");
  // An update leaves the row's warehouse as stored and answers the decoration as it was sent.
  if (decor.id != 0) {
    // The warehouse of a decoration never changes.
    auto updated = db::run(db,
                           "UPDATE wh_layout_decor SET decor_type = ?, label = ?, pos_x = ?, pos_y = ?, rotation = ? "
                           "WHERE id = ?",
                           {decor.decor_type, decor.label, decor.pos_x, decor.pos_y, decor.rotation, decor.id});
    if (!updated) return std::unexpected(updated.error());
  } else {
    auto inserted = db.Exec(
        "INSERT INTO wh_layout_decor (warehouse_id, decor_type, label, pos_x, pos_y, rotation) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {decor.warehouse_id, decor.decor_type, decor.label, decor.pos_x, decor.pos_y, decor.rotation});
    if (!inserted) return std::unexpected(inserted.error());
    // The new id is copied into the returned decoration, so the caller can update that decoration
    // later.
    decor.id = inserted->last_insert_id;
  }
  return decor;
}

Status deleteLayoutDecor(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  return db::run(db, "DELETE FROM wh_layout_decor WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::warehousing
