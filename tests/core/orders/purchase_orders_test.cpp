/*
 * Exercises the purchase order operations against a test book. Saving validates a draft, numbers
 * it and replaces its lines. Approving receives each line's quantity times its unit factor into
 * stock and writes a journal row. Unapproving and deleting undo that so that stock and cost come
 * out as the remaining receipts give them. Batch hooks run inside the same transaction, so a hook
 * failure rolls everything back. The fixture makes one default warehouse and one product, and
 * save_boxes is the common order of 3 boxes of 12 at 60 a box.
 */
#include "core/orders/purchase_orders.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/documents/document_hooks.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using namespace std::chrono;
using testing::error_text;
using testing::json_of;
using testing::purchase_line;
using testing::purchase_order;
using testing::succeeded;

class PurchaseOrders : public testing::OrderBookTest {
 protected:
  void SetUp() override {
    OrderBookTest::SetUp();
    warehouse_ = add_warehouse("主仓", 1);
    product_ = add_product("螺丝");
  }

  std::int64_t save(PsiPurchaseOrder order) { return saved_id(save_purchase_order(db(), std::move(order))); }
  // Three boxes of twelve at 60 a box: approval brings in 36 base units at 60 / 12 = 5 each.
  std::int64_t save_boxes() { return save(purchase_order(warehouse_, {purchase_line(product_, 3, 60, 12)})); }

  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
};

TEST_F(PurchaseOrders, ApprovalReceivesBaseUnitsAndUnapprovalRestoresStockAndCost) {
  const std::int64_t boxes = save_boxes();
  EXPECT_TRUE(succeeded(approve_purchase_order(db(), boxes)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 36);
  EXPECT_DOUBLE_EQ(stock_cost(product_, warehouse_), 5);
  auto journal = db().Query("SELECT biz_type, biz_id, direction, quantity, price FROM stock_log");
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->size(), 1u);
  const auto& row = journal->front();
  EXPECT_EQ(row.get_text(0), "purchase");
  EXPECT_EQ(row.get_int(1), boxes);
  EXPECT_EQ(row.get_int(2), 1);
  EXPECT_DOUBLE_EQ(row.get_double(3), 36);
  EXPECT_DOUBLE_EQ(row.get_double(4), 5);

  // A second approval is refused and an approved order can't be edited; the refused edit leaves
  // the stored line quantity at 3.
  auto again = approve_purchase_order(db(), boxes);
  EXPECT_FALSE(again);
  EXPECT_EQ(error_text(again), "单据已审核，请勿重复审核");
  auto edit = purchase_order(warehouse_, {purchase_line(product_, 1, 1)});
  edit.id = boxes;
  auto saved = save_purchase_order(db(), edit);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error_text(saved), "已审核单据不可修改，请先反审核");
  EXPECT_DOUBLE_EQ(count("SELECT quantity FROM purchase_order_item WHERE order_id = ?", {boxes}), 3);

  // A later receipt at another cost; undoing the first replays the cost of the second.
  const std::int64_t later = save(purchase_order(warehouse_, {purchase_line(product_, 10, 2)}));
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), later)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 46);
  // Moving average after the second receipt: (36 × 5 + 10 × 2) / 46 = 200 / 46.
  EXPECT_DOUBLE_EQ(stock_cost(product_, warehouse_), 200.0 / 46);

  EXPECT_TRUE(succeeded(unapprove_purchase_order(db(), boxes)));
  // Unapproving the first receipt does not just subtract it from the average. Stock and cost come
  // out as if only the later receipt of 10 at 2 had happened, and the first receipt's journal row
  // is removed.
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 10);
  EXPECT_DOUBLE_EQ(stock_cost(product_, warehouse_), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log WHERE biz_id = ? AND biz_type = 'purchase'", {boxes}), 0);
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {boxes}), 0);
  EXPECT_EQ(error_text(unapprove_purchase_order(db(), boxes)), "单据未审核，无需反审核");

  // Approving again moves the stock again with a new journal row.
  const std::int64_t old_row = count("SELECT MAX(id) FROM stock_log");
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), boxes)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 46);
  // The re-approval's journal row has a higher id than any row before it, so it is a new row, not
  // a restored one.
  EXPECT_GT(count("SELECT id FROM stock_log WHERE biz_id = ? AND biz_type = 'purchase'", {boxes}), old_row);
}

