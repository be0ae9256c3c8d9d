// The location tree: the path rule kept by saves and moves, the checks of a
// move or a parent-changing save, deletion, status and the plan view.
#include <gtest/gtest.h>

#include <string>

#include "industry/warehousing/location_fixture.h"

namespace orlu::testing {
namespace {

// Builds the expected path for a chain of ids, root first: {3, 7} gives "/3/7/".
std::string id_path(std::initializer_list<std::int64_t> ids) {
  std::string path = "/";
  for (auto id : ids) path += std::to_string(id) + "/";
  return path;
}

// A root's path is "/" + its id + "/" at level 0. A child extends its parent's path and sits one
// level deeper.
TEST_F(LocationTreeTest, SavedNodesFollowThePathRule) {
  // Only warehouse and name are sent, so every other field shows its default.
  auto root = action("SaveLocation", Json{{"warehouse_id", wh1_}, {"name", "A区"}});
  ASSERT_TRUE(root.success) << root.message;
  EXPECT_EQ(root.message, "保存成功");
  const auto a = root.data["id"].get<std::int64_t>();
  EXPECT_EQ(root.data["path"], id_path({a}));
  EXPECT_EQ(root.data["level"], 0);
  // Empty texts take their defaults; a status left out is stored as 0.
  EXPECT_EQ(root.data["node_type"], "bin");
  EXPECT_EQ(root.data["temp_zone"], "normal");
  EXPECT_EQ(root.data["capacity_unit"], "pallet");
  // A saved node has no children key; the tree list adds one only to nodes that have children.
  EXPECT_FALSE(root.data.contains("children"));
  EXPECT_EQ(scalar("SELECT status FROM wh_location WHERE id = ?", {a}).as_int(), 0);

  const auto child = node(a, "shelf", "货架1");
  EXPECT_EQ(stored(child).path, id_path({a, child}));
  EXPECT_EQ(stored(child).level, 1);
  EXPECT_EQ(stored(a).path, id_path({a}));
  EXPECT_EQ(stored(a).level, 0);
}

// Moving shelf S under zone Z rewrites the path and level of S and its 8 descendants (2 bins, 6
// boxes). The LIKE count of 10 is Z plus those 9 rows.
TEST_F(LocationTreeTest, MovingAShelfRewritesItsWholeSubtree) {
  make_tree();
  ASSERT_EQ(boxes_.size(), 6u);
  auto r = action("MoveLocationNode", Json{{"id", shelf_}, {"new_parent_id", zone_z_}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "移动成功");
  // A move answers no data.
  EXPECT_TRUE(r.data.is_null());
  EXPECT_EQ(stored(shelf_).path, id_path({zone_z_, shelf_}));
  // boxes_[4] is B22, because boxes are pushed three per bin. Its level is 3: Z 0, S 1, B2 2, box
  // 3.
  EXPECT_EQ(stored(boxes_[4]).path, id_path({zone_z_, shelf_, bins_[1], boxes_[4]}));
  EXPECT_EQ(stored(boxes_[4]).level, 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_location WHERE path LIKE ?", {id_path({zone_z_}) + "%"}).as_int(), 10);
  expect_path_rule();

  // To the root: level 0, and every descendant one level up.
  r = action("MoveLocationNode", Json{{"id", shelf_}, {"new_parent_id", 0}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(stored(shelf_).path, id_path({shelf_}));
  EXPECT_EQ(stored(shelf_).level, 0);
  EXPECT_EQ(stored(bins_[0]).level, 1);
  EXPECT_EQ(stored(boxes_[0]).level, 2);
  expect_path_rule();
}

TEST_F(LocationTreeTest, SavingWithANewParentMovesTheSubtree) {
  make_tree();
  // With the parent unchanged only the node's own row is written.
  const auto before = snapshot();
  auto r = action("SaveLocation",
                  Json{{"id", shelf_}, {"warehouse_id", wh1_}, {"parent_id", zone_a_}, {"name", "S2"}, {"status", 1}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(scalar("SELECT name FROM wh_location WHERE id = ?", {shelf_}).as_text(), "S2");

  // Giving bins_[0] a new parent in a save moves B1 and its three boxes, as MoveLocationNode
  // would.
  r = action("SaveLocation",
             Json{{"id", bins_[0]}, {"warehouse_id", wh1_}, {"parent_id", zone_z_}, {"name", "B1"}, {"status", 1}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.data["path"], id_path({zone_z_, bins_[0]}));
  EXPECT_EQ(r.data["level"], 1);
  EXPECT_EQ(stored(boxes_[0]).path, id_path({zone_z_, bins_[0], boxes_[0]}));
  expect_path_rule();
}

TEST_F(LocationTreeTest, RefusedMovesAndSavesLeaveTheTreeAsItWas) {
  make_tree();
  struct Case {
    const char* action;
    Json params;
    const char* message;
  };
  // Zone A under boxes_[2] would put it under its own subtree. The name made of an ASCII space and
  // an ideographic space (U+3000) counts as empty. The "x" id fails in parsing, and the message
  // names the field and the type.
  const Case cases[] = {
      {"MoveLocationNode", {{"id", zone_a_}, {"new_parent_id", boxes_[2]}}, "不能移动到自身的子节点下"},
      {"MoveLocationNode", {{"id", shelf_}, {"new_parent_id", shelf_}}, "不能移动到自身"},
      {"MoveLocationNode", {{"id", shelf_}, {"new_parent_id", 9999}}, "父节点不存在"},
      {"MoveLocationNode", {{"id", 9999}, {"new_parent_id", zone_z_}}, "节点不存在"},
      {"MoveLocationNode", {{"new_parent_id", zone_z_}}, "缺少 ID"},
      {"MoveLocationNode", {{"id", "x"}}, "参数解析失败: id: 需要整数，收到字符串"},
      {"SaveLocation",
       {{"id", shelf_}, {"warehouse_id", wh1_}, {"parent_id", shelf_}, {"name", "S"}},
       "不能移动到自身"},
      {"SaveLocation",
       {{"id", shelf_}, {"warehouse_id", wh1_}, {"parent_id", bins_[1]}, {"name", "S"}},
       "不能移动到自身的子节点下"},
      {"SaveLocation", {{"id", shelf_}, {"warehouse_id", wh1_}, {"parent_id", 9999}, {"name", "S"}}, "父节点不存在"},
      {"SaveLocation", {{"warehouse_id", wh1_}, {"parent_id", 9999}, {"name", "新"}}, "父节点不存在"},
      {"SaveLocation", {{"warehouse_id", wh1_}, {"name", " \u3000"}}, "名称不能为空"},
      {"SaveLocation", {{"warehouse_id", 0}, {"name", "新"}}, "请先选择所属仓库"},
  };
  // A single snapshot is taken before all cases, since no case may change the tree.
  const auto before = snapshot();
  for (const auto& c : cases) {
    auto r = action(c.action, c.params);
    EXPECT_FALSE(r.success) << c.action << " " << to_text(c.params);
    EXPECT_EQ(r.message, c.message) << c.action << " " << to_text(c.params);
    EXPECT_TRUE(r.data.is_null());
    EXPECT_EQ(snapshot(), before) << c.action << " " << to_text(c.params);
  }
}

// Zone A's descendants still carry paths that begin with its id, and the refusals show they are
// still found beneath it.
TEST_F(LocationTreeTest, ANodeWithoutAPathCannotGoUnderItsDescendants) {
  make_tree();
  // A zone stored without a path, as older versions could leave it.
  exec("UPDATE wh_location SET path = '' WHERE id = ?", {zone_a_});
  const auto before = snapshot();
  for (const auto& [action_name, params] : {
           std::pair{"MoveLocationNode", Json{{"id", zone_a_}, {"new_parent_id", bins_[1]}}},
           std::pair{"SaveLocation",
                     Json{{"id", zone_a_}, {"warehouse_id", wh1_}, {"parent_id", shelf_}, {"name", "A"}}},
       }) {
    auto r = action(action_name, params);
    EXPECT_EQ(r.message, "不能移动到自身的子节点下") << action_name;
    EXPECT_EQ(snapshot(), before) << action_name;
  }
  // Elsewhere it moves, and it and its subtree take their paths then.
  auto r = action("MoveLocationNode", Json{{"id", zone_a_}, {"new_parent_id", zone_z_}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(stored(zone_a_).path, id_path({zone_z_, zone_a_}));
  expect_path_rule();
}

// The trigger rejects the path update of B22, deep in the moved subtree. The shelf's own row, and
// any row already updated in the same move, must be rolled back with it.
TEST_F(LocationTreeTest, AFailingDescendantUpdateUndoesTheWholeMove) {
  make_tree();
  exec("CREATE TEMP TRIGGER refuse_box BEFORE UPDATE OF path ON wh_location WHEN OLD.id = " +
       std::to_string(boxes_[4]) + " BEGIN SELECT RAISE(ABORT, 'box path refused'); END");
  const auto before = snapshot();
  auto r = action("MoveLocationNode", Json{{"id", shelf_}, {"new_parent_id", zone_z_}});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "数据库操作失败: box path refused");
  EXPECT_EQ(snapshot(), before);

  // A save that changes the parent fails the same way and leaves the tree unchanged.
  r = action("SaveLocation",
             Json{{"id", shelf_}, {"warehouse_id", wh1_}, {"parent_id", zone_z_}, {"name", "S"}, {"status", 1}});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "数据库操作失败: box path refused");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(scalar("SELECT name FROM wh_location WHERE id = ?", {shelf_}).as_text(), "S");
}

// The trigger fires on a path update of a row whose path is still empty, which a new node meets
// once its id is known. The refused update must also undo the insert, leaving no rows.
TEST_F(LocationTreeTest, ANewNodeWhosePathCannotBeSetIsNotKept) {
  exec(
      "CREATE TEMP TRIGGER refuse_path BEFORE UPDATE OF path ON wh_location WHEN OLD.path = '' "
      "BEGIN SELECT RAISE(ABORT, 'path refused'); END");
  auto r = action("SaveLocation", Json{{"warehouse_id", wh1_}, {"name", "A"}});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "数据库操作失败: path refused");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_location").as_int(), 0);
}

// Each warehouse is listed as roots with their children nested, siblings in sort_order order. A
// single warehouse is listed alone, or every warehouse when no valid id is given.
TEST_F(LocationTreeTest, ListsEachWarehouseAsAForest) {
  const auto z2 = node(0, "zone", "Z2", wh2_);
  const auto late = action("SaveLocation", Json{{"warehouse_id", wh1_}, {"name", "后"}, {"sort_order", 2}});
  // "前" is saved after "后" but has the lower sort_order, so it lists first.
  const auto early = action("SaveLocation", Json{{"warehouse_id", wh1_}, {"name", "前"}, {"sort_order", 1}});
  const auto a = early.data["id"].get<std::int64_t>();
  const auto b2 = node(a, "bin", "b2");
  const auto b1 = node(a, "bin", "b1");
  // b1 was saved after b2, but sort_order -1 puts it first among a's children.
  exec("UPDATE wh_location SET sort_order = -1 WHERE id = ?", {b1});
  // A node whose parent row is gone, and one whose parent is in another warehouse.
  const auto orphan =
      exec("INSERT INTO wh_location (warehouse_id, parent_id, name, pos_x) VALUES (?, 999, '孤', NULL)", {wh1_});
  const auto stray = node(z2, "bin", "跨仓");
  // stray now claims wh1_ while its parent z2 stays in wh2_, so a list of wh1_ alone never reads
  // its parent.
  exec("UPDATE wh_location SET warehouse_id = ? WHERE id = ?", {wh1_, stray});

  auto r = action("ListLocationTree", Json{{"warehouse_id", wh1_}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "");
  std::vector<std::int64_t> roots;
  for (const auto& n : r.data) roots.push_back(n["id"].get<std::int64_t>());
  // Roots under parent 0 first, then the nodes whose parent was not read
  // (ordered by that parent id).
  EXPECT_EQ(roots, (std::vector<std::int64_t>{a, late.data["id"].get<std::int64_t>(), stray, orphan}));
  ASSERT_EQ(r.data[0]["children"].size(), 2u);
  EXPECT_EQ(r.data[0]["children"][0]["id"], b1);
  EXPECT_EQ(r.data[0]["children"][1]["id"], b2);
  EXPECT_FALSE(r.data[1].contains("children"));
  // Missing plan positions read as -1; the record keeps its key order.
  EXPECT_EQ(r.data[3]["pos_x"], -1.0);
  // Each record begins with id.
  EXPECT_EQ(r.data[2].begin().key(), "id");
  // The last key of a node without children is created_at.
  EXPECT_EQ((--r.data[1].end()).key(), "created_at");

  // Every warehouse, grouped by warehouse, for 0, a negative id or nothing;
  // the node under another warehouse's zone is then that zone's child.
  for (const char* params : {R"({"warehouse_id":0})", R"({"warehouse_id":-3})", "", "not json"}) {
    auto all = action("ListLocationTree", std::string(params));
    ASSERT_TRUE(all.success) << params;
    ASSERT_EQ(all.data.size(), 4u) << params;
    EXPECT_EQ(all.data[2]["id"], orphan) << params;
    EXPECT_EQ(all.data[3]["id"], z2) << params;
    EXPECT_EQ(all.data[3]["children"][0]["id"], stray) << params;
  }
  // An unknown warehouse gives an empty array, not a failure.
  auto none = action("ListLocationTree", Json{{"warehouse_id", 77}});
  EXPECT_EQ(none.data, Json::array());
}

// Stock in a box does not stop the box's deletion, and the stock row still points at the deleted
// id afterwards.
TEST_F(LocationTreeTest, DeletesOnlyNodesWithoutChildren) {
  make_tree();
  const auto product = exec("INSERT INTO product (code, name) VALUES ('P1', '商品')");
  exec("INSERT INTO wh_location_stock (product_id, warehouse_id, location_id, quantity) VALUES (?, ?, ?, 5)",
       {product, wh1_, boxes_[0]});
  struct Case {
    std::string params;
    bool success;
    const char* message;
  };
  // Text that is not JSON gets the missing-id message rather than a parse error. An unknown id
  // counts as deleted.
  const Case cases[] = {
      {to_text(Json{{"id", bins_[0]}}), false, "该节点下还有子节点,请先删除子节点"},
      {"{}", false, "缺少 ID"},
      {"garbage", false, "缺少 ID"},
      {to_text(Json{{"id", boxes_[0]}}), true, "已删除"},
      {to_text(Json{{"id", 9999}}), true, "已删除"},
  };
  for (const auto& c : cases) {
    auto r = action("DeleteLocation", c.params);
    EXPECT_EQ(r.success, c.success) << c.params;
    EXPECT_EQ(r.message, c.message) << c.params;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_location WHERE id = ?", {boxes_[0]}).as_int(), 0);
  EXPECT_EQ(scalar("SELECT location_id FROM wh_location_stock").as_int(), boxes_[0]);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_location WHERE id = ?", {bins_[0]}).as_int(), 1);
}

TEST_F(LocationTreeTest, StatusAndPlanPositions) {
  make_tree();
  // Any non-zero status is stored as 1, and a status change applies to that node alone.
  auto r = action("SetLocationStatus", Json{{"id", shelf_}, {"status", 5}});
  EXPECT_EQ(r.message, "已更新");
  EXPECT_EQ(scalar("SELECT status FROM wh_location WHERE id = ?", {shelf_}).as_int(), 1);
  r = action("SetLocationStatus", Json{{"id", shelf_}, {"status", 0}});
  EXPECT_EQ(scalar("SELECT status FROM wh_location WHERE id = ?", {shelf_}).as_int(), 0);
  EXPECT_EQ(scalar("SELECT status FROM wh_location WHERE id = ?", {bins_[0]}).as_int(), 1) << "children keep theirs";
  EXPECT_EQ(action("SetLocationStatus", Json{{"status", 1}}).message, "缺少 ID");

  // The unknown id 9999 does not make the layout save fail; zone A still gets its position.
  r = action("SaveLocationLayout",
             Json{{"items", Json::array({Json{{"id", 9999}, {"pos_x", 5}, {"pos_y", 6}},
                                         Json{{"id", zone_a_}, {"pos_x", 120.5}, {"pos_y", 40}}})}});
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message, "布局已保存");
  EXPECT_EQ(scalar("SELECT pos_x FROM wh_location WHERE id = ?", {zone_a_}).as_double(), 120.5);
  EXPECT_EQ(scalar("SELECT pos_y FROM wh_location WHERE id = ?", {zone_a_}).as_double(), 40);
  EXPECT_EQ(action("SaveLocationLayout", Json{{"items", Json::array()}}).message, "没有需要保存的布局");
  // rfind(prefix, 0) == 0 checks that the message starts with the parse prefix.
  EXPECT_EQ(action("SaveLocationLayout", std::string("{")).message.rfind("参数解析失败: ", 0), 0u);
}

// Layout decorations are kept per warehouse. An update keeps the stored warehouse even when
// another is sent. Fields left out of an update read back as an empty label and zero positions,
// replacing the 60s saved first.
TEST_F(LocationTreeTest, LayoutDecorations) {
  auto empty = action("ListLayoutDecor", Json{{"warehouse_id", wh1_}});
  EXPECT_TRUE(empty.success);
  EXPECT_EQ(empty.data, Json::array());

  auto saved =
      action("SaveLayoutDecor",
             Json{{"warehouse_id", wh1_}, {"decor_type", "forklift"}, {"pos_x", 60}, {"pos_y", 60}, {"rotation", 0}});
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "已保存");
  const auto id = saved.data["id"].get<std::int64_t>();
  EXPECT_GT(id, 0);
  // An update keeps the warehouse.
  saved = action("SaveLayoutDecor", Json{{"id", id}, {"warehouse_id", wh2_}, {"decor_type", "wall"}, {"rotation", 90}});
  ASSERT_TRUE(saved.success) << saved.message;
  auto listed = action("ListLayoutDecor", Json{{"warehouse_id", wh1_}});
  EXPECT_EQ(listed.data, Json::parse(R"([{"id":)" + std::to_string(id) + R"(,"warehouse_id":)" + std::to_string(wh1_) +
                                     R"(,"decor_type":"wall","label":"","pos_x":0.0,"pos_y":0.0,"rotation":90}])"));

  EXPECT_EQ(action("SaveLayoutDecor", Json{{"decor_type", "wall"}}).message, "缺少仓库 ID");
  EXPECT_EQ(action("SaveLayoutDecor", Json{{"warehouse_id", wh1_}}).message, "缺少元素类型");
  // Deleting without an id is refused, while deleting a real id answers the deleted text.
  EXPECT_EQ(action("DeleteLayoutDecor", std::string("{}")).message, "缺少 ID");
  EXPECT_EQ(action("DeleteLayoutDecor", Json{{"id", id}}).message, "已删除");
  EXPECT_EQ(action("ListLayoutDecor", Json{{"warehouse_id", wh1_}}).data, Json::array());
}

}  // namespace
}  // namespace orlu::testing
