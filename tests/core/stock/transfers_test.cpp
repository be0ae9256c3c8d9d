/*
 * Tests for saving, reading, listing and deleting stock transfers against a fixture database. A
 * save moves each line's quantity out of the source warehouse and into the target, averages the
 * target's cost, and writes one journal row for each side. A failed save leaves the transfer
 * tables exactly as they were. A re-save undoes the earlier moves before checking and applying the
 * new lines, and a delete reverses them. Further tests cover numbering by the clock's local day,
 * keyword listing, concurrent saves, batch hooks that run inside the save, and operator stamping
 * under a self-only scope.
 */
#include "core/stock/transfers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "core/documents/document_hooks.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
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

// Builds one transfer line; the name defaults to empty, and the shortage message then shows the
// product id instead.
PsiStockTransferItem move_line(std::int64_t product_id, double quantity, double cost, const std::string& name = "") {
  PsiStockTransferItem line;
  line.product_id = product_id;
  line.product_name = name;
  line.quantity = quantity;
  line.cost_price = cost;
  return line;
}

// Assigns items even when the vector is empty, so the list is present; a default PsiStockTransfer
// leaves it unset, as the no_list case below relies on.
PsiStockTransfer transfer(std::int64_t from, std::int64_t to, std::vector<PsiStockTransferItem> items) {
  PsiStockTransfer t;
  t.from_warehouse_id = from;
  t.to_warehouse_id = to;
  t.items = std::move(items);
  return t;
}

// (warehouse, direction, quantity, price) of a transfer's journal rows in order.
using Journal = std::vector<std::tuple<std::int64_t, std::int64_t, double, double>>;

// Fixture with two warehouses and two products; every test starts with no stock rows.
class Transfers : public testing::StockDocumentTest {
 protected:
  void SetUp() override {
    StockDocumentTest::SetUp();
    from_ = add_warehouse("总仓", 1);
    to_ = add_warehouse("门店");
    milk_ = add_product("奶粉");
    rice_ = add_product("大米");
  }

  // Puts quantity into the warehouse at the given price through receive_at.
  void receive(std::int64_t product_id, std::int64_t warehouse_id, double quantity, double price) {
    receive_at(product_id, warehouse_id, quantity, price);
  }
  // The id of the saved transfer; fails the test when the save failed.
  std::int64_t save(PsiStockTransfer t) {
    auto r = save_stock_transfer(db(), std::move(t));
    EXPECT_TRUE(succeeded(r));
    // Returns 0 on failure, so a later lookup by that id finds nothing instead of crashing.
    return r ? r->id : 0;
  }
  // Reads the stock_log rows of one transfer in insertion order, so a comparison also checks that
  // each source-out row precedes its target-in row.
  Journal journal(std::int64_t id) {
    Journal rows;
    auto found = db().Query(
        "SELECT warehouse_id, direction, quantity, price FROM stock_log WHERE biz_type = 'transfer' AND biz_id = ? "
        "ORDER BY id",
        {id});
    EXPECT_TRUE(found);
    if (found) {
      for (const auto& r : *found) rows.emplace_back(r.get_int(0), r.get_int(1), r.get_double(2), r.get_double(3));
    }
    return rows;
  }
  // Compares before and after a failing call to show that nothing in the header or item tables
  // changed.
  std::string snapshot() { return snapshot_of("stock_transfer", "stock_transfer_item"); }

  std::int64_t from_ = 0;
  std::int64_t to_ = 0;
  std::int64_t milk_ = 0;
  std::int64_t rice_ = 0;
};

