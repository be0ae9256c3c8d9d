// Box cells and SKU binding: generation in bulk under a node, binding a
// cell to a product or a SKU, the cells of a product or SKU, the detail of a
// cell, and the readable path.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "industry/warehousing/box.h"
#include "industry/warehousing/location_fixture.h"
#include "industry/warehousing/routing.h"

namespace orlu::testing {
namespace {

// Helpers over the location tree fixture: reading a node's children, calling GenerateBoxes,
// finding a box by its code, and creating the optional product_sku table.
class BoxTest : public LocationTreeTest {
 protected:
  // The children of a node as "code|name|level|sort_order|status|type", by sort order.
  std::vector<std::string> children(std::int64_t parent) {
    // Ordering by sort_order and then id keeps the output order fixed when sort orders tie.
    // warehouse_id comes last so tests can check that boxes take their parent's warehouse.
    auto rows = db().Query(
        "SELECT code, name, level, sort_order, status, node_type, warehouse_id FROM wh_location WHERE parent_id = ? "
        "ORDER BY sort_order, id",
        {parent});
    // EXPECT rather than ASSERT: a failed query yields an empty vector, and the caller's
    // comparison then fails visibly.
    EXPECT_TRUE(rows.has_value());
    std::vector<std::string> out;
    for (const auto& r : *rows) {
      out.push_back(r.get_text(0) + "|" + r.get_text(1) + "|" + std::to_string(r.get_int(2)) + "|" +
                    std::to_string(r.get_int(3)) + "|" + std::to_string(r.get_int(4)) + "|" + r.get_text(5) + "|" +
                    std::to_string(r.get_int(6)));
    }
    return out;
  }
  PsiResult generate(std::int64_t parent, const std::string& prefix, std::int64_t start, std::int64_t end,
                     std::int64_t digits) {
    return action("GenerateBoxes",
                  Json{{"parent_id", parent}, {"prefix", prefix}, {"start", start}, {"end", end}, {"digits", digits}});
  }
  std::int64_t box_named(std::int64_t parent, const std::string& code) {
    return scalar("SELECT id FROM wh_location WHERE parent_id = ? AND code = ?", {parent, code}).as_int();
  }
  // The three attribute columns feed the SKU label shown in a cell's detail.
  void create_sku_table() {
    exec(
        "CREATE TABLE product_sku (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, "
        "attr1_value TEXT DEFAULT '', attr2_value TEXT DEFAULT '', attr3_value TEXT DEFAULT '', barcode TEXT "
        "DEFAULT '')");
  }
};

// Width 0 pads numbers to three digits. A box's name equals its code, its level is the shelf's
// plus one, its sort order is its number, and its status is 1.
TEST_F(BoxTest, GeneratesNumberedBoxesOnceEach) {
  const auto zone = node(0, "zone", "A区", wh2_);
  const auto shelf = node(zone, "shelf", "3号货架", wh2_);
  auto r = generate(shelf, "A-", 1, 3, 0);
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "已生成 3 个盒格");
  EXPECT_EQ(r.data, (Json{{"created", 3}}));
  const auto wh = std::to_string(wh2_);
  EXPECT_EQ(children(shelf), (std::vector<std::string>{"A-001|A-001|2|1|1|box|" + wh, "A-002|A-002|2|2|1|box|" + wh,
                                                       "A-003|A-003|2|3|1|box|" + wh}));
  expect_path_rule();
  EXPECT_EQ(
      scalar("SELECT temp_zone || capacity_unit FROM wh_location WHERE id = ?", {box_named(shelf, "A-001")}).as_text(),
      "normalpallet");

  // Numbers already there are skipped.
  r = generate(shelf, "A-", 1, 3, 0);
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "已生成 0 个盒格");
  EXPECT_EQ(r.data, (Json{{"created", 0}}));
  // With width 3, the range 2..4 gives A-002 to A-004. Only A-004 is new, so one box is created
  // and the shelf ends with four.
  r = generate(shelf, "A-", 2, 4, 3);
  EXPECT_EQ(r.data, (Json{{"created", 1}}));
  EXPECT_EQ(children(shelf).size(), 4u);
  // The same codes under another parent are no obstacle.
  EXPECT_EQ(generate(zone, "A-", 1, 3, 0).data, (Json{{"created", 3}}));
}

