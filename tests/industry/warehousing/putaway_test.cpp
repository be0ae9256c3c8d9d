// Putaway tasks: lens-power remarks of purchase lines, the three tiers of
// the empty-box recommendation, confirmation with binding, completion into
// location stock, two completions at once, and box labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "industry/warehousing/putaway.h"
#include "industry/warehousing/task_fixture.h"

namespace orlu::testing {
namespace {

// Mirrors the pick fixture for putaway tasks, with a fixed operator name and an optional bind flag
// on confirmation.
class PutawayTest : public TaskTest {
 protected:
  // As with picks, a warehouse_id of 0 becomes wh1_ here.
  std::int64_t task(const Json& items, std::int64_t warehouse_id = 0) {
    return ok("CreatePutaway", Json{{"warehouse_id", warehouse_id ? warehouse_id : wh1_}, {"items", items}})
        .value("id", std::int64_t{0});
  }
  Json get(std::int64_t id) { return ok("GetPutaway", Json{{"id", id}}); }
  // A cell of 0 leaves the target to the line's stored location. The confirmation refusals show
  // that it is refused once that location is 0 too.
  PsiResult confirm(std::int64_t item_id, double qty, bool bind = false, std::int64_t cell = 0) {
    return action(
        "ConfirmPutawayItem",
        Json{{"item_id", item_id}, {"put_qty", qty}, {"location_id", cell}, {"operator", "小李"}, {"bind", bind}});
  }
  // Confirms each stored line with its own quantity; a fatal assertion here ends only the helper.
  void confirm_all(std::int64_t id) {
    const auto lines = get(id)["items"];
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) ASSERT_TRUE(confirm(line["id"], line["quantity"]).success);
  }
  PsiResult complete(std::int64_t id) { return action("CompletePutaway", Json{{"id", id}, {"operator", "小李"}}); }
  // Answers the new order's row id, which the tests use as source_id.
  std::int64_t purchase(const std::string& no) {
    return exec("INSERT INTO purchase_order (order_no, order_date) VALUES (?, '2027-01-05')", {no});
  }
  void purchase_line(std::int64_t order, std::int64_t product, double qty, const std::string& remark,
                     std::int64_t sku = 0) {
    exec("INSERT INTO purchase_order_item (order_id, product_id, sku_id, quantity, remark) VALUES (?, ?, ?, ?, ?)",
         {order, product, sku, qty, remark});
  }
  // Codes of the recommended boxes.
  std::vector<std::string> codes(const Json& boxes) {
    std::vector<std::string> out;
    if (boxes.is_array()) {
      for (const auto& b : boxes) out.push_back(b["code"]);
    }
    return out;
  }
};

// Only remarks whose SPH and CYL texts equal a SKU's stored texts name that SKU. Spaces or tabs
// may separate the tokens, and other words may surround them.
TEST_F(PutawayTest, LensPowerRemarksNameTheSkuWithExactlyThoseTexts) {
  const auto lens = product("L-1", "镜片");
  const auto plain = sku(lens, "-1.25", "-0.50");
  const auto long_form = sku(lens, "-1.250", "-0.75");
  struct Case {
    const char* remark;
    std::int64_t given_sku;
    std::int64_t sku;
  };
  const Case cases[] = {
      {"SPH-1.25 CYL-0.50", 0, plain},
      {"SPH -1.25  CYL -0.50", 0, plain},
      {"左眼 SPH-1.25\tCYL-0.50 加急", 0, plain},
      {"SPH-1.25CYL-0.50", 0, 0},
      {"sph-1.25 cyl-0.50", 0, 0},
      {"SPH-1.25 CYL-0.75", 0, 0},  // the SKU stores -1.250
      {"SPH-1.250 CYL-0.75", 0, long_form},
      {"SPH+1.25 CYL-0.50", 0, 0},
      {"", 0, 0},
      {"SPH-1.25 CYL-0.50", long_form, long_form},  // a line with a SKU is not parsed
  };
  const auto order = purchase("PO-LENS");
  for (const auto& c : cases) purchase_line(order, lens, 1, c.remark, c.given_sku);
  // An id of 0 makes the lookup go by order number.
  auto lines = industry::warehousing::loadPurchaseItems(db(), 0, "PO-LENS");
  ASSERT_TRUE(lines.has_value()) << lines.error().message;
  // Every line is kept in insertion order, matched or not, so the cases align by index.
  ASSERT_EQ(lines->items.size(), std::size(cases));
  EXPECT_EQ(lines->order_id, order);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines->items[i].sku_id, cases[i].sku) << cases[i].remark;
  }
}

