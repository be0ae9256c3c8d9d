/*
 * Tests stocktake documents through save_stock_adjust, get_stock_adjust, list_stock_adjusts,
 * delete_stock_adjust and get_system_stock. count_line() and stocktake() build inputs. The
 * Stocktakes fixture adds a warehouse and two products, and receives stock through receive_at. It
 * reads back a document's 'adjust' journal rows and a snapshot of the two stocktake tables for
 * all-or-nothing checks. The tests trace how each line's counted-minus-system difference moves
 * quantity and average cost. They also cover how a re-save reverses the earlier effect first, how
 * delete undoes it, how bad input is refused storing nothing, and how hook failures leave the
 * stored state unchanged. StocktakeScope checks operator stamping and self-scoped listing.
 */
#include "core/stock/stocktakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "core/documents/document_hooks.h"
#include "core/orders/purchase_orders.h"
#include "db/records.h"
#include "stock_document_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using namespace std::chrono;
using testing::error_text;
using testing::json_of;
using testing::succeeded;

// diff_qty is left unset here; the save computes it from actual_qty minus system_qty.
PsiStockAdjustItem count_line(std::int64_t product_id, double system_qty, double actual_qty, double cost) {
  PsiStockAdjustItem line;
  line.product_id = product_id;
  line.system_qty = system_qty;
  line.actual_qty = actual_qty;
  line.cost_price = cost;
  return line;
}

PsiStockAdjust stocktake(std::int64_t warehouse_id, std::vector<PsiStockAdjustItem> items) {
  PsiStockAdjust adjust;
  adjust.warehouse_id = warehouse_id;
  adjust.items = std::move(items);
  return adjust;
}

// (direction, quantity, price) of a document's journal rows in order.
using Journal = std::vector<std::tuple<std::int64_t, double, double>>;

class Stocktakes : public testing::StockDocumentTest {
 protected:
  void SetUp() override {
    StockDocumentTest::SetUp();
    warehouse_ = add_warehouse("主仓", 1);
    milk_ = add_product("奶粉");
    rice_ = add_product("大米");
  }

  void receive(std::int64_t product_id, double quantity, double price) {
    receive_at(product_id, warehouse_, quantity, price);
  }
  // The id of the saved stocktake; fails the test when the save failed.
  std::int64_t save(PsiStockAdjust adjust) {
    auto r = save_stock_adjust(db(), std::move(adjust));
    EXPECT_TRUE(succeeded(r));
    // Returning 0 on failure lets later queries in the test simply find nothing.
    return r ? r->id : 0;
  }
  // Rows are ordered by id, which is the order the save wrote them.
  Journal journal(std::int64_t id) {
    Journal rows;
    auto found = db().Query(
        "SELECT direction, quantity, price FROM stock_log WHERE biz_type = 'adjust' AND biz_id = ? ORDER BY id", {id});
    EXPECT_TRUE(found);
    if (found) {
      for (const auto& r : *found) rows.emplace_back(r.get_int(0), r.get_double(1), r.get_double(2));
    }
    return rows;
  }
  std::string snapshot() { return snapshot_of("stock_adjust", "stock_adjust_item"); }

  std::int64_t warehouse_ = 0;
  std::int64_t milk_ = 0;
  std::int64_t rice_ = 0;
};