// Each case clears the bin first. Width 1 gives no padding beyond a number's own digits, while a
// negative width pads to three, like width 0. A start below 1 or above the end is refused. More
// than 2000 boxes in one call is refused, so 1..2000 passes and 1..2001 does not. The range ending
// at INT64_MAX yields exactly two boxes.
TEST_F(BoxTest, WidthsAndRanges) {
  const auto bin = node(0, "bin", "01层");
  struct Case {
    std::int64_t start, end, digits;
    const char* message;
    std::vector<std::string> first_codes;
  };
  const Case cases[] = {
      {8, 12, 1, "已生成 5 个盒格", {"X8", "X9", "X10", "X11", "X12"}},
      {7, 7, -2, "已生成 1 个盒格", {"X007"}},
      // Widths above 18 count as 18.
      {1, 1, 1000000, "已生成 1 个盒格", {"X000000000000000001"}},
      {5, 4, 3, "编号区间无效", {}},
      {0, 4, 3, "编号区间无效", {}},
      {-3, 4, 3, "编号区间无效", {}},
      {1, 2001, 3, "单次最多生成 2000 个盒格", {}},
      {INT64_MAX - 1, INT64_MAX, 0, "已生成 2 个盒格", {"X9223372036854775806", "X9223372036854775807"}},
      {1, 2000, 4, "已生成 2000 个盒格", {"X0001", "X0002"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end << " width " << c.digits);
    exec("DELETE FROM wh_location WHERE parent_id = ?", {bin});
    auto r = generate(bin, "X", c.start, c.end, c.digits);
    EXPECT_EQ(r.message, c.message);
    auto codes = children(bin);
    // A case succeeds exactly when it lists expected codes, and a refused case leaves the bin
    // empty.
    EXPECT_EQ(r.success, !c.first_codes.empty());
    for (std::size_t i = 0; i < c.first_codes.size(); ++i) {
      ASSERT_LT(i, codes.size());
      EXPECT_EQ(codes[i].substr(0, codes[i].find('|')), c.first_codes[i]);
    }
    if (!r.success) {
      EXPECT_TRUE(codes.empty());
    }
  }
  // Only the last case's 2000 boxes remain, because each case deletes the previous one's children.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM wh_location WHERE parent_id = ?", {bin}).as_int(), 2000);
  expect_path_rule();

  EXPECT_EQ(generate(0, "X", 1, 3, 3).message, "请选择父节点(货位/货架)");
  EXPECT_EQ(generate(999999, "X", 1, 3, 3).message, "父节点不存在");
  // A string parent_id fails at parsing. rfind(..., 0) == 0 checks only the message's prefix.
  EXPECT_EQ(action("GenerateBoxes", std::string(R"({"parent_id":"1"})")).message.rfind("参数解析失败: ", 0), 0u);
}

// The trigger aborts only the path update of the second box. Since no box remains, the inserts and
// the path updates are undone together, and the database error text is appended to the failure
// message.
TEST_F(BoxTest, AFailingPathUpdateUndoesTheGeneration) {
  const auto bin = node(0, "bin", "01层");
  exec(
      "CREATE TRIGGER refuse_path BEFORE UPDATE OF path ON wh_location WHEN NEW.code = 'B-002' "
      "BEGIN SELECT RAISE(ABORT, 'path refused'); END");
  auto r = generate(bin, "B-", 1, 3, 3);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "数据库操作失败: path refused");
  EXPECT_TRUE(children(bin).empty());
}