// Without the sku_id column, lines still load: the remark line is matched and the NULL remark gets
// SKU 0.
TEST_F(PutawayTest, WithoutSkuColumnOnlyRemarkLinesGetASku) {
  const auto lens = product("L-1", "镜片");
  const auto plain = sku(lens, "-1.25", "-0.50");
  exec("ALTER TABLE purchase_order_item DROP COLUMN sku_id");
  const auto order = purchase("PO-1");
  exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, remark) VALUES (?, ?, 2, 'SPH-1.25 CYL-0.50')",
       {order, lens});
  exec("INSERT INTO purchase_order_item (order_id, product_id, quantity, remark) VALUES (?, ?, 3, NULL)",
       {order, lens});
  const auto id =
      ok("CreatePutaway", Json{{"source_type", "purchase"}, {"source_id", order}})["id"].get<std::int64_t>();
  const auto t = get(id);
  EXPECT_EQ(t["source_no"], "PO-1");
  EXPECT_EQ(t["source_id"], order);
  ASSERT_EQ(t["items"].size(), 2u);
  EXPECT_EQ(t["items"][0]["sku_id"], plain);
  // The label joins the SKU's two texts with "/".
  EXPECT_EQ(t["items"][0]["sku_label"], "-1.25/-0.50");
  EXPECT_EQ(t["items"][1]["sku_id"], 0);
}

