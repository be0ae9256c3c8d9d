// Pick lists: the route order and the bound cell of each line, lines from
// sales and processing orders, confirmation of short picks, completion
// earliest expiry first with its refusals, and two completions at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "industry/warehousing/pick.h"
#include "industry/warehousing/routing.h"
#include "industry/warehousing/task_fixture.h"

namespace orlu::testing {
namespace {

using industry::warehousing::RouteLine;

// Wraps the pick actions so each test names only what differs. Every confirmation and completion
// sends the same fixed picker name, and the move written on completion is expected to carry that
// name as its operator.
class PickTest : public TaskTest {
 protected:
  // Creates a pick list of manual lines and answers its id.
  std::int64_t pick(const Json& items, std::int64_t warehouse_id = 0) {
    // A warehouse_id of 0 is swapped for wh1_ here, so this helper never reaches the server's
    // default-warehouse choice; ListsCancellationAndTheDefaultWarehouse calls CreatePick directly
    // for that. The answer is 0 when the reply has no id.
    return ok("CreatePick", Json{{"warehouse_id", warehouse_id ? warehouse_id : wh1_}, {"items", items}})
        .value("id", std::int64_t{0});
  }
  Json get(std::int64_t id) { return ok("GetPick", Json{{"id", id}}); }
  // The empty default reason means a quantity below the line's own is refused, so short
  // confirmations must pass a reason explicitly.
  PsiResult confirm(std::int64_t item_id, double qty, const std::string& reason = "") {
    return action("ConfirmPickItem",
                  Json{{"item_id", item_id}, {"picked_qty", qty}, {"picker", "小王"}, {"short_reason", reason}});
  }
  // Confirms every line with its own quantity.
  void confirm_all(std::int64_t id) {
    // Lines are read back from the stored list so their ids and quantities are the saved ones, and
    // they come in route order rather than input order.
    const auto lines = get(id)["items"];
    // A fatal assertion in this void helper returns only from the helper, so callers go on and
    // fail on later checks instead.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) ASSERT_TRUE(confirm(line["id"], line["quantity"]).success);
  }
  PsiResult complete(std::int64_t id) { return action("CompletePick", Json{{"id", id}, {"picker", "小王"}}); }
  // Reads wh_pick directly, so the stored status is checked without going through GetPick.
  std::string status_of(std::int64_t id) { return scalar("SELECT status FROM wh_pick WHERE id = ?", {id}).as_text(); }
};

// Exercises sort_route alone: each line carries only a path, and product_id holds the input
// position so the sorted order can be read back.
TEST(PickRoute, PathsComeInByteOrderAndLinesWithoutCellLastInInputOrder) {
  struct Case {
    std::vector<std::string> paths;  // of the lines in input order, "" for no cell
    // Traced for the first case: "A/S/02" (position 2) < "A/S/10" (0) < "A/S/2" (1), because
    // comparison runs byte by byte and '0' < '1' < '2'. In the third case, the two equal "B/1"
    // paths keep their input order 0, 2.
    std::vector<int> order;          // input positions after sorting
  };
  const Case cases[] = {
      {{"A/S/10", "A/S/2", "A/S/02"}, {2, 0, 1}},
      {{"", "A/S/2", "", "A/S/10"}, {3, 1, 0, 2}},
      {{"B/1", "A/9", "B/1", "A/10"}, {3, 1, 0, 2}},
      {{"", "", ""}, {0, 1, 2}},
      // Bytes, not characters: a multi-byte name comes after every ASCII one.
      {{"仓/1", "Z/1", "A/1"}, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    std::vector<RouteLine> lines;
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
      // A line without a cell gets both cell id 0 and an empty path, so the test holds whichever
      // of the two the sort looks at.
      lines.push_back({static_cast<std::int64_t>(i), 0, 1, {c.paths[i].empty() ? 0 : 1, c.paths[i]}, false});
    }
    industry::warehousing::sort_route(lines);
    std::vector<int> order;
    for (const auto& l : lines) order.push_back(static_cast<int>(l.product_id));
    // The case's paths are printed on failure, since the cases share one loop.
    EXPECT_EQ(order, c.order) << ::testing::PrintToString(c.paths);
  }
}

// Box "02" sorts before "10" and "2" by bytes. So plum, apple and pear come first, then the
// unbound fig and kiwi in their input order 0 and 2.
TEST_F(PickTest, LinesTakeTheirBoundCellAndComeInRouteOrder) {
  // Three boxes under one bin whose names end in 02, 10 and 2.
  const auto box10 = node(bins_[0], "box", "10");
  const auto box2 = node(bins_[0], "box", "2");
  const auto box02 = node(bins_[0], "box", "02");
  const auto plum = product("P-PLUM", "李子");
  const auto fig = product("P-FIG", "无花果");
  const auto kiwi = product("P-KIWI", "猕猴桃");
  bind(box10, apple_);
  bind(box2, pear_);
  bind(box02, plum);
  const auto id = pick(Json::array({item(fig, 1), item(apple_, 2), item(kiwi, 3), item(pear_, 4), item(plum, 5)}));
  const auto lines = get(id)["items"];
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::int64_t> products{plum, apple_, pear_, fig, kiwi};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["product_id"], products[i]) << i;
    // sort_order is stored 1-based and follows the route position, not the input position.
    EXPECT_EQ(lines[i]["sort_order"], static_cast<std::int64_t>(i + 1));
  }
  EXPECT_EQ(lines[0]["location_id"], box02);
  // The path joins the box's ancestors, so the bin under bins_[0] contributes "A/S/B1".
  EXPECT_EQ(lines[0]["location_path"], "A/S/B1/02");
  EXPECT_EQ(lines[0]["product_name"], "李子");
  // An unbound product is kept with no cell, location_id 0 and an empty path, rather than being
  // refused.
  EXPECT_EQ(lines[3]["location_id"], 0);
  EXPECT_EQ(lines[3]["location_path"], "");
}