TEST_F(BoxTest, BindingACell) {
  make_tree();
  const auto product = exec("INSERT INTO product (code, name) VALUES ('L1', '镜片')");
  struct Case {
    Json params;
    const char* message;
  };
  // Only bin and box nodes accept a binding, so a shelf and a zone are refused. A missing location
  // or product, or an unknown location, gets its own message.
  const Case refusals[] = {
      {Json{{"location_id", shelf_}, {"product_id", product}}, "只能绑定到 货位/盒格 节点"},
      {Json{{"location_id", zone_a_}, {"product_id", product}}, "只能绑定到 货位/盒格 节点"},
      {Json{{"location_id", bins_[0]}}, "缺少格位或商品"},
      {Json{{"product_id", product}}, "缺少格位或商品"},
      {Json{{"location_id", 999999}, {"product_id", product}}, "格位不存在"},
  };
  for (const auto& c : refusals) {
    auto r = action("BindLocationSku", c.params);
    EXPECT_FALSE(r.success) << c.params;
    EXPECT_EQ(r.message, c.message) << c.params;
  }
  EXPECT_EQ(action("BindLocationSku", std::string(R"({"location_id":"x"})")).message.rfind("参数解析失败: ", 0), 0u);

  // Joins the bound product id and SKU id with "/", so an unbound cell reads "0/0".
  auto bound = [&](std::int64_t id) {
    return scalar("SELECT bound_product_id || '/' || bound_sku_id FROM wh_location WHERE id = ?", {id}).as_text();
  };
  // Without sku_id the binding stores SKU 0, meaning the whole product.
  auto r = action("BindLocationSku", Json{{"location_id", bins_[0]}, {"product_id", product}});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "绑定成功");
  EXPECT_EQ(bound(bins_[0]), std::to_string(product) + "/0");
  // A second SKU replaces the first; one SKU may sit in two boxes.
  ASSERT_TRUE(
      action("BindLocationSku", Json{{"location_id", boxes_[0]}, {"product_id", product}, {"sku_id", 11}}).success);
  ASSERT_TRUE(
      action("BindLocationSku", Json{{"location_id", boxes_[0]}, {"product_id", product}, {"sku_id", 12}}).success);
  ASSERT_TRUE(
      action("BindLocationSku", Json{{"location_id", boxes_[1]}, {"product_id", product}, {"sku_id", 12}}).success);
  EXPECT_EQ(bound(boxes_[0]), std::to_string(product) + "/12");
  EXPECT_EQ(bound(boxes_[1]), std::to_string(product) + "/12");

  // Unbinding clears both ids. An unknown id still reports success, while a missing, unparsable or
  // string id all get the same missing-ID message rather than a parse error.
  auto un = action("UnbindLocationSku", Json{{"location_id", boxes_[0]}});
  ASSERT_TRUE(un.success) << un.message;
  EXPECT_EQ(un.message, "已解绑");
  EXPECT_EQ(bound(boxes_[0]), "0/0");
  EXPECT_EQ(action("UnbindLocationSku", Json{{"location_id", 999999}}).message, "已解绑");
  for (const char* params : {"{}", "nonsense", R"({"location_id":"3"})"}) {
    EXPECT_EQ(action("UnbindLocationSku", std::string(params)).message, "缺少格位 ID") << params;
  }
}

TEST_F(BoxTest, FindingTheCellsOfAProductOrSku) {
  make_tree();
  const auto product = exec("INSERT INTO product (code, name) VALUES ('L1', '镜片')");
  const auto other = exec("INSERT INTO product (code, name) VALUES ('L2', '别的')");
  // Whole product in B2's box and in bin B1; SKU 21 of it in box B11.
  exec("UPDATE wh_location SET bound_product_id = ?, bound_sku_id = 0 WHERE id IN (?, ?)",
       {product, boxes_[3], bins_[0]});
  exec("UPDATE wh_location SET bound_product_id = ?, bound_sku_id = 21 WHERE id = ?", {product, boxes_[0]});
  exec("UPDATE wh_location SET bound_product_id = ?, bound_sku_id = 21 WHERE id = ?", {other, boxes_[5]});
  // Every stock row goes into wh1_, so only the product, the SKU and the location vary.
  auto stock = [&](std::int64_t p, std::int64_t sku, std::int64_t loc, double q, const char* batch) {
    exec(
        "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, quantity) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {p, sku, wh1_, loc, batch, q});
  };
  stock(product, 0, bins_[0], 2, "a");
  stock(product, 0, bins_[0], 3, "b");
  stock(product, 21, bins_[0], 100, "");  // not the cell's binding
  stock(other, 0, boxes_[3], 100, "");    // another product
  stock(product, 21, boxes_[0], 4, "");

  // With no SKU, only cells bound to the product with SKU 0 are found. A cell's quantity sums
  // stock rows whose product and SKU both match its binding: the bin gets 2 + 3 = 5, while the 100
  // under SKU 21 and the other product's 100 are ignored.
  auto r = action("FindSkuLocations", Json{{"product_id", product}});
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.data.size(), 2u);
  // By path: the bin comes before B2's box.
  EXPECT_EQ(
      r.data[0],
      (Json{{"location_id", bins_[0]}, {"code", ""}, {"name", "B1"}, {"path_name", "A/S/B1"}, {"quantity", 5.0}}));
  EXPECT_EQ(r.data[1]["location_id"], boxes_[3]);
  EXPECT_EQ(r.data[1]["quantity"], 0.0);

  // A SKU: its cells whatever product they name.
  r = action("FindSkuLocations", Json{{"product_id", product}, {"sku_id", 21}});
  // Filtering by SKU 21 finds boxes_[0] and boxes_[5] even though boxes_[5] is bound to another
  // product. Only the 4 stored under that SKU in boxes_[0] is counted.
  ASSERT_EQ(r.data.size(), 2u);
  EXPECT_EQ(r.data[0]["location_id"], boxes_[0]);
  EXPECT_EQ(r.data[0]["path_name"], "A/S/B1/B11");
  EXPECT_EQ(r.data[0]["quantity"], 4.0);
  EXPECT_EQ(r.data[1]["location_id"], boxes_[5]);

  // An unknown product is no error: the answer is a successful empty array.
  EXPECT_EQ(action("FindSkuLocations", Json{{"product_id", 999}}).data, Json::array());
  // A missing key, a non-object body and a negative product id all give the same refusal.
  for (const char* params : {"{}", "[1]", R"({"product_id":-1,"sku_id":0})"}) {
    EXPECT_EQ(action("FindSkuLocations", std::string(params)).message, "缺少商品或 SKU") << params;
  }
}