TEST_F(PutawayTest, CreationRefusals) {
  const auto empty = purchase("PO-EMPTY");
  const auto bad = purchase("PO-BAD");
  // One line has product 0 and one has quantity 0; both are dropped, so the order has lines but
  // none valid.
  purchase_line(bad, 0, 2, "");
  purchase_line(bad, apple_, 0, "");
  struct Case {
    Json params;
    const char* message;
  };
  const Case cases[] = {
      {Json{{"source_type", "purchase"}, {"source_no", "PO-9"}}, "采购单不存在: PO-9"},
      {Json{{"source_type", "purchase"}}, "采购单不存在: "},
      {Json{{"source_type", "purchase"}, {"source_id", 999}}, "采购单不存在: #999"},
      {Json{{"source_type", "purchase"}, {"source_id", empty}}, "上架明细为空"},
      {Json{{"source_type", "purchase"}, {"source_id", bad}}, "无有效上架明细"},
      {Json::object(), "上架明细为空"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("CreatePutaway", c.params), c.message) << c.params.dump();
  EXPECT_EQ(refusal("CreatePutaway", Json{{"warehouse_id", "x"}}).rfind("参数解析失败: ", 0), 0u);
  EXPECT_EQ(count("wh_putaway"), 0);
}

// All codes equal the names, so A01 and A02 under zone Z would come first by code alone.
TEST_F(PutawayTest, RecommendationTiers) {
  // Codes as names; a bin with boxes A01 and A02 under zone Z, whose codes
  // come first.
  const auto far_bin = node(zone_z_, "bin", "ZB");
  node(far_bin, "box", "A01");
  node(far_bin, "box", "A02");
  exec("UPDATE wh_location SET code = name");
  const auto red = sku(apple_, "红");
  // B11 holds apple's red SKU; B13 has a row at 0 (empty); B22 is disabled;
  // B23 holds pears.
  bind(boxes_[0], apple_, red);
  stock(apple_, boxes_[2], 0);
  exec("UPDATE wh_location SET status = 0 WHERE id = ?", {boxes_[4]});
  stock(pear_, boxes_[5], 1);
  struct Case {
    std::int64_t product;
    std::int64_t warehouse;
    std::int64_t limit;
    std::vector<std::string> codes;
  };
  const auto all = std::vector<std::string>{"A01", "A02", "B12", "B13", "B21"};
  const Case cases[] = {
      {apple_, 0, 0, {"B12", "B13", "B21", "A01", "A02"}},   // tier 1, then 2, then 3
      {apple_, 0, -3, {"B12", "B13", "B21", "A01", "A02"}},  // below 1: five
      {apple_, 0, 1, {"B12"}},
      {apple_, 0, 3, {"B12", "B13", "B21"}},
      {apple_, wh1_, 9, {"B12", "B13", "B21", "A01", "A02"}},
      {apple_, wh2_, 0, {}},
      {pear_, 0, 0, all},  // nothing bound: by code
  };
  for (const auto& c : cases) {
    auto r = action("RecommendBox", Json{{"product_id", c.product}, {"warehouse_id", c.warehouse}, {"limit", c.limit}});
    ASSERT_TRUE(r.success) << r.message;
    EXPECT_EQ(codes(r.data), c.codes) << c.product << " " << c.warehouse << " " << c.limit;
    if (c.codes.empty()) {
      EXPECT_TRUE(r.data.is_null());
    }
  }
  auto first = action("RecommendBox", Json{{"product_id", apple_}, {"limit", 1}}).data;
  EXPECT_EQ(first[0]["path"], "A/S/B1/B12");
  EXPECT_EQ(first[0]["id"], boxes_[1]);
  EXPECT_EQ(refusal("RecommendBox", Json{{"limit", 1}}), "缺少 product_id");
  // Without the SKU table only the third tier runs.
  exec("DROP TABLE product_sku");
  EXPECT_EQ(codes(action("RecommendBox", Json{{"product_id", apple_}}).data), all);
}

// With no bindings, both lines are offered the first box by code, B11, and each line is marked
// recommended.
TEST_F(PutawayTest, OneRecommendedBoxBindsToTheFirstLineOnly) {
  exec("UPDATE wh_location SET code = name");
  const auto id = task(Json::array({item(apple_, 2), item(pear_, 3)}));
  const auto lines = get(id)["items"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["location_id"], boxes_[0]);
  EXPECT_EQ(lines[1]["location_id"], boxes_[0]);
  EXPECT_EQ(lines[0]["recommended"], 1);
  // Binding the first line ties B11 to apple, so binding the same box for pear is refused and the
  // pear line stays pending.
  ASSERT_TRUE(confirm(lines[0]["id"], 2, true).success);
  EXPECT_EQ(refusal("ConfirmPutawayItem", Json{{"item_id", lines[1]["id"]}, {"put_qty", 3}, {"bind", true}}),
            "该盒格已绑定其他商品/SKU");
  EXPECT_EQ(scalar("SELECT bound_product_id FROM wh_location WHERE id = ?", {boxes_[0]}).as_int(), apple_);
  EXPECT_EQ(get(id)["items"][1]["status"], "pending");
  // Bound lines are no longer recommended: the next task targets the binding.
  const auto next = get(task(Json::array({item(apple_, 1)})))["items"][0];
  EXPECT_EQ(next["location_id"], boxes_[0]);
  EXPECT_EQ(next["recommended"], 0);
}

TEST_F(PutawayTest, ConfirmationRefusals) {
  const auto id = task(Json::array({item(apple_, 2)}));
  const std::int64_t line = get(id)["items"][0]["id"];
  // Clearing every line's location makes the missing-target refusal reachable.
  exec("UPDATE wh_putaway_item SET location_id = 0");
  struct Case {
    Json params;
    const char* message;
  };
  const Case cases[] = {
      {Json{{"item_id", 0}, {"put_qty", 1}}, "缺少明细 ID"},
      {Json{{"item_id", line}, {"put_qty", 0}}, "实上数量须大于 0"},
      {Json{{"item_id", 99999}, {"put_qty", 1}}, "明细不存在"},
      {Json{{"item_id", line}, {"put_qty", 1}}, "请选择目标盒格"},
      {Json{{"item_id", line}, {"put_qty", 1}, {"location_id", 99999}, {"bind", true}}, "目标盒格不存在"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("ConfirmPutawayItem", c.params), c.message) << c.params.dump();
  EXPECT_EQ(refusal("ConfirmPutawayItem", Json{{"item_id", "x"}}).rfind("参数解析失败: ", 0), 0u);
  // A cancelled task refuses confirmation, a second cancellation and completion.
  ASSERT_TRUE(action("CancelPutaway", Json{{"id", id}}).success);
  EXPECT_EQ(refusal("ConfirmPutawayItem", Json{{"item_id", line}, {"put_qty", 1}, {"location_id", boxes_[0]}}),
            "上架任务已完成/已取消");
  EXPECT_EQ(refusal("CancelPutaway", Json{{"id", id}}), "仅未完成的上架任务可取消");
  EXPECT_EQ(refusal("CancelPutaway", Json{{"id", 999}}), "上架任务不存在");
  EXPECT_EQ(refusal("CompletePutaway", Json{{"id", id}}), "上架任务已完成/已取消");
}

TEST_F(PutawayTest, ABindingStaysOnlyWithItsConfirmation) {
  const auto id = task(Json::array({item(apple_, 2)}));
  const std::int64_t line = get(id)["items"][0]["id"];
  // The trigger aborts the line update, and the box binding written in the same confirmation rolls
  // back with it.
  exec("CREATE TRIGGER refuse_line BEFORE UPDATE ON wh_putaway_item BEGIN SELECT RAISE(ABORT, '明细写入失败'); END");
  auto r = confirm(line, 2, true, boxes_[3]);
  EXPECT_FALSE(r.success);
  // The database's abort message reaches the caller inside the refusal.
  EXPECT_NE(r.message.find("明细写入失败"), std::string::npos) << r.message;
  EXPECT_EQ(scalar("SELECT bound_product_id FROM wh_location WHERE id = ?", {boxes_[3]}).as_int(), 0);
  exec("DROP TRIGGER refuse_line");
  // A failed cancellation is answered.
  exec("CREATE TRIGGER refuse_task BEFORE UPDATE ON wh_putaway BEGIN SELECT RAISE(ABORT, '任务写入失败'); END");
  r = action("CancelPutaway", Json{{"id", id}});
  EXPECT_FALSE(r.success);
  EXPECT_NE(r.message.find("任务写入失败"), std::string::npos) << r.message;
  exec("DROP TRIGGER refuse_task");
  EXPECT_EQ(get(id)["status"], "pending");
}

// Apple already holds 1 unbatched and 7 in LOT-1. The two lines' 2 + 3 go to the unbatched row,
// giving 6, and LOT-1 stays at 7.
TEST_F(PutawayTest, CompletionAddsToOneRowUnderOneMove) {
  bind(boxes_[1], apple_);
  stock(apple_, boxes_[1], 1);
  stock(apple_, boxes_[1], 7, "LOT-1");
  const auto id =
      ok("CreatePutaway", Json{{"warehouse_id", 0}, {"items", Json::array({item(apple_, 2), item(apple_, 3)})}})
          .value("id", std::int64_t{0});
  const auto stored = get(id);
  EXPECT_EQ(stored["warehouse_id"], scalar("SELECT id FROM warehouse WHERE is_default = 1").as_int());
  confirm_all(id);
  auto r = complete(id);
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "上架完成,已写入移库流水");
  EXPECT_EQ(stock_rows(),
            (std::vector<std::string>{stock_row(apple_, boxes_[1], 6), stock_row(apple_, boxes_[1], 7, "LOT-1")}));
  auto move = db().QueryRow("SELECT id, order_no, move_type, status, operator, remark FROM wh_move");
  ASSERT_TRUE(move && *move);
  // One header with number prefix "PA" covers the task, with one move line per task line.
  EXPECT_EQ((*move)->get_text(1).substr(0, 2), "PA");
  EXPECT_EQ((*move)->get_text(2), "putaway");
  EXPECT_EQ((*move)->get_int(3), 1);
  EXPECT_EQ((*move)->get_text(4), "小李");
  EXPECT_EQ((*move)->get_text(5), "上架任务 " + stored["putaway_no"].get<std::string>());
  EXPECT_EQ(count("wh_move_item"), 2);
  const auto done = get(id);
  EXPECT_EQ(done["status"], "done");
  EXPECT_EQ(done["operator"], "小李");
  EXPECT_EQ(done["done_count"], 2);
  // A done task refuses a second completion.
  EXPECT_EQ(refusal("CompletePutaway", Json{{"id", id}}), "上架任务已完成/已取消");
}

TEST_F(PutawayTest, APendingThirdLineStopsTheCompletion) {
  bind(boxes_[0], apple_);
  bind(boxes_[1], pear_);
  // With every box disabled, the unbound third product gets no cell at all.
  exec("UPDATE wh_location SET status = 0 WHERE node_type = 'box'");  // no box to recommend
  const auto id = task(Json::array({item(pear_, 1), item(apple_, 1), item(product("P-X", "无货位"), 1)}));
  const auto lines = get(id)["items"];
  EXPECT_EQ(lines[2]["location_id"], 0);
  ASSERT_TRUE(confirm(lines[0]["id"], 1).success);
  ASSERT_TRUE(confirm(lines[1]["id"], 1).success);
  // The refusal names the 1-based third line, and nothing is stocked or moved.
  EXPECT_EQ(refusal("CompletePutaway", Json{{"id", id}}), "第 3 行尚未确认");
  EXPECT_TRUE(stock_rows().empty());
  EXPECT_EQ(count("wh_move"), 0);
  EXPECT_EQ(get(id)["status"], "pending");
}

// Only one of two concurrent completions books: a single new row of 4 and one move.
TEST_F(PutawayTest, TwoCompletionsAtOnceBookOnce) {
  bind(boxes_[0], apple_);
  const auto id = task(Json::array({item(apple_, 4)}));
  confirm_all(id);
  const auto [first, second] = twice_at_once([&] { return complete(id); });
  ASSERT_NE(first.success, second.success) << first.message << " / " << second.message;
  EXPECT_EQ((first.success ? second : first).message, "上架任务已完成/已取消");
  EXPECT_EQ(stock_rows(), std::vector<std::string>{stock_row(apple_, boxes_[0], 4)});
  EXPECT_EQ(count("wh_move"), 1);
}

TEST_F(PutawayTest, ListsAndBoxLabels) {
  const auto red = sku(apple_, "红", "L", "690001");
  bind(boxes_[0], apple_, red);
  bind(boxes_[1], pear_);
  exec("UPDATE wh_location SET code = name");
  const auto id = task(Json::array({item(apple_, 1, red), item(pear_, 1)}));
  struct Case {
    Json params;
    std::vector<std::int64_t> cells;
  };
  const std::int64_t gone = boxes_[5];
  exec("DELETE FROM wh_location WHERE id = ?", {gone});
  // Requested ids keep their order and duplicates. Deleted or unknown ids are silently skipped.
  // With putaway_id, the requested cells come first, followed by the cells of the task's lines.
  const Case cases[] = {
      {Json{{"location_ids", Json::array({boxes_[1], boxes_[1]})}}, {boxes_[1], boxes_[1]}},
      {Json{{"location_ids", Json::array({gone, 99999})}}, {}},
      {Json{{"putaway_id", id}, {"location_ids", Json::array({boxes_[1]})}}, {boxes_[1], boxes_[0], boxes_[1]}},
  };
  for (const auto& c : cases) {
    const auto labels = ok("GetBoxLabels", c.params);
    std::vector<std::int64_t> cells;
    for (const auto& l : labels) cells.push_back(l["location_id"]);
    EXPECT_EQ(cells, c.cells) << c.params.dump();
  }
  // Neither ids nor a task is refused.
  EXPECT_EQ(refusal("GetBoxLabels", Json::object()), "缺少格位");
  const auto label = ok("GetBoxLabels", Json{{"location_ids", Json::array({boxes_[0]})}})[0];
  EXPECT_EQ(label["code"], "B11");
  EXPECT_EQ(label["location_path"], "A/S/B1/B11");
  EXPECT_EQ(label["product_name"], "苹果");
  // The label joins the SKU's texts with "/", as in the putaway lines.
  EXPECT_EQ(label["sku_label"], "红/L");
  EXPECT_EQ(label["sku_barcode"], "690001");
  // A cell bound to a SKU alone takes the SKU's product.
  exec("UPDATE wh_location SET bound_product_id = 0 WHERE id = ?", {boxes_[0]});
  const auto by_sku = ok("GetBoxLabels", Json{{"location_ids", Json::array({boxes_[0]})}})[0];
  EXPECT_EQ(by_sku["product_id"], apple_);
  EXPECT_EQ(by_sku["product_name"], "苹果");

  // No warehouse is given, so the default one is used.
  ok("CreatePutaway", Json{{"source_no", "手工-9"}, {"items", Json::array({item(pear_, 1)})}});
  const auto all = ok("ListPutaways", Json::object());
  ASSERT_EQ(all.size(), 2u);
  // Newest first, so the earlier task is second, with two lines and none confirmed.
  EXPECT_EQ(all[1]["id"], id);
  EXPECT_EQ(all[1]["item_count"], 2);
  EXPECT_EQ(all[1]["done_count"], 0);
  EXPECT_EQ(ok("ListPutaways", Json{{"keyword", "手工"}}).size(), 1u);
  EXPECT_EQ(ok("ListPutaways", Json{{"status", "done"}}).size(), 0u);
}

}  // namespace
}  // namespace orlu::testing