TEST_F(Stocktakes, SaveMovesEachLineByItsDifference) {
  receive(milk_, 10, 2);
  receive(rice_, 10, 4);
  auto line = count_line(milk_, 10, 12, 3.5);
  line.diff_qty = 99;  // replaced by the save
  auto r =
      save_stock_adjust(db(), stocktake(warehouse_, {line, count_line(rice_, 10, 7, 1), count_line(milk_, 5, 5, 8)}));
  ASSERT_TRUE(succeeded(r));
  Json saved = json_of(r);
  const std::int64_t id = saved["id"];
  ASSERT_GT(id, 0);
  EXPECT_EQ(saved["items"][0]["diff_qty"], 2);
  EXPECT_EQ(saved["items"][1]["diff_qty"], -3);
  EXPECT_EQ(saved["items"][2]["diff_qty"], 0);

  // A gain takes the line's cost into the average; a loss keeps the cost.
  EXPECT_DOUBLE_EQ(stock_qty(milk_, warehouse_), 12);
  // (10 × 2 + 2 × 3.5) / 12 = 27 / 12 = 2.25.
  EXPECT_DOUBLE_EQ(stock_cost(milk_, warehouse_), (10 * 2 + 2 * 3.5) / 12);
  EXPECT_DOUBLE_EQ(stock_qty(rice_, warehouse_), 7);
  EXPECT_DOUBLE_EQ(stock_cost(rice_, warehouse_), 4);
  // One journal row per line with a difference; the equal line is stored only.
  EXPECT_EQ(journal(id), (Journal{{1, 2, 3.5}, {-1, 3, 1}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'adjust' AND warehouse_id = ?", {warehouse_}), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_adjust_item WHERE adjust_id = ?", {id}), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_adjust_item WHERE adjust_id = ? AND diff_qty = -3", {id}), 1);
}

// Nothing was received, so the −3 difference creates a stock row below zero rather than failing.
TEST_F(Stocktakes, LossWithoutStockRowCreatesANegativeRowAtTheLineCost) {
  const std::int64_t id = save(stocktake(warehouse_, {count_line(milk_, 3, 0, 6)}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, warehouse_), -3);
  EXPECT_DOUBLE_EQ(stock_cost(milk_, warehouse_), 6);
  EXPECT_EQ(journal(id), (Journal{{-1, 3, 6}}));
}

TEST_F(Stocktakes, DifferencesCountAsTheLedgerRoundsThem) {
  // 0.1 + 0.2 shown against 0.3 counted is no difference; 0.3 against 0.1 is 0.2, not 0.19999999999999998.
  const std::int64_t id =
      save(stocktake(warehouse_, {count_line(milk_, 0.1 + 0.2, 0.3, 1), count_line(rice_, 0.1, 0.3, 1)}));
  auto got = get_stock_adjust(db(), id);
  ASSERT_TRUE(succeeded(got));
  EXPECT_EQ(json_of(got)["items"][0]["diff_qty"], 0);
  EXPECT_EQ(json_of(got)["items"][1]["diff_qty"], 0.2);
  // The milk line's difference rounds to zero, so no stock row is created for it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock WHERE product_id = ?", {milk_}), 0);
  EXPECT_EQ(stock_qty(rice_, warehouse_), 0.2);
  EXPECT_EQ(journal(id), (Journal{{1, 0.2, 1}}));
}

TEST_F(Stocktakes, ResaveLeavesStockAsIfOnlyTheNewLinesHadBeenSaved) {
  receive(milk_, 10, 2);
  receive(rice_, 8, 4);
  const std::int64_t id = save(stocktake(warehouse_, {count_line(milk_, 10, 12, 3.5), count_line(rice_, 8, 6, 4)}));
  auto first = get_stock_adjust(db(), id);
  ASSERT_TRUE(succeeded(first));
  const std::string number = json_of(first)["order_no"];
  const std::int64_t old_line = json_of(first)["items"][0]["id"];

  // In the new lines, milk goes 10 → 11 (+1 at 3.5), then 11 → 10 (−1 at cost 0).
  auto changed = stocktake(warehouse_, {count_line(milk_, 10, 11, 3.5), count_line(milk_, 11, 10, 0)});
  changed.id = id;
  changed.adjust_date = "2024-01-02";
  changed.remark = "复盘";
  auto r = save_stock_adjust(db(), changed);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(json_of(r)["id"], id);

  // Milk: +1 at 3.5 then -1; rice back to its purchase.
  EXPECT_DOUBLE_EQ(stock_qty(milk_, warehouse_), 10);
  // The first save is reversed to 10 at 2. The +1 at 3.5 gives (20 + 3.5) / 11, and the following
  // loss keeps that cost.
  EXPECT_DOUBLE_EQ(stock_cost(milk_, warehouse_), (10 * 2 + 3.5) / 11);
  // Rice's earlier −2 is reversed and no rice line remains, so it is back to its purchase.
  EXPECT_DOUBLE_EQ(stock_qty(rice_, warehouse_), 8);
  EXPECT_DOUBLE_EQ(stock_cost(rice_, warehouse_), 4);
  EXPECT_EQ(journal(id), (Journal{{1, 1, 3.5}, {-1, 1, 0}}));

  auto again = get_stock_adjust(db(), id);
  ASSERT_TRUE(succeeded(again));
  Json read = json_of(again);
  EXPECT_EQ(read["order_no"], number) << "the number stays";
  EXPECT_EQ(read["adjust_date"], "2024-01-02");
  EXPECT_EQ(read["remark"], "复盘");
  ASSERT_EQ(read["items"].size(), 2u);
  // The line ids are larger than before, so old lines are deleted and new ones inserted rather
  // than updated.
  EXPECT_GT(read["items"][0]["id"].get<std::int64_t>(), old_line) << "lines are written anew";
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_adjust"), 1);

  // Saving the same lines again leaves the stock as it was.
  ASSERT_TRUE(succeeded(save_stock_adjust(db(), changed)));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, warehouse_), 10);
  EXPECT_DOUBLE_EQ(stock_cost(milk_, warehouse_), (10 * 2 + 3.5) / 11);
  EXPECT_EQ(journal(id).size(), 2u);
}