TEST_F(PurchaseOrders, SaveRefusesBadLines) {
  struct Case {
    std::vector<PsiPurchaseOrderItem> lines;
    const char* message;
  };
  const Case cases[] = {
      {{}, "请添加商品明细"},
      {{purchase_line(product_, 0, 1)}, "商品数量必须大于0"},
      {{purchase_line(product_, -1, 1)}, "商品数量必须大于0"},
      {{purchase_line(product_, 1, -0.01)}, "商品单价不能为负数"},
      // The first failing line decides, each tested on quantity first.
      {{purchase_line(product_, 1, 1), purchase_line(product_, 1, -1), purchase_line(product_, 0, 1)},
       "商品单价不能为负数"},
      {{purchase_line(product_, 0, -1)}, "商品数量必须大于0"},
  };
  for (const auto& c : cases) {
    auto r = save_purchase_order(db(), purchase_order(warehouse_, c.lines));
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
  }
  // An order with no list at all gets the same refusal as an empty list, and none of the refused
  // saves stores an order.
  PsiPurchaseOrder no_list;
  EXPECT_EQ(error_text(save_purchase_order(db(), no_list)), "请添加商品明细");
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 0);
}

TEST_F(PurchaseOrders, SaveRefusesValuesOutOfRangeAndProductsThatDoNotExistStoringNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A line with no product id that names a product, to be created by that name on a save that
  // succeeds.
  auto named = [](const char* name) {
    auto line = purchase_line(0, 1, 1);
    line.product_name = name;
    return line;
  };
  struct Case {
    PsiPurchaseOrderItem line;
    const char* message;
  };
  // Quantity, price, unit factor and amount must each be finite and within range. A quantity of
  // 1e12 is accepted, while 1e12 + 1 is not. A price of -Infinity gets the negative-price refusal,
  // so the sign is tested before the range. In the amount case, 1e7 × 1e6 = 1e13 is out of range,
  // though quantity and price each pass on their own.
  const Case cases[] = {
      {purchase_line(product_, 1e308, 1), "商品数量超出允许范围"},
      {purchase_line(product_, 1e12 + 1, 0), "商品数量超出允许范围"},
      {purchase_line(product_, kNaN, 1), "商品数量超出允许范围"},
      {purchase_line(product_, kInf, 1), "商品数量超出允许范围"},
      {purchase_line(product_, 1, 1e308), "商品单价超出允许范围"},
      {purchase_line(product_, 1, kNaN), "商品单价超出允许范围"},
      {purchase_line(product_, 1, kInf), "商品单价超出允许范围"},
      {purchase_line(product_, 1, -kInf), "商品单价不能为负数"},
      {purchase_line(product_, 1, 1, 1e308), "商品单位换算系数超出允许范围"},
      {purchase_line(product_, 1, 1, kInf), "商品单位换算系数超出允许范围"},
      // The amount as it would be stored: computed from quantity and price, or sent.
      {purchase_line(product_, 1e7, 1e6), "商品金额超出允许范围"},
      {purchase_line(product_, 1, 1, 1, 1e308), "商品金额超出允许范围"},
      {purchase_line(product_, 1, 1, 1, kNaN), "商品金额超出允许范围"},
      // Ids that name no product; 2^63 sent as JSON wraps to the lowest id.
      {purchase_line(-1, 1, 1), "商品不存在"},
      {purchase_line(999999, 1, 1), "商品不存在"},
      {purchase_line(std::numeric_limits<std::int64_t>::min(), 1, 1), "商品不存在"},
      {purchase_line(0, 1, 1), "请选择商品"},
      {named(" "), "请选择商品"},
  };
  for (const auto& c : cases) {
    // Names that would be created on a save are not, when it is refused.
    auto order = purchase_order(0, {named("新零件"), c.line});
    order.supplier_name = "新供应商";
    order.warehouse_name = "新仓库";
    auto r = save_purchase_order(db(), order);
    EXPECT_FALSE(r) << c.message;
    EXPECT_EQ(error_text(r), c.message);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_item"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse WHERE name = '新仓库'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product"), 1);

  // At the limit a line is saved, and the order goes through approval with a
  // finite stock and amount.
  const std::int64_t id = save(purchase_order(warehouse_, {purchase_line(product_, 1e12, 1)}));
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), id)));
  EXPECT_EQ(stock_qty(product_, warehouse_), 1e12);
  EXPECT_EQ(count("SELECT total_amount FROM purchase_order WHERE id = ?", {id}), 1000000000000);
  // A name without an id is still created, once.
  save(purchase_order(warehouse_, {named("新零件")}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM product WHERE name = '新零件'"), 1);
}

TEST_F(PurchaseOrders, SaveNumbersStampsRoundsAndAnswersTheOrder) {
  // In the POSIX zone CST-8, eight hours ahead of UTC, 02:00 UTC on 2026-03-14 is 10:00 local
  // time. The date and the number's date part are therefore both 2026-03-14, and the sequence
  // starts at 001.
  testing::ScopedTimeZone tz("CST-8");
  ScopedClock clock([] { return sys_days{year{2026} / 3 / 14} + hours{2}; });
  auto order = purchase_order(0, {purchase_line(product_, 1, 0.125), purchase_line(product_, 2, 30, 0, 100),
                                  purchase_line(product_, 3, 60, 12)});
  order.supplier_name = " 新供应商 ";
  order.remark = "备注";
  auto r = save_purchase_order(db(), order);
  ASSERT_TRUE(succeeded(r));
  const Json d = Json(r->row);
  EXPECT_EQ(d["order_no"], "PO20260314001");
  EXPECT_EQ(d["order_date"], "2026-03-14");
  EXPECT_EQ(d["warehouse_id"], warehouse_);     // the default warehouse
  EXPECT_EQ(d["supplier_name"], " 新供应商 ");  // names as sent
  EXPECT_GT(d["supplier_id"].get<std::int64_t>(), 0);
  // 0.125 × 1 is rounded to two places as 0.13. The second line keeps the amount sent, 100, rather
  // than 2 × 30, and its unit factor of 0 is stored as 1. The third line is 3 × 60 = 180.
  EXPECT_DOUBLE_EQ(d["items"][0]["amount"].get<double>(), 0.13);
  EXPECT_DOUBLE_EQ(d["items"][1]["amount"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(d["items"][1]["unit_factor"].get<double>(), 1);
  EXPECT_DOUBLE_EQ(d["items"][2]["amount"].get<double>(), 180);
  // total_amount is 0.13 + 100 + 180 = 280.13, and total_qty is 1 + 2 + 3 = 6, counted in order
  // units rather than the 36 base units of the boxes.
  EXPECT_DOUBLE_EQ(d["total_amount"].get<double>(), 280.13);
  EXPECT_DOUBLE_EQ(d["total_qty"].get<double>(), 6);

  const std::int64_t id = d["id"];
  // The partner is stored under the trimmed name, although the answer shows the name as sent.
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM partner WHERE id = ? AND name = '新供应商'", {d["supplier_id"].get<std::int64_t>()}),
      1);
  EXPECT_EQ(count("SELECT operator_id FROM purchase_order WHERE id = ?", {id}), 0);
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {id}), 0);
  // order.id is still 0, so saving the order again makes a second order with the next id and the
  // next number of the day.
  EXPECT_EQ(saved_id(save_purchase_order(db(), order)) - id, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order WHERE order_no = 'PO20260314002'"), 1);
}

TEST_F(PurchaseOrders, ResaveKeepsNumberOperatorAndPaymentsAndReplacesLines) {
  const std::int64_t id = save_boxes();
  // Payments and operator are set directly in the table to show that a resave keeps them.
  exec(
      "UPDATE purchase_order SET paid_amount = 150, payment_status = 1, operator_id = 7, operator_name = '甲' "
      "WHERE id = ?",
      {id});
  const std::string number = scalar("SELECT order_no FROM purchase_order WHERE id = ?", {id}).as_text();
  const std::int64_t old_line = count("SELECT id FROM purchase_order_item WHERE order_id = ?", {id});

  auto edit = purchase_order(warehouse_, {purchase_line(product_, 1, 20), purchase_line(product_, 2, 10)});
  edit.id = id;
  edit.order_date = "";
  ASSERT_TRUE(succeeded(save_purchase_order(db(), edit)));
  auto row = db().QueryRow(
      "SELECT order_no, operator_id, operator_name, paid_amount, payment_status, total_amount, order_date "
      "FROM purchase_order WHERE id = ?",
      {id});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), number);
  EXPECT_EQ((*row)->get_int(1), 7);
  EXPECT_EQ((*row)->get_text(2), "甲");
  EXPECT_DOUBLE_EQ((*row)->get_double(3), 150);
  EXPECT_EQ((*row)->get_int(4), 1);
  EXPECT_DOUBLE_EQ((*row)->get_double(5), 40);
  EXPECT_EQ((*row)->get_text(6), "");  // the date as sent
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_item WHERE order_id = ?", {id}), 2);
  // The lines are replaced, not updated: the smallest new line id is above the old line's id.
  EXPECT_GT(count("SELECT MIN(id) FROM purchase_order_item WHERE order_id = ?", {id}), old_line);
}