TEST_F(BoxTest, CellDetailAndReadablePath) {
  const auto zone = node(0, "zone", "A区");
  const auto shelf = node(zone, "shelf", "3号货架");
  const auto bin = node(shelf, "bin", "01层");
  ASSERT_TRUE(generate(bin, "A-", 1, 2, 3).success);
  const auto box = box_named(bin, "A-001");
  const auto box2 = box_named(bin, "A-002");

  auto r = action("GetLocationSku", Json{{"location_id", box}});
  ASSERT_TRUE(r.success) << r.message;
  // An unbound box reports zero ids, empty names and zero stock. Its path joins the node names
  // from the root down.
  EXPECT_EQ(r.data, (Json{{"location_id", box},
                          {"product_id", 0},
                          {"sku_id", 0},
                          {"product_name", ""},
                          {"sku_label", ""},
                          {"path_name", "A区/3号货架/01层/A-001"},
                          {"quantity", 0.0}}));
  EXPECT_EQ(action("GetLocationSku", Json{{"location_id", 999999}}).message, "格位不存在");
  EXPECT_EQ(action("GetLocationSku", std::string("oops")).message, "缺少格位 ID");

  // A book without product_sku: no label, the quantity all the same.
  EXPECT_FALSE(industry::warehousing::tableExists(db(), "product_sku"));
  EXPECT_TRUE(industry::warehousing::tableExists(db(), "product"));
  const auto lens = exec("INSERT INTO product (code, name) VALUES ('LENS', '1.56 镜片')");
  ASSERT_TRUE(action("BindLocationSku", Json{{"location_id", box}, {"product_id", lens}, {"sku_id", 1}}).success);
  // Only rows under the bound SKU 1 count, so the quantity is 2 + 1.5 = 3.5 and the 50 under SKU 0
  // is left out.
  exec(
      "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, quantity) VALUES "
      "(?, 1, ?, ?, 'a', 2), (?, 1, ?, ?, 'b', 1.5), (?, 0, ?, ?, '', 50)",
      {lens, wh1_, box, lens, wh1_, box, lens, wh1_, box});
  r = action("GetLocationSku", Json{{"location_id", box}});
  EXPECT_EQ(r.data["product_name"], "1.56 镜片");
  EXPECT_EQ(r.data["sku_label"], "");
  EXPECT_EQ(r.data["quantity"], 3.5);

  // With the eyewear SKU table: the non-blank values as stored, joined by "/".
  create_sku_table();
  EXPECT_TRUE(industry::warehousing::tableExists(db(), "product_sku"));
  // The blank middle value is skipped, so the label joins the first and third values as
  // "-2.00/-0.50".
  exec(
      "INSERT INTO product_sku (id, product_id, attr1_value, attr2_value, attr3_value) VALUES (1, ?, '-2.00', ' ', "
      "'-0.50')",
      {lens});
  r = action("GetLocationSku", Json{{"location_id", box}});
  EXPECT_EQ(r.data["sku_label"], "-2.00/-0.50");
  // No product_sku row has id 77, so this label comes out empty.
  ASSERT_TRUE(action("BindLocationSku", Json{{"location_id", box2}, {"product_id", lens}, {"sku_id", 77}}).success);
  EXPECT_EQ(action("GetLocationSku", Json{{"location_id", box2}}).data["sku_label"], "");

  // Names that are empty and ids that match no node are left out of a path.
  exec("UPDATE wh_location SET name = '' WHERE id = ?", {shelf});
  // The leading id matches no node and adds nothing to the path, and the shelf's empty name is
  // dropped too.
  exec("UPDATE wh_location SET path = '/999999/' || path WHERE id = ?", {box});
  EXPECT_EQ(industry::warehousing::locationPathName(db(), box), "A区/01层/A-001");
  EXPECT_EQ(industry::warehousing::locationPathName(db(), 999999), "");
  EXPECT_EQ(industry::warehousing::sku_label("a", "", "c"), "a/c");
}