// Red is bound to two cells and expects boxes_[1], though boxes_[4] was bound first, so insertion
// order does not decide. Green has no cell of its own and falls back to the product-wide
// boxes_[2].
TEST_F(PickTest, ASkuTakesItsLowestCellElseItsProductsWholeCell) {
  const auto red = sku(apple_, "红", "", "690001");
  const auto green = sku(apple_, "绿");
  bind(boxes_[4], apple_, red);
  bind(boxes_[1], apple_, red);
  bind(boxes_[2], apple_);  // the whole product
  const auto id = pick(Json::array({item(apple_, 1, red), item(apple_, 1, green)}));
  const auto lines = get(id)["items"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["location_id"], boxes_[1]);
  EXPECT_EQ(lines[0]["sku_label"], "红");
  EXPECT_EQ(lines[0]["sku_barcode"], "690001");
  EXPECT_EQ(lines[1]["location_id"], boxes_[2]);
  EXPECT_EQ(lines[1]["sku_id"], green);
}

// Each pair resolved by the batch resolver must match resolveBoundLocation for the same pair. The
// list covers repeats, a SKU of another product, and ids bound nowhere.
TEST_F(PickTest, RoutingManyLinesFindsWhatEachLineFindsAlone) {
  const auto red = sku(apple_, "红");
  const auto green = sku(apple_, "绿");
  const auto blue = sku(pear_, "蓝");
  const auto plum = product("P-PLUM", "李子");
  bind(boxes_[5], apple_, red);
  bind(boxes_[3], apple_, red);
  bind(boxes_[4], apple_);
  bind(boxes_[0], pear_, blue);  // a SKU's cell with no whole-product cell beside it
  bind(boxes_[2], plum);
  bind(boxes_[1], plum);
  // Repeated products and SKUs, a SKU without a cell of its own, a SKU id of
  // another product, products and SKUs bound nowhere.
  const std::vector<std::pair<std::int64_t, std::int64_t>> wanted = {
      {apple_, red}, {apple_, green}, {apple_, 0},    {pear_, blue}, {pear_, 0},  {plum, 0},
      {plum, red},   {apple_, red},   {plum, 999999}, {999999, 0},   {pear_, red}};
  std::vector<RouteLine> route;
  // The cell starts empty so that resolve_route_cells alone fills it.
  for (const auto& [product_id, sku_id] : wanted) route.push_back({product_id, sku_id, 1, {}, false});
  ASSERT_TRUE(industry::warehousing::resolve_route_cells(db(), route));
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    auto alone = industry::warehousing::resolveBoundLocation(db(), wanted[i].first, wanted[i].second);
    // The single resolver answers a value even when nothing is bound; its cell id is then 0.
    ASSERT_TRUE(alone);
    EXPECT_EQ(route[i].cell.id, alone->id) << i;
    EXPECT_EQ(route[i].cell.path, alone->path) << i;
  }
  // Red has cells boxes_[5] and boxes_[3], and boxes_[3] is taken.
  EXPECT_EQ(route[0].cell.id, boxes_[3]);
  // Pear with no SKU finds nothing, even though pear's SKU blue has boxes_[0]; a SKU's cell does
  // not serve the whole product.
  EXPECT_EQ(route[4].cell.id, 0);
  // Plum has boxes_[2] and boxes_[1] and takes boxes_[1].
  EXPECT_EQ(route[5].cell.id, boxes_[1]);
  // Plum paired with red's id still takes red's cell boxes_[3], so the SKU id alone chooses it.
  EXPECT_EQ(route[6].cell.id, boxes_[3]);

  // Through the action: every line keeps its own cell, in route order.
  const auto id = pick(Json::array({item(plum, 1), item(apple_, 2, red), item(pear_, 3), item(apple_, 4)}));
  const auto lines = get(id)["items"];
  std::vector<std::int64_t> cells;
  for (const auto& line : lines) cells.push_back(line["location_id"].get<std::int64_t>());
  // A/S/B1/B12, A/S/B2/B21, A/S/B2/B22, then the line without a cell.
  EXPECT_EQ(cells, (std::vector<std::int64_t>{boxes_[1], boxes_[3], boxes_[4], 0}));
}