// Milk moves all 5 held, so the source reaches exactly 0. Rice moves 4 of 9 into a target that has
// no row.
TEST_F(Transfers, SaveMovesEachLineOutOfTheSourceAndIntoTheTarget) {
  receive(milk_, from_, 5, 4);
  receive(milk_, to_, 2, 10);
  receive(rice_, from_, 9, 3);
  auto r = save_stock_transfer(db(), transfer(from_, to_, {move_line(milk_, 5, 6, "奶粉"), move_line(rice_, 4, 2)}));
  ASSERT_TRUE(succeeded(r));
  const std::int64_t id = r->id;

  // Exactly the source's stock passes and leaves 0 at the source's cost.
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 0);
  // The source keeps its own cost of 4 even though the line carries 6.
  EXPECT_DOUBLE_EQ(stock_cost(milk_, from_), 4);
  // The target averages its stock with the line at the line's cost, not the source's.
  EXPECT_DOUBLE_EQ(stock_qty(milk_, to_), 7);
  // The target had 2 at 10; adding 5 at 6 gives 50 over 7, about 7.14.
  EXPECT_DOUBLE_EQ(stock_cost(milk_, to_), (2 * 10 + 5 * 6) / 7.0);
  // A target without a stock row gets one at the line's quantity and cost.
  EXPECT_DOUBLE_EQ(stock_qty(rice_, from_), 5);
  EXPECT_DOUBLE_EQ(stock_qty(rice_, to_), 4);
  EXPECT_DOUBLE_EQ(stock_cost(rice_, to_), 2);
  // Two journal rows per line: the source out, the target in.
  EXPECT_EQ(journal(id), (Journal{{from_, -1, 5, 6}, {to_, 1, 5, 6}, {from_, -1, 4, 2}, {to_, 1, 4, 2}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_transfer_item WHERE transfer_id = ?", {id}), 2);
}

// Every case ends in a shortage. Both the error text and an unchanged snapshot are checked, so
// partly valid lists store nothing.
TEST_F(Transfers, LineBeyondTheSourceStockFailsAndLeavesNothing) {
  receive(milk_, from_, 5, 4);
  struct Case {
    std::vector<PsiStockTransferItem> lines;
    std::string message;
  };
  // Messages print quantities to two decimals, so the last case fails even though both figures
  // read 0.00.
  const Case cases[] = {
      {{move_line(milk_, 5.5, 4, "奶粉")}, "奶粉 库存不足（当前5.00，需要5.50）"},
      // The lines before count: the second line of 3 finds 2.
      {{move_line(milk_, 3, 4, "奶粉"), move_line(milk_, 3, 4, "奶粉")}, "奶粉 库存不足（当前2.00，需要3.00）"},
      // The name as sent, else the product id; no stock row counts as 0.
      {{move_line(milk_, 1, 4, "奶粉"), move_line(rice_, 1, 4)},
       "商品ID=" + std::to_string(rice_) + " 库存不足（当前0.00，需要1.00）"},
      {{move_line(rice_, 0.001, 4, "米")}, "米 库存不足（当前0.00，需要0.00）"},
  };
  const std::string before = snapshot();
  // The cases share one starting stock, which is only sound because each failure changes nothing.
  for (const auto& c : cases) {
    auto r = save_stock_transfer(db(), transfer(from_, to_, c.lines));
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
    EXPECT_EQ(snapshot(), before) << c.message;
  }
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_transfer"), 0);
}

// Exact EXPECT_EQ comparisons are used here because the test checks that no floating-point residue
// is left in stock or in the journal.
TEST_F(Transfers, StockIsComparedAsTheLedgerRoundsIt) {
  // 0.3 received and 0.1 sold leave 0.2, which moves whole; so does
  // 0.1 + 0.2 out of 0.3, and 0.2 out of a row holding binary noise.
  receive(milk_, from_, 0.3, 1);
  // An approved sale takes 0.1 out of 0.3 held; the source row then holds the result of that
  // subtraction.
  auto sale = testing::sales_order(from_, {testing::sales_line(milk_, 0.1, 1)});
  ASSERT_TRUE(succeeded(approve_sales_order(db(), saved_id(save_sales_order(db(), sale)))));
  auto r = save_stock_transfer(db(), transfer(from_, to_, {move_line(milk_, 0.2, 1, "奶粉")}));
  EXPECT_TRUE(succeeded(r));
  // Exact zero: a request of 0.2 against the stored remainder moves it whole and leaves no
  // residue.
  EXPECT_EQ(stock_qty(milk_, from_), 0);
  EXPECT_EQ(stock_qty(milk_, to_), 0.2);

  receive(rice_, from_, 0.3, 1);
  // 0.1 + 0.2 as doubles lands just above 0.3, yet it is accepted and moves the whole 0.3.
  r = save_stock_transfer(db(), transfer(from_, to_, {move_line(rice_, 0.1 + 0.2, 1, "大米")}));
  EXPECT_TRUE(succeeded(r));
  EXPECT_EQ(stock_qty(rice_, from_), 0);
  EXPECT_EQ(stock_qty(rice_, to_), 0.3);
  const std::int64_t id = json_of(r)["id"];
  // The journal records 0.3, not the sum as computed, so the quantity is rounded before it is
  // logged.
  EXPECT_EQ(journal(id), (Journal{{from_, -1, 0.3, 1}, {to_, 1, 0.3, 1}}));

  const std::int64_t sugar = add_product("糖");
  // Writes the double that 0.3 - 0.1 produces, a value just under 0.2, straight into the stock
  // row.
  set_stock(sugar, from_, 0.19999999999999998, 1);
  r = save_stock_transfer(db(), transfer(from_, to_, {move_line(sugar, 0.2, 1, "糖")}));
  EXPECT_TRUE(succeeded(r));
  EXPECT_EQ(stock_qty(sugar, from_), 0);
  // With 0 left, the same line now fails with the shortage message.
  r = save_stock_transfer(db(), transfer(from_, to_, {move_line(sugar, 0.2, 1, "糖")}));
  EXPECT_EQ(error_text(r), "糖 库存不足（当前0.00，需要0.20）");
}

// Each case is rejected by validation before any stock or row changes; a single snapshot
// comparison at the end covers them all.
TEST_F(Transfers, SaveRefusesBadInputStoringNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  receive(milk_, from_, 5, 4);
  struct Case {
    std::int64_t from;
    std::int64_t to;
    std::vector<PsiStockTransferItem> lines;
    const char* message;
  };
  // The case order shows the order of the checks: an empty list is reported before missing
  // warehouses, and bad product ids are caught on later lines even after a valid first line.
  const Case cases[] = {
      {from_, to_, {}, "请添加调拨商品"},
      {0, 0, {}, "请添加调拨商品"},
      {0, to_, {move_line(milk_, 1, 1)}, "请选择调出和调入仓库"},
      {from_, 0, {move_line(milk_, 1, 1)}, "请选择调出和调入仓库"},
      {from_, from_, {move_line(milk_, 1, 1)}, "调出和调入仓库不能相同"},
      {from_, to_, {move_line(milk_, 1e308, 1)}, "商品数量超出允许范围"},
      {from_, to_, {move_line(milk_, kNaN, 1)}, "商品数量超出允许范围"},
      {from_, to_, {move_line(milk_, 1, kInf)}, "商品成本价超出允许范围"},
      {from_, to_, {move_line(milk_, 1, kNaN)}, "商品成本价超出允许范围"},
      {from_, to_, {move_line(milk_, 1, 1), move_line(0, 1, 1, "无名")}, "请选择商品"},
      {from_, to_, {move_line(milk_, 1, 1), move_line(999999, 1, 1, "幽灵")}, "商品不存在"},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    auto r = save_stock_transfer(db(), transfer(c.from, c.to, c.lines));
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
  }
  // A transfer with no item list at all gets the same message as an empty list.
  PsiStockTransfer no_list;
  EXPECT_EQ(error_text(save_stock_transfer(db(), no_list)), "请添加调拨商品");
  // A re-save of a transfer that is not there would move stock under an id no list shows.
  auto unknown = transfer(from_, to_, {move_line(milk_, 1, 1)});
  // An id with no stored transfer is refused instead of being treated as new.
  unknown.id = 4242;
  EXPECT_EQ(error_text(save_stock_transfer(db(), unknown)), "调拨单不存在");
  EXPECT_EQ(snapshot(), before);
}

// Stock arithmetic: the source goes 0, then back to 5 on the undo, then 2 after the new 3; the
// target goes 0 after the sale, -5 after the undo, then -2 after the new 3.
TEST_F(Transfers, ResaveUndoesFirstAndChecksTheNewLinesAgainstTheSourceAfterTheUndo) {
  receive(milk_, from_, 5, 4);
  const std::int64_t id = save(transfer(from_, to_, {move_line(milk_, 5, 4, "奶粉")}));
  const std::string number = json_of(get_stock_transfer(db(), id))["order_no"];
  // The goods leave the target: the undo takes the target below zero.
  auto sale = testing::sales_order(to_, {testing::sales_line(milk_, 5, 9)});
  // Selling the moved goods at the target lets the undo push the target negative, which the
  // re-save must allow.
  ASSERT_TRUE(succeeded(approve_sales_order(db(), saved_id(save_sales_order(db(), sale)))));

  auto changed = transfer(from_, to_, {move_line(milk_, 3, 4, "奶粉")});
  changed.id = id;
  changed.transfer_date = "2024-02-03";
  changed.remark = "改单";
  ASSERT_TRUE(succeeded(save_stock_transfer(db(), changed)));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 2);
  EXPECT_DOUBLE_EQ(stock_qty(milk_, to_), -2);
  EXPECT_EQ(journal(id), (Journal{{from_, -1, 3, 4}, {to_, 1, 3, 4}}));
  Json got = json_of(get_stock_transfer(db(), id));
  // A re-save keeps the stored order number and takes the new date, remark and lines.
  EXPECT_EQ(got["order_no"], number);
  EXPECT_EQ(got["transfer_date"], "2024-02-03");
  EXPECT_EQ(got["remark"], "改单");
  ASSERT_EQ(got["items"].size(), 1u);
  EXPECT_EQ(got["items"][0]["quantity"], 3);

  // After the undo the source holds 5 again: 6 is short by that measure.
  changed.items = std::vector<PsiStockTransferItem>{move_line(milk_, 6, 4, "奶粉")};
  const std::string before = snapshot();
  // The check uses the source after the undo (5), not the current 2. The unchanged snapshot shows
  // the undo was rolled back with the failed save.
  EXPECT_EQ(error_text(save_stock_transfer(db(), changed)), "奶粉 库存不足（当前5.00，需要6.00）");
  EXPECT_EQ(snapshot(), before);
}

// Before the delete the target holds 5 at 32/5 = 6.4. After it, the target is back to 1 at 8, so
// the delete restores cost as well as quantity.
TEST_F(Transfers, DeleteReturnsTheGoodsToTheSource) {
  receive(milk_, from_, 5, 4);
  receive(milk_, to_, 1, 8);
  const std::int64_t id = save(transfer(from_, to_, {move_line(milk_, 4, 6, "奶粉")}));
  // A batch row is inserted by hand so the test can check that delete also removes the transfer's
  // batch allocations.
  exec(
      "INSERT INTO order_item_batch (biz_type, order_id, item_id, product_id, batch_no, quantity) "
      "VALUES ('transfer', ?, 0, ?, 'L1', 4)",
      {id, milk_});
  EXPECT_TRUE(succeeded(delete_stock_transfer(db(), id)));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 5);
  EXPECT_DOUBLE_EQ(stock_cost(milk_, from_), 4);
  EXPECT_DOUBLE_EQ(stock_qty(milk_, to_), 1);
  EXPECT_DOUBLE_EQ(stock_cost(milk_, to_), 8);
  for (const char* sql : {"SELECT COUNT(*) FROM stock_transfer WHERE id = ?",
                          "SELECT COUNT(*) FROM stock_transfer_item WHERE transfer_id = ?",
                          "SELECT COUNT(*) FROM stock_log WHERE biz_type = 'transfer' AND biz_id = ?",
                          "SELECT COUNT(*) FROM order_item_batch WHERE biz_type = 'transfer' AND order_id = ?"}) {
    EXPECT_EQ(count(sql, {id}), 0) << sql;
  }
  EXPECT_EQ(error_text(get_stock_transfer(db(), id)), "调拨单不存在");
  const std::string before = snapshot();
  // Deleting an id that is already gone, or one never used, succeeds and changes nothing.
  for (std::int64_t gone : {id, std::int64_t{987654}}) EXPECT_TRUE(succeeded(delete_stock_transfer(db(), gone)));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Transfers, NewTransferIsNumberedDatedAndReadBack) {
  // The POSIX zone CST-8 is eight hours east of UTC, so the fixed UTC instant two hours past
  // midnight falls on the same local day.
  testing::ScopedTimeZone tz("CST-8");
  ScopedClock clock([] { return sys_days{year{2025} / 3 / 14} + hours{2}; });
  receive(milk_, from_, 5, 4);
  auto t = transfer(from_, to_, {move_line(milk_, 2, 4, "随便写的名字")});
  t.remark = "补货";
  t.items->front().remark = "急";
  auto r = save_stock_transfer(db(), t);
  ASSERT_TRUE(succeeded(r));
  // The number is the prefix, the local day, and a three-digit sequence for that day; the date
  // defaults to that day.
  EXPECT_EQ(r->order_no, "DB20250314001");
  EXPECT_EQ(r->transfer_date, "2025-03-14");
  auto dated = transfer(from_, to_, {move_line(milk_, 1, 4)});
  dated.transfer_date = "2025-03-01";
  Json second = json_of(save_stock_transfer(db(), dated));
  // A transfer with its own earlier date is still numbered by the clock's day and takes the next
  // sequence.
  EXPECT_EQ(second["order_no"], "DB20250314002");
  EXPECT_EQ(second["transfer_date"], "2025-03-01");

  auto got = get_stock_transfer(db(), r->id);
  ASSERT_TRUE(succeeded(got));
  const Json d = json_of(got);
  EXPECT_EQ(d["from_warehouse_name"], "总仓");
  EXPECT_EQ(d["to_warehouse_name"], "门店");
  EXPECT_EQ(d["remark"], "补货");
  EXPECT_EQ(d["status"], 1);
  EXPECT_FALSE(d["created_at"].get<std::string>().empty());
  ASSERT_EQ(d["items"].size(), 1u);
  const Json& line = d["items"][0];
  EXPECT_EQ(line["transfer_id"], d["id"]);
  // The stored line name comes from the product record, not from the name sent with the line.
  EXPECT_EQ(line["product_name"], "奶粉") << "read from the product";
  EXPECT_EQ(line["product_code"], "C-奶粉");
  EXPECT_EQ(line["quantity"], 2);
  EXPECT_EQ(line["cost_price"], 4);
  EXPECT_EQ(line["remark"], "急");
  // A transfer without batches reads back an empty array, not null.
  EXPECT_EQ(d["batches"], Json::array());
  EXPECT_EQ(error_text(get_stock_transfer(db(), 777)), "调拨单不存在");
}