TEST_F(PurchaseOrders, ReadingAndListing) {
  const std::int64_t id = save_boxes();
  // With the stored unit cleared, the read falls back to the product's current unit, 盒.
  exec("UPDATE purchase_order_item SET unit = NULL WHERE order_id = ?", {id});
  exec("UPDATE product SET unit = '盒' WHERE id = ?", {product_});
  auto read = get_purchase_order(db(), id);
  ASSERT_TRUE(succeeded(read));
  const Json got = json_of(read);
  EXPECT_EQ(got["warehouse_name"], "主仓");
  ASSERT_EQ(got["items"].size(), 1u);
  EXPECT_EQ(got["items"][0]["product_name"], "螺丝");
  EXPECT_EQ(got["items"][0]["product_code"], "C-螺丝");
  EXPECT_EQ(got["items"][0]["unit"], "盒");
  EXPECT_DOUBLE_EQ(got["items"][0]["unit_factor"].get<double>(), 12);
  // A single read answers batches as an empty array, while the list below leaves items null.
  EXPECT_EQ(got["batches"], Json::array());

  auto missing = get_purchase_order(db(), id + 100);
  EXPECT_FALSE(missing);
  EXPECT_EQ(error_text(missing), "订单不存在");

  auto named = purchase_order(warehouse_, {purchase_line(product_, 1, 1)});
  named.supplier_name = "华东五金";
  save(named);
  auto listed = list_purchase_orders(db(), "");
  ASSERT_TRUE(succeeded(listed));
  const Json all = json_of(listed);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["supplier_name"], "华东五金");  // newest first
  EXPECT_TRUE(all[0]["items"].is_null());
  EXPECT_EQ(json_of(list_purchase_orders(db(), "五金")).size(), 1u);
  EXPECT_EQ(json_of(list_purchase_orders(db(), "po")).size(), 2u);  // number, letters of any case
  EXPECT_EQ(json_of(list_purchase_orders(db(), "无此单")), Json::array());

  // 205 more orders exceed the list's cap of 200; the newest, X204 with the highest id, comes
  // first.
  for (int i = 0; i < 205; ++i) {
    exec("INSERT INTO purchase_order (order_no, order_date) VALUES (?, '2026-01-01')", {fmt::format("X{}", i)});
  }
  const Json capped = json_of(list_purchase_orders(db(), ""));
  ASSERT_EQ(capped.size(), 200u);
  EXPECT_EQ(capped[0]["order_no"], "X204");
}