TEST_F(Stocktakes, DeleteUndoesTheStocktake) {
  receive(milk_, 10, 2);
  const std::int64_t id = save(stocktake(warehouse_, {count_line(milk_, 10, 12, 3.5), count_line(rice_, 0, 4, 5)}));
  // A batch allocation tied to this stocktake, which the delete must remove too.
  exec(
      "INSERT INTO order_item_batch (biz_type, order_id, item_id, product_id, batch_no, quantity) "
      "VALUES ('adjust', ?, 0, ?, 'L1', 2)",
      {id, milk_});
  // Another document's rows stay.
  exec(
      "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity) "
      "VALUES ('transfer', ?, ?, ?, 1, 0)",
      {id, milk_, warehouse_});

  EXPECT_TRUE(succeeded(delete_stock_adjust(db(), id)));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, warehouse_), 10);
  EXPECT_DOUBLE_EQ(stock_cost(milk_, warehouse_), 2);
  // Rice's stock came only from the +4 gain, so undoing it leaves 0.
  EXPECT_DOUBLE_EQ(stock_qty(rice_, warehouse_), 0);
  for (const char* sql :
       {"SELECT COUNT(*) FROM stock_adjust WHERE id = ?", "SELECT COUNT(*) FROM stock_adjust_item WHERE adjust_id = ?",
        "SELECT COUNT(*) FROM stock_log WHERE biz_type = 'adjust' AND biz_id = ?",
        "SELECT COUNT(*) FROM order_item_batch WHERE biz_type = 'adjust' AND order_id = ?"}) {
    EXPECT_EQ(count(sql, {id}), 0) << sql;
  }
  // The transfer row shares the biz_id but survives, because the delete matches on biz_type as
  // well.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'transfer'"), 1);
  EXPECT_EQ(error_text(get_stock_adjust(db(), id)), "盘点单不存在");

  // Again, and an id that never was: nothing changes.
  const std::string before = snapshot();
  // Deleting the same id again, or an id that never existed, still succeeds.
  for (std::int64_t gone : {id, std::int64_t{987654}}) EXPECT_TRUE(succeeded(delete_stock_adjust(db(), gone)));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Stocktakes, SaveRefusesBadInputStoringNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::int64_t warehouse_id;
    std::vector<PsiStockAdjustItem> lines;
    const char* message;
  };
  // An empty line list is reported before a missing warehouse, so warehouse 0 with no lines gets
  // the lines message. Quantities that are NaN, infinite or as large as 1e308 are refused, as are
  // infinite costs and costs as large as 1e13. In the product cases, a valid first line does not
  // save on its own.
  const Case cases[] = {
      {warehouse_, {}, "请添加盘点明细"},
      {0, {}, "请添加盘点明细"},
      {0, {count_line(milk_, 1, 2, 1)}, "请选择仓库"},
      {warehouse_, {count_line(milk_, 1, 1e308, 1)}, "商品数量超出允许范围"},
      {warehouse_, {count_line(milk_, kNaN, 1, 1)}, "商品数量超出允许范围"},
      {warehouse_, {count_line(milk_, 1, -kInf, 1)}, "商品数量超出允许范围"},
      {warehouse_, {count_line(milk_, 1, 2, kInf)}, "商品成本价超出允许范围"},
      {warehouse_, {count_line(milk_, 1, 2, 1e13)}, "商品成本价超出允许范围"},
      // Lines naming no product; the first lines would have moved stock.
      {warehouse_, {count_line(milk_, 1, 2, 1), count_line(0, 1, 2, 1)}, "请选择商品"},
      {warehouse_, {count_line(milk_, 1, 2, 1), count_line(999999, 1, 2, 1)}, "商品不存在"},
      {warehouse_, {count_line(std::numeric_limits<std::int64_t>::min(), 1, 2, 1)}, "商品不存在"},
  };
  // One snapshot taken before all cases proves that no refused save stored anything.
  const std::string before = snapshot();
  for (const auto& c : cases) {
    auto r = save_stock_adjust(db(), stocktake(c.warehouse_id, c.lines));
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
  }
  // items is never set here, and it is refused like an empty list.
  PsiStockAdjust no_list;
  no_list.warehouse_id = warehouse_;
  EXPECT_EQ(error_text(save_stock_adjust(db(), no_list)), "请添加盘点明细");
  // A re-save of a stocktake that is not there would store lines and move
  // stock under an id no list shows.
  auto unknown = stocktake(warehouse_, {count_line(milk_, 1, 2, 1)});
  unknown.id = 4242;
  EXPECT_EQ(error_text(save_stock_adjust(db(), unknown)), "盘点单不存在");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Stocktakes, NewStocktakeIsNumberedDatedAndReadBack) {
  // The zone is UTC+8, so the clock's 02:00 UTC falls on the same local day. The order number is
  // that local day's digits plus a three-digit daily sequence.
  testing::ScopedTimeZone tz("CST-8");
  ScopedClock clock([] { return sys_days{year{2025} / 3 / 14} + hours{2}; });
  auto first = stocktake(warehouse_, {count_line(milk_, 0, 2, 3)});
  first.remark = "月末";
  first.items->front().remark = "货架A";
  auto r = save_stock_adjust(db(), first);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(r->order_no, "PD20250314001");
  EXPECT_EQ(r->adjust_date, "2025-03-14");
  auto dated = stocktake(warehouse_, {count_line(rice_, 0, 1, 1)});
  dated.adjust_date = "2025-03-01";
  Json second = json_of(save_stock_adjust(db(), dated));
  // The second number takes the next sequence from the clock's day, not from its own earlier
  // adjust_date.
  EXPECT_EQ(second["order_no"], "PD20250314002");
  EXPECT_EQ(second["adjust_date"], "2025-03-01");

  // Changing the unit after the save shows that lines read the unit from the product when they are
  // read.
  exec("UPDATE product SET unit = '罐' WHERE id = ?", {milk_});
  auto got = get_stock_adjust(db(), r->id);
  ASSERT_TRUE(succeeded(got));
  const Json d = json_of(got);
  EXPECT_EQ(d["warehouse_name"], "主仓");
  EXPECT_EQ(d["remark"], "月末");
  EXPECT_EQ(d["status"], 1);
  EXPECT_EQ(d["operator_id"], 0);
  EXPECT_EQ(d["operator_name"], "");
  EXPECT_FALSE(d["created_at"].get<std::string>().empty());
  ASSERT_EQ(d["items"].size(), 1u);
  const Json& line = d["items"][0];
  EXPECT_EQ(line["adjust_id"], d["id"]);
  EXPECT_EQ(line["product_name"], "奶粉");
  EXPECT_EQ(line["product_code"], "C-奶粉");
  EXPECT_EQ(line["unit"], "罐");
  EXPECT_EQ(line["system_qty"], 0);
  EXPECT_EQ(line["actual_qty"], 2);
  EXPECT_EQ(line["diff_qty"], 2);
  EXPECT_EQ(line["cost_price"], 3);
  EXPECT_EQ(line["remark"], "货架A");
  EXPECT_EQ(d["batches"], Json::array());

  // A warehouse or product that is gone reads as empty names.
  exec("DELETE FROM product WHERE id = ?", {milk_});
  exec("DELETE FROM warehouse WHERE id = ?", {warehouse_});
  got = get_stock_adjust(db(), r->id);
  EXPECT_EQ(json_of(got)["warehouse_name"], "");
  EXPECT_EQ(json_of(got)["items"][0]["product_name"], "");
  EXPECT_EQ(error_text(get_stock_adjust(db(), 777)), "盘点单不存在");
}