// Ids come back newest first; a keyword matches a warehouse on either side.
TEST_F(Transfers, ListFindsNumberOrEitherWarehouseNewestFirst) {
  const std::int64_t east = add_warehouse("东区仓");
  receive(milk_, from_, 5, 4);
  receive(milk_, east, 5, 4);
  const std::int64_t a = save(transfer(from_, to_, {move_line(milk_, 1, 4)}));
  const std::int64_t b = save(transfer(east, from_, {move_line(milk_, 1, 4)}));
  const std::int64_t c = save(transfer(from_, east, {move_line(milk_, 1, 4)}));
  auto ids = [&](const std::string& keyword) {
    std::vector<std::int64_t> out;
    Json headers = json_of(list_stock_transfers(db(), keyword));
    EXPECT_TRUE(headers.is_array());
    for (const auto& h : headers) {
      // List headers carry no item lines.
      EXPECT_TRUE(h["items"].is_null());
      out.push_back(h["id"]);
    }
    return out;
  };
  EXPECT_EQ(ids(""), (std::vector<std::int64_t>{c, b, a}));
  EXPECT_EQ(ids("东区"), (std::vector<std::int64_t>{c, b}));
  EXPECT_EQ(ids("门店"), (std::vector<std::int64_t>{a}));
  // A percent sign finds nothing, so LIKE wildcards in the keyword are matched literally.
  EXPECT_EQ(ids("%"), std::vector<std::int64_t>{}) << "wildcards match themselves";
  Json list = json_of(list_stock_transfers(db(), ""));
  EXPECT_EQ(list[1]["from_warehouse_name"], "东区仓");
  EXPECT_EQ(list[1]["to_warehouse_name"], "总仓");
}