TEST_F(PickTest, SourceDocumentsAndTheirRefusals) {
  // SO-1's only line has quantity -2. Every line of SO-1 is dropped, and the creation is refused
  // as having no valid lines.
  const auto sale = exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO-1', '2027-01-05')");
  exec("INSERT INTO sales_order_item (order_id, product_id, quantity) VALUES (?, ?, -2)", {sale, apple_});
  const auto good = exec("INSERT INTO sales_order (order_no, order_date) VALUES ('SO-2', '2027-01-05')");
  const auto red = sku(pear_, "红");
  exec("INSERT INTO sales_order_item (order_id, product_id, sku_id, quantity) VALUES (?, ?, ?, 3)", {good, pear_, red});
  // SO-2's negative apple line is dropped, leaving only the pear SKU line checked below.
  exec("INSERT INTO sales_order_item (order_id, product_id, quantity) VALUES (?, ?, -1)", {good, apple_});
  struct Case {
    Json params;
    const char* message;
  };
  const Case cases[] = {
      {Json{{"source_type", "sale"}, {"source_no", "SO-1"}}, "无有效拣货明细"},
      {Json{{"source_type", "sale"}, {"source_no", "SO-9"}}, "销售单不存在: SO-9"},
      {Json{{"source_type", "sale"}, {"source_id", 999}}, "销售单不存在: #999"},
      {Json{{"source_type", "processing"}, {"source_no", "JG-9"}}, "加工单不存在: JG-9"},
      {Json{{"source_type", "return"}, {"source_no", "X"}}, "不支持的来源类型: return"},
      {Json{{"source_type", "manual"}}, "拣货明细为空"},
      {Json{{"items", Json::array({item(0, 2), item(apple_, 0)})}}, "无有效拣货明细"},
      {Json{{"items", "x"}}, ""},
  };
  for (const auto& c : cases) {
    const auto message = refusal("CreatePick", c.params);
    // An empty expected message marks a parse failure, which is checked only by its prefix; rfind
    // at position 0 is a starts-with test.
    if (*c.message) EXPECT_EQ(message, c.message) << c.params.dump();
    else EXPECT_EQ(message.rfind("参数解析失败: ", 0), 0u) << message;
  }
  // No refused creation leaves a wh_pick row behind.
  EXPECT_EQ(count("wh_pick"), 0);

  // A source given by number is stored with the resolved id and the number both.
  const auto id = ok("CreatePick", Json{{"source_type", "sale"}, {"source_no", "SO-2"}})["id"].get<std::int64_t>();
  const auto list = get(id);
  EXPECT_EQ(list["source_id"], good);
  EXPECT_EQ(list["source_no"], "SO-2");
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_EQ(list["items"][0]["sku_id"], red);
  EXPECT_EQ(list["items"][0]["quantity"], 3.0);

  // With the processing tables gone, the processing source answers its own refusal rather than a
  // not-found.
  exec("DROP TABLE processing_order_item");
  exec("DROP TABLE processing_order");
  EXPECT_EQ(refusal("CreatePick", Json{{"source_type", "processing"}, {"source_no", "JG-1"}}), "当前账套无加工单表");
}