TEST_F(PurchaseOrders, ApprovalGuards) {
  EXPECT_EQ(error_text(approve_purchase_order(db(), 99)), "订单不存在");
  EXPECT_EQ(error_text(unapprove_purchase_order(db(), 99)), "订单不存在");
  auto edit = purchase_order(warehouse_, {purchase_line(product_, 1, 1)});
  edit.id = 99;
  EXPECT_EQ(error_text(save_purchase_order(db(), edit)), "订单不存在");

  const std::int64_t no_lines =
      exec("INSERT INTO purchase_order (order_no, order_date, warehouse_id) VALUES ('PO-X', '', ?)", {warehouse_});
  EXPECT_EQ(error_text(approve_purchase_order(db(), no_lines)), "单据无明细，无法审核");

  const std::int64_t id = save_boxes();
  exec("UPDATE purchase_order SET warehouse_id = NULL WHERE id = ?", {id});
  EXPECT_EQ(error_text(approve_purchase_order(db(), id)), "单据未选择仓库，无法入库，请编辑单据选择仓库后再审核");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock"), 0);
}

TEST_F(PurchaseOrders, OfTwoSimultaneousApprovalsOnlyOneMovesStock) {
  const std::int64_t id = save_boxes();
  // Each thread writes only its own slot, and the jthreads join when the block ends, before the
  // results are read.
  Result<Committed> results[2];
  {
    std::jthread a([&] { results[0] = approve_purchase_order(db(), id); });
    std::jthread b([&] { results[1] = approve_purchase_order(db(), id); });
  }
  EXPECT_NE(results[0].has_value(), results[1].has_value())
      << error_text(results[0]) << " / " << error_text(results[1]);
  // The conditional picks whichever result failed; that one must carry the already-approved
  // refusal, and stock and journal show a single receipt.
  EXPECT_EQ(error_text(results[0] ? results[1] : results[0]), "单据已审核，请勿重复审核");
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 36);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 1);
}