// Eight threads each move 1 out of 5 held. Exactly five must win and the rest must see 0, so the
// stock check and the decrement cannot interleave.
TEST_F(Transfers, ConcurrentSavesNeverTakeMoreThanTheSourceHolds) {
  receive(milk_, from_, 5, 4);
  constexpr int kSaves = 8;
  std::vector<Result<PsiStockTransfer>> results(kSaves);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSaves; ++i) {
    threads.emplace_back(
        [&, i] { results[i] = save_stock_transfer(db(), transfer(from_, to_, {move_line(milk_, 1, 4, "奶粉")})); });
  }
  for (auto& t : threads) t.join();
  int saved = 0;
  for (const auto& r : results) {
    if (r) ++saved;
    else EXPECT_EQ(error_text(r), "奶粉 库存不足（当前0.00，需要1.00）");
  }
  EXPECT_EQ(saved, 5);
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 0);
  EXPECT_DOUBLE_EQ(stock_qty(milk_, to_), 5);
  // Concurrent saves also never share an order number.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT order_no) FROM stock_transfer"), 5);
}

// Hooks that record what they see inside the save and fail on demand.
class TransferHooks : public Transfers, protected testing::BatchHookRecorder {
 protected:
  // Hooks the apply step and, when fail_apply is set, fails with the batch message that the first
  // case below expects.
  BatchHooks recording() {
    return record("SELECT COUNT(*) FROM stock_transfer_item WHERE transfer_id = ?", "transfer",
                  &BatchHooks::OnTransferApply, "批次「L1」在调出仓库存不足:现存 1,需调 2");
  }
};