// Apple rows in one cell: MAR 5, JAN 4 with the earlier expiry, and 10 with no batch or expiry.
// Picking 6 takes JAN's 4, then 2 from MAR. This leaves MAR at 3, and the row without expiry is
// untouched.
TEST_F(PickTest, CompletionTakesTheEarliestExpiryFirstAndPurgesEmptiedRows) {
  const auto cell = boxes_[0];
  bind(cell, apple_);
  stock(apple_, cell, 5, "MAR", "2027-03-01");
  stock(apple_, cell, 4, "JAN", "2027-01-01");
  stock(apple_, cell, 10, "");
  const auto id = pick(Json::array({item(apple_, 6)}));
  confirm_all(id);
  auto done = complete(id);
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.message, "拣货完成,已写入移库流水");
  // JAN, emptied to 0, is deleted rather than left as a zero row.
  EXPECT_EQ(stock_rows(), (std::vector<std::string>{stock_row(apple_, cell, 3, "MAR"), stock_row(apple_, cell, 10)}));
  EXPECT_EQ(status_of(id), "done");
  // One wh_move header is written per completion. Its number starts "PK", its status is 1, and its
  // remark names the pick number.
  auto move = db().QueryRow("SELECT order_no, move_type, status, operator, remark, warehouse_id FROM wh_move");
  ASSERT_TRUE(move && *move);
  EXPECT_EQ((*move)->get_text(0).substr(0, 2), "PK");
  EXPECT_EQ((*move)->get_text(1), "pick");
  EXPECT_EQ((*move)->get_int(2), 1);
  EXPECT_EQ((*move)->get_text(3), "小王");
  EXPECT_EQ((*move)->get_text(4), "拣货单 " + get(id)["pick_no"].get<std::string>());
  EXPECT_EQ((*move)->get_int(5), wh1_);
  // The move line goes from the cell to location 0 with the whole 6, one line per pick line rather
  // than one per batch row.
  EXPECT_EQ(scalar("SELECT from_location_id || ':' || to_location_id || ':' || quantity FROM wh_move_item").as_text(),
            std::to_string(cell) + ":0:6.0");
  // A done pick is refused on a second completion.
  EXPECT_EQ(refusal("CompletePick", Json{{"id", id}}), "拣货单已完成/已取消");
}