TEST_F(PurchaseOrders, UntrackedLinesMoveNothing) {
  // A product made with 0 as add_product's second argument has lines that approval does not move
  // into stock, yet the order is still marked approved.
  const std::int64_t service = add_product("安装服务", 0);
  const std::int64_t id = save(purchase_order(warehouse_, {purchase_line(service, 2, 50)}));
  EXPECT_TRUE(succeeded(approve_purchase_order(db(), id)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock"), 0);
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {id}), 1);
}

TEST_F(PurchaseOrders, DeletionUndoesAnApprovedOrderAndKeepsItsPayments) {
  const std::int64_t first = save(purchase_order(warehouse_, {purchase_line(product_, 10, 2)}));
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), first)));
  const std::int64_t id = save_boxes();
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), id)));
  exec("INSERT INTO payment_record (biz_type, order_id, amount, pay_date) VALUES ('purchase', ?, 50, '2026-01-01')",
       {id});
  exec(
      "INSERT INTO order_item_batch (biz_type, order_id, item_id, product_id, batch_no, quantity) "
      "VALUES ('purchase', ?, 0, ?, 'B1', 3)",
      {id, product_});

  // The first receipt of 10 at 2 stays. Deleting the approved boxes order brings stock and cost
  // back to that receipt alone, removes the order's lines and batch rows, and keeps its payment
  // record; deleting an id that does not exist still succeeds.
  EXPECT_TRUE(succeeded(delete_purchase_order(db(), id)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 10);
  EXPECT_DOUBLE_EQ(stock_cost(product_, warehouse_), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order WHERE id = ?", {id}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_item WHERE order_id = ?", {id}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM order_item_batch WHERE order_id = ?", {id}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM payment_record WHERE order_id = ?", {id}), 1);
  // No status or existence test.
  EXPECT_TRUE(succeeded(delete_purchase_order(db(), 999)));
}