TEST_F(TransferHooks, HooksRunInsideTheSaveAndTheirFailureRollsItBack) {
  receive(milk_, from_, 5, 4);
  ScopedDocumentHooks hooks(recording());
  auto t = transfer(from_, to_, {move_line(milk_, 2, 4), move_line(milk_, 1, 4)});
  t.batches = std::vector<OrderAllocation>{{0, milk_, "L1", "", "", 2}};
  const std::int64_t id = save(t);
  // The save hook sees both lines and the batch already stored; the apply hook sees all four
  // journal rows.
  EXPECT_EQ(calls, (std::vector<std::string>{"save transfer lines=2 batches=1", "apply journal=4"}));

  struct Case {
    bool* flag;
    bool resave;
    const char* message;
  };
  // Each flag makes one hook fail. The re-save cases also pass through the reverse hook, and every
  // case must roll back to the same snapshot.
  const Case cases[] = {
      {&fail_apply, false, "批次「L1」在调出仓库存不足:现存 1,需调 2"},
      {&fail_save, false, "保存批次分配失败：分配坏了"},
      {&fail_save, true, "保存批次分配失败：分配坏了"},
      {&fail_reverse, true, "回滚批次失败：批次坏了"},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    *c.flag = true;
    auto again = transfer(from_, to_, {move_line(milk_, 1, 4)});
    if (c.resave) again.id = id;
    auto r = save_stock_transfer(db(), again);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
    EXPECT_EQ(snapshot(), before) << c.message;
    *c.flag = false;
  }
  fail_reverse = true;
  // A failing reverse hook blocks the delete and leaves everything in place.
  EXPECT_EQ(error_text(delete_stock_transfer(db(), id)), "回滚批次失败：批次坏了");
  EXPECT_EQ(snapshot(), before);
  fail_reverse = false;
  calls.clear();
  EXPECT_TRUE(succeeded(delete_stock_transfer(db(), id)));
  // A successful delete calls the reverse hook once and returns the 2 + 1 moved back to the
  // source.
  EXPECT_EQ(calls, (std::vector<std::string>{"reverse transfer journal=0"}));
  EXPECT_DOUBLE_EQ(stock_qty(milk_, from_), 5);
}