TEST_F(Stocktakes, ListFindsNumberOrWarehouseNewestFirst) {
  const std::int64_t other = add_warehouse("东区_仓");
  const std::int64_t a = save(stocktake(warehouse_, {count_line(milk_, 0, 1, 1)}));
  const std::int64_t b = save(stocktake(other, {count_line(milk_, 0, 1, 1)}));
  // Renaming a's number lets the keyword "X-1" match only a.
  exec("UPDATE stock_adjust SET order_no = 'PD-X-1' WHERE id = ?", {a});

  auto ids = [&](const std::string& keyword) {
    std::vector<std::int64_t> out;
    Json headers = json_of(list_stock_adjusts(db(), keyword));
    EXPECT_TRUE(headers.is_array());
    for (const auto& h : headers) {
      // List entries are headers only, with no items or batches.
      EXPECT_TRUE(h["items"].is_null());
      EXPECT_TRUE(h["batches"].is_null());
      out.push_back(h["id"]);
    }
    return out;
  };
  EXPECT_EQ(ids(""), (std::vector<std::int64_t>{b, a}));
  EXPECT_EQ(ids("X-1"), (std::vector<std::int64_t>{a}));
  EXPECT_EQ(ids("东区"), (std::vector<std::int64_t>{b}));
  // "_" matches only the warehouse name that contains it, not every row.
  EXPECT_EQ(ids("_"), (std::vector<std::int64_t>{b})) << "wildcards match themselves";
  EXPECT_EQ(ids("无此单"), std::vector<std::int64_t>{});
  Json list = json_of(list_stock_adjusts(db(), ""));
  EXPECT_EQ(list[1]["warehouse_name"], "主仓");

  // 205 more headers push the total past the 200 the list returns.
  for (int i = 0; i < 205; ++i) {
    exec("INSERT INTO stock_adjust (order_no, warehouse_id, adjust_date) VALUES ('PDX', ?, '2025-01-01')",
         {warehouse_});
  }
  EXPECT_EQ(ids("").size(), 200u);
}