// In binary doubles 0.1 + 0.2 is not exactly 0.3, yet each case expects the picked rows to vanish
// with no tiny residue left behind.
TEST_F(PickTest, DecimalRowsAddUpAndEmptyExactly) {
  const auto cell = boxes_[0];
  bind(cell, apple_);
  struct Case {
    std::vector<double> rows;  // of one cell, by batch
    double picked;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {{0.1, 0.2}, 0.3, {}},
      {{0.7, 0.1}, 0.8, {}},
      {{0.1, 0.2, 0.4}, 0.3, {stock_row(apple_, cell, 0.4, "B2")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked);
    // Stock is cleared per case, so earlier picks' deductions do not carry over.
    exec("DELETE FROM wh_location_stock");
    for (std::size_t i = 0; i < c.rows.size(); ++i) stock(apple_, cell, c.rows[i], "B" + std::to_string(i));
    const auto id = pick(Json::array({item(apple_, c.picked)}));
    confirm_all(id);
    auto done = complete(id);
    ASSERT_TRUE(done.success) << done.message;
    EXPECT_EQ(stock_rows(), c.left);
  }
}

// Apple totals 5 + 4 + 10 = 19 against 20 asked. Pear's cell boxes_[0] routes before apple's
// boxes_[1], so pear's 5 is deducted before the apple line fails.
TEST_F(PickTest, AShortCellRefusesTheWholeCompletion) {
  const auto cell = boxes_[1];
  bind(boxes_[0], pear_);
  bind(cell, apple_);
  stock(pear_, boxes_[0], 5);
  stock(apple_, cell, 5, "MAR", "2027-03-01");
  stock(apple_, cell, 4, "JAN", "2027-01-01");
  stock(apple_, cell, 10, "");
  const auto before = stock_rows();
  // The pear line comes first in the route and is deducted before the refusal.
  const auto id = pick(Json::array({item(apple_, 20), item(pear_, 5)}));
  confirm_all(id);
  EXPECT_EQ(refusal("CompletePick", Json{{"id", id}}),
            fmt::format("货位库存不足:商品#{} SKU#0 货位#{} 现存 19,需拣 20(可按实拣少拣登记)", apple_, cell));
  // Pear's 5 is back too: the completion is all or nothing.
  EXPECT_EQ(stock_rows(), before);
  EXPECT_EQ(count("wh_move"), 0);
  EXPECT_EQ(count("wh_move_item"), 0);
  EXPECT_EQ(status_of(id), "pending");
}

// Pear's cell routes first, so first is the pear line (2) and second is the apple line (3).
TEST_F(PickTest, ShortPicksNeedAReasonAndPendingLinesStopTheCompletion) {
  bind(boxes_[0], pear_);
  bind(boxes_[1], apple_);
  stock(apple_, boxes_[1], 4);
  const auto id = pick(Json::array({item(apple_, 3), item(pear_, 2)}));
  const auto lines = get(id)["items"];
  const std::int64_t first = lines[0]["id"];
  const std::int64_t second = lines[1]["id"];
  struct Case {
    Json params;
    const char* message;
  };
  const Case cases[] = {
      {Json{{"item_id", 0}, {"picked_qty", 1}}, "缺少明细 ID"},
      {Json{{"item_id", first}, {"picked_qty", -1}}, "实拣数量不能为负"},
      {Json{{"item_id", 99999}, {"picked_qty", 1}}, "明细不存在"},
      {Json{{"item_id", first}, {"picked_qty", 1}}, "实拣少于应拣,请填写缺货/少拣原因"},
      {Json{{"item_id", first}, {"picked_qty", 0}, {"short_reason", "  "}}, "实拣少于应拣,请填写缺货/少拣原因"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("ConfirmPickItem", c.params), c.message) << c.params.dump();
  // The second line in route order is still pending.
  ASSERT_TRUE(confirm(first, 0, "缺货").success);
  // Line numbers in the refusal are 1-based route positions.
  EXPECT_EQ(refusal("CompletePick", Json{{"id", id}}), "第 2 行尚未确认(可登记缺货后完成)");
  // More than asked is accepted, and deducted.
  ASSERT_TRUE(confirm(second, 4).success);
  const auto list = get(id);
  EXPECT_EQ(list["done_count"], 2);
  EXPECT_EQ(list["items"][0]["status"], "short");
  EXPECT_EQ(list["items"][0]["short_reason"], "缺货");
  EXPECT_EQ(list["items"][1]["status"], "picked");
  // The short line with 0 moves nothing; the apple line takes its 4.
  ASSERT_TRUE(complete(id).success);
  EXPECT_TRUE(stock_rows().empty());
  EXPECT_EQ(count("wh_move_item"), 1);
  // Once done, a pick takes no further confirmations.
  EXPECT_EQ(refusal("ConfirmPickItem", Json{{"item_id", second}, {"picked_qty", 3}}), "拣货单已完成/已取消,不可再确认");
}

// When every line picks 0, completion still marks the pick done but writes no wh_move header at
// all.
TEST_F(PickTest, AShortLineWithNothingPickedCompletesWithoutStockOrMove) {
  bind(boxes_[0], apple_);
  stock(apple_, boxes_[0], 2);
  const auto id = pick(Json::array({item(apple_, 5)}));
  ASSERT_TRUE(confirm(get(id)["items"][0]["id"], 0, "缺货").success);
  ASSERT_TRUE(complete(id).success);
  EXPECT_EQ(stock_rows(), std::vector<std::string>{stock_row(apple_, boxes_[0], 2)});
  EXPECT_EQ(count("wh_move"), 0);
  EXPECT_EQ(status_of(id), "done");
}

// Only a pending processing order moves to processing; a processing or done order keeps its
// status. Each case consumes 1 of the 10 in stock.
TEST_F(PickTest, CompletingAProcessingPickAdvancesOnlyAPendingOrder) {
  bind(boxes_[0], apple_);
  stock(apple_, boxes_[0], 10);
  struct Case {
    const char* status;
    const char* after;
  };
  const Case cases[] = {{"pending", "processing"}, {"processing", "processing"}, {"done", "done"}};
  for (const auto& c : cases) {
    const auto order = exec("INSERT INTO processing_order (order_no, status) VALUES (?, ?)",
                            {std::string("JG-") + c.status, c.status});
    exec("INSERT INTO processing_order_item (order_id, product_id, quantity) VALUES (?, ?, 1)", {order, apple_});
    // The product-0 line is dropped, which is why item_count is 1.
    exec("INSERT INTO processing_order_item (order_id, product_id, quantity) VALUES (?, 0, 1)", {order});
    const auto id =
        ok("CreatePick", Json{{"source_type", "processing"}, {"source_id", order}})["id"].get<std::int64_t>();
    EXPECT_EQ(get(id)["source_no"], std::string("JG-") + c.status);
    EXPECT_EQ(get(id)["item_count"], 1);
    confirm_all(id);
    ASSERT_TRUE(complete(id).success);
    EXPECT_EQ(scalar("SELECT status FROM processing_order WHERE id = ?", {order}).as_text(), c.after) << c.status;
  }
}

TEST_F(PickTest, ListsCancellationAndTheDefaultWarehouse) {
  // Sending warehouse_id 0 directly lets the server choose the warehouse flagged is_default.
  const auto first =
      ok("CreatePick",
         Json{{"warehouse_id", 0}, {"source_no", "手工-1"}, {"items", Json::array({item(apple_, 1)})}})["id"]
          .get<std::int64_t>();
  const auto second = pick(Json::array({item(pear_, 1), item(apple_, 2)}));
  EXPECT_EQ(get(first)["warehouse_id"], scalar("SELECT id FROM warehouse WHERE is_default = 1").as_int());
  ASSERT_TRUE(confirm(get(second)["items"][0]["id"], 1).success);

  const auto all = ok("ListPicks", Json::object());
  ASSERT_EQ(all.size(), 2u);
  // The list comes newest first, counts lines and confirmed lines, and omits the lines themselves.
  EXPECT_EQ(all[0]["id"], second);
  EXPECT_EQ(all[0]["item_count"], 2);
  EXPECT_EQ(all[0]["done_count"], 1);
  EXPECT_FALSE(all[0].contains("items"));
  EXPECT_EQ(ok("ListPicks", Json{{"keyword", "手工"}}).size(), 1u);
  // "%" matches nothing, so the keyword is not used as a LIKE wildcard. A blank keyword is ignored
  // and returns both lists.
  EXPECT_EQ(ok("ListPicks", Json{{"keyword", "%"}}).size(), 0u);
  EXPECT_EQ(ok("ListPicks", Json{{"keyword", "  "}}).size(), 2u);

  EXPECT_TRUE(action("CancelPick", Json{{"id", first}}).success);
  EXPECT_EQ(refusal("CancelPick", Json{{"id", first}}), "仅未完成的拣货单可取消");
  EXPECT_EQ(refusal("CancelPick", Json{{"id", 999}}), "拣货单不存在");
  EXPECT_EQ(refusal("CancelPick", Json::object()), "缺少 ID");
  EXPECT_EQ(refusal("GetPick", Json{{"id", 999}}), "拣货单不存在");
  EXPECT_EQ(ok("ListPicks", Json{{"status", "cancelled"}}).size(), 1u);
  EXPECT_EQ(refusal("CompletePick", Json{{"id", first}}), "拣货单已完成/已取消");
}

// Of two concurrent completions exactly one succeeds. The loser gets the already-finished refusal,
// and stock and moves reflect a single booking.
TEST_F(PickTest, TwoCompletionsAtOnceBookOnce) {
  bind(boxes_[0], apple_);
  stock(apple_, boxes_[0], 10);
  const auto id = pick(Json::array({item(apple_, 4)}));
  confirm_all(id);
  const auto [first, second] = twice_at_once([&] { return complete(id); });
  ASSERT_NE(first.success, second.success) << first.message << " / " << second.message;
  EXPECT_EQ((first.success ? second : first).message, "拣货单已完成/已取消");
  EXPECT_EQ(stock_rows(), std::vector<std::string>{stock_row(apple_, boxes_[0], 6)});
  EXPECT_EQ(count("wh_move"), 1);
}

}  // namespace
}  // namespace orlu::testing