// Uses OrderCloudTest, which provides signed-in members and their scopes.
class TransferScope : public testing::OrderCloudTest {};

TEST_F(TransferScope, NewTransfersAreStampedAndSelfScopeListsOnlyOwn) {
  const std::int64_t from = add_warehouse("总仓", 1);
  const std::int64_t to = add_warehouse("门店");
  const std::int64_t product = add_product("X");
  set_stock(product, from, 5, 1);
  // The member holds the transfer permission with a self-only scope, so lists should show only
  // their own transfers.
  const std::int64_t member = sign_in_member({"stock.transfer"}, "self", "店员甲");
  // Inserted directly under another operator id, so it is invisible to the member's list.
  const std::int64_t others = exec(
      "INSERT INTO stock_transfer (order_no, from_warehouse_id, to_warehouse_id, transfer_date, operator_id) "
      "VALUES ('DB-OTHER', ?, ?, '', 999)",
      {from, to});
  auto r = save_stock_transfer(db(), transfer(from, to, {move_line(product, 1, 1)}));
  ASSERT_TRUE(succeeded(r));
  auto row = db().QueryRow("SELECT operator_id, operator_name FROM stock_transfer WHERE id = ?", {r->id});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_int(0), member);
  EXPECT_EQ((*row)->get_text(1), "店员甲");
  Json list = json_of(list_stock_transfers(db(), ""));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["operator_name"], "店员甲");
  EXPECT_EQ(json_of(list_stock_transfers(db(), "OTHER")), Json::array());
  // Fetching by id ignores the self scope; only listing is filtered.
  EXPECT_TRUE(succeeded(get_stock_transfer(db(), others)));
}

}  // namespace
}  // namespace orlu::core