TEST_F(Stocktakes, SystemStockReadsQuantityAndCost) {
  receive(milk_, 10, 2.5);
  auto r = get_system_stock(db(), milk_, warehouse_);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(json_of(r), (Json{{"quantity", 10.0}, {"cost_price", 2.5}}));
  auto none = get_system_stock(db(), rice_, warehouse_);
  ASSERT_TRUE(succeeded(none));
  // A product with no stock row reads as zero quantity and zero cost.
  EXPECT_EQ(json_of(none), (Json{{"quantity", 0.0}, {"cost_price", 0.0}}));
}

// Hooks that record what they see inside the save and fail on demand.
class StocktakeHooks : public Stocktakes, protected testing::BatchHookRecorder {
 protected:
  BatchHooks recording() {
    // The recorder counts stored lines for this stocktake when the save hook runs. It fails the
    // apply hook with the given message on demand.
    return record("SELECT COUNT(*) FROM stock_adjust_item WHERE adjust_id = ?", "adjust", &BatchHooks::OnAdjustApply,
                  "商品「奶粉」批次不足");
  }
};

TEST_F(StocktakeHooks, HooksRunInsideTheSaveAndTheirFailureRollsItBack) {
  receive(milk_, 10, 2);
  ScopedDocumentHooks hooks(recording());
  auto adjust = stocktake(warehouse_, {count_line(milk_, 10, 12, 3.5)});
  adjust.batches = std::vector<OrderAllocation>{{0, milk_, "L1", "", "", 2}};
  const std::int64_t id = save(adjust);
  // The save hook already saw the one stored line and one batch, then the apply hook saw one
  // journal row.
  EXPECT_EQ(calls, (std::vector<std::string>{"save adjust lines=1 batches=1", "apply journal=1"}));

  struct Case {
    bool* flag;
    bool resave;
    const char* message;
  };
  // Two cases fail a new save. On a re-save the earlier stocktake's reversal also runs, so its
  // failure is tested too. Each case must leave the snapshot as before.
  const Case cases[] = {
      {&fail_apply, false, "商品「奶粉」批次不足"},
      {&fail_save, false, "保存批次分配失败：分配坏了"},
      {&fail_apply, true, "商品「奶粉」批次不足"},
      {&fail_reverse, true, "回滚批次失败：批次坏了"},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    *c.flag = true;
    auto again = stocktake(warehouse_, {count_line(milk_, 12, 20, 1), count_line(rice_, 0, 5, 1)});
    if (c.resave) again.id = id;
    auto r = save_stock_adjust(db(), again);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
    EXPECT_EQ(snapshot(), before) << c.message;
    *c.flag = false;
  }

  // The undo runs after the stock is reversed, inside the deletion too.
  fail_reverse = true;
  EXPECT_EQ(error_text(delete_stock_adjust(db(), id)), "回滚批次失败：批次坏了");
  EXPECT_EQ(snapshot(), before);
  fail_reverse = false;
  calls.clear();
  EXPECT_TRUE(succeeded(delete_stock_adjust(db(), id)));
  // journal=0 shows the journal rows were already gone when the reverse hook ran.
  EXPECT_EQ(calls, (std::vector<std::string>{"reverse adjust journal=0"}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, warehouse_), 10);
}