// A route's cells read together are the cells each line finds by itself:
// the SKU's cell before the product's, the lowest id first, the same product
// twice, a line without a cell, a nameless node and an id in a path that
// matches no node.
TEST_F(BoxTest, ARouteFindsTheCellsEachLineWouldFind) {
  make_tree();
  const std::int64_t apple = exec("INSERT INTO product (code, name) VALUES ('P1', '苹果')");
  const std::int64_t pear = exec("INSERT INTO product (code, name) VALUES ('P2', '梨')");
  const std::int64_t lens = exec("INSERT INTO product (code, name) VALUES ('P3', '镜片')");
  const std::int64_t none = exec("INSERT INTO product (code, name) VALUES ('P4', '无货位')");
  // The apple has two cells and the lens has two, one bound to SKU 7 and one to the whole product.
  // The pear's bin gets a path with an unmatched id and a non-numeric piece in front.
  exec("UPDATE wh_location SET bound_product_id = ? WHERE id IN (?, ?)", {apple, boxes_[4], boxes_[1]});
  exec("UPDATE wh_location SET bound_product_id = ? WHERE id = ?", {pear, bins_[1]});
  exec("UPDATE wh_location SET bound_product_id = ?, bound_sku_id = 7 WHERE id = ?", {lens, boxes_[2]});
  exec("UPDATE wh_location SET bound_product_id = ? WHERE id = ?", {lens, boxes_[5]});
  exec("UPDATE wh_location SET name = '' WHERE id = ?", {shelf_});
  exec("UPDATE wh_location SET path = '/999999/x/' || path WHERE id = ?", {bins_[1]});

  std::vector<industry::warehousing::RouteLine> route;
  // Lens SKU 8 has no cell of its own and "none" has no cell at all. The apple appears twice to
  // check that a repeated product gets the same answer both times.
  for (auto [product, sku] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {apple, 0}, {pear, 0}, {lens, 7}, {lens, 0}, {lens, 8}, {none, 0}, {apple, 0}}) {
    route.push_back({product, sku, 1, {}, false});
  }
  ASSERT_TRUE(industry::warehousing::resolve_route_cells(db(), route));
  // Each line's cell must equal what resolveBoundLocation finds for that line alone, both id and
  // path.
  for (const auto& line : route) {
    SCOPED_TRACE(std::to_string(line.product_id) + "/" + std::to_string(line.sku_id));
    auto alone = industry::warehousing::resolveBoundLocation(db(), line.product_id, line.sku_id);
    ASSERT_TRUE(alone);
    EXPECT_EQ(line.cell.id, alone->id);
    EXPECT_EQ(line.cell.path, alone->path);
  }
  EXPECT_EQ(route[0].cell.id, boxes_[1]);
  // The nameless shelf is left out of the path.
  EXPECT_EQ(route[0].cell.path, "A/B1/B12");
  // The extra leading path pieces add nothing, so the pear's bin reads "A/B2".
  EXPECT_EQ(route[1].cell.path, "A/B2");
  EXPECT_EQ(route[2].cell.id, boxes_[2]);
  // SKU 8 falls back to the lens's whole-product cell.
  EXPECT_EQ(route[4].cell.id, boxes_[5]);
  // A product with no bound cell gets id 0 and an empty path.
  EXPECT_EQ(route[5].cell.id, 0);
  EXPECT_EQ(route[5].cell.path, "");
}

}  // namespace
}  // namespace orlu::testing