// Records every hook call; a hook named in `failing` answers an error after
// writing a row through the transaction it was given.
struct HookDouble {
  // Every hook name called, in call order, including calls whose transaction was rolled back.
  std::vector<std::string> calls;
  std::string failing;

  // The row written here survives only if the caller's transaction commits, so counting
  // stock_batch_log rows shows whether a hook's work was rolled back.
  Status step(db::Queryer& q, const std::string& name) {
    calls.push_back(name);
    (void)q.Exec(
        "INSERT INTO stock_batch_log (biz_type, biz_id, product_id, warehouse_id, batch_no, direction, "
        "quantity) VALUES (?, 0, 0, 0, '', 1, 0)",
        {name});
    if (name == failing) return fail(name + " 出错");
    return {};
  }
  BatchHooks batch() {
    BatchHooks h;
    // Names the call by the word save, the order type and the allocation count, joined by colons,
    // so an order with one allocation gives save:purchase:1.
    h.SaveOrderAllocations = [this](db::Queryer& q, std::string_view type, std::int64_t,
                                    const std::vector<OrderAllocation>& list) {
      return step(q, "save:" + std::string(type) + ":" + std::to_string(list.size()));
    };
    h.OnPurchaseApprove = [this](db::Queryer& q, std::int64_t) { return step(q, "approve"); };
    h.Reverse = [this](db::Queryer& q, std::string_view type, std::int64_t) {
      return step(q, "reverse:" + std::string(type));
    };
    // Reads always answer one allocation, batch L1, which the read at the end shows under batches.
    h.LoadOrderAllocations = [](db::Queryer&, std::string_view, std::int64_t) {
      return std::vector<OrderAllocation>{{0, 1, "L1", "", "", 2}};
    };
    return h;
  }
};

TEST_F(PurchaseOrders, BatchHooksRunInsideTheTransactionAndTheirFailureRollsBack) {
  HookDouble hooks;
  // hooks is declared first, so it outlives the installed hooks that capture its address.
  ScopedDocumentHooks installed(hooks.batch());
  auto order = purchase_order(warehouse_, {purchase_line(product_, 3, 60, 12)});
  order.batches = std::vector<OrderAllocation>{{0, product_, "L1", "", "", 3}};

  hooks.failing = "save:purchase:1";
  auto refused = save_purchase_order(db(), order);
  EXPECT_FALSE(refused);
  // A failing save hook's message is prefixed, and neither the order nor the hook's batch log row
  // is stored.
  EXPECT_EQ(error_text(refused), "保存批次分配失败：save:purchase:1 出错");
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_batch_log"), 0);

  hooks.failing.clear();
  const std::int64_t id = save(order);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_batch_log"), 1);  // committed with the save

  hooks.failing = "approve";
  auto approval = approve_purchase_order(db(), id);
  EXPECT_FALSE(approval);
  // An approval hook's failure is answered as the hook wrote it, without a prefix, and its stock,
  // journal and approval are all undone.
  EXPECT_EQ(error_text(approval), "approve 出错");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {id}), 0);

  hooks.failing.clear();
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), id)));
  hooks.failing = "reverse:purchase";
  // Both undo operations are called through one function pointer, so they must share a signature.
  // Each is refused with the prefixed reverse message and leaves the receipt and the approval in
  // place.
  for (auto* op : {&unapprove_purchase_order, &delete_purchase_order}) {
    auto r = (*op)(db(), id);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), "回滚批次失败：reverse:purchase 出错");
    EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 36);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 1);
    EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {id}), 1);
  }
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"save:purchase:1", "save:purchase:1", "approve", "approve",
                                                   "reverse:purchase", "reverse:purchase"}));
  // Two saves, two approvals and two reversals were called, but only the save and the approval
  // that succeeded kept their batch log rows, which gives 2.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_batch_log"), 2);

  const Json got = json_of(get_purchase_order(db(), id));
  ASSERT_EQ(got["batches"].size(), 1u);
  EXPECT_EQ(got["batches"][0]["batch_no"], "L1");
}

}  // namespace
}  // namespace orlu::core