class StocktakeScope : public testing::OrderCloudTest {};

TEST_F(StocktakeScope, NewStocktakesAreStampedAndSelfScopeListsOnlyOwn) {
  const std::int64_t warehouse = add_warehouse("门店", 1);
  const std::int64_t product = add_product("X");
  // A member with stock.adjust permission and "self" scope, whose id and name new stocktakes
  // carry.
  const std::int64_t member = sign_in_member({"stock.adjust"}, "self", "店员甲");
  // A stocktake by a different operator, which the self-scoped list must hide.
  const std::int64_t others = exec(
      "INSERT INTO stock_adjust (order_no, warehouse_id, adjust_date, operator_id) VALUES ('PD-OTHER', ?, '', 999)",
      {warehouse});
  auto adjust = stocktake(warehouse, {count_line(product, 0, 1, 1)});
  auto r = save_stock_adjust(db(), adjust);
  ASSERT_TRUE(succeeded(r));
  auto row = db().QueryRow("SELECT operator_id, operator_name FROM stock_adjust WHERE id = ?", {r->id});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_int(0), member);
  EXPECT_EQ((*row)->get_text(1), "店员甲");
  // Only the member's own stocktake is listed, with its operator name.
  Json list = json_of(list_stock_adjusts(db(), ""));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["operator_name"], "店员甲");
  EXPECT_EQ(json_of(list_stock_adjusts(db(), "OTHER")), Json::array());
  // Reading and deleting by id are not narrowed.
  EXPECT_TRUE(succeeded(get_stock_adjust(db(), others)));
  EXPECT_TRUE(succeeded(delete_stock_adjust(db(), others)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_adjust WHERE id = ?", {others}), 0);
}

}  // namespace
}  // namespace orlu::core
