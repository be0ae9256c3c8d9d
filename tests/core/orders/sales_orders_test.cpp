/*
 * Exercises the sales order operations. Saves check lines, products and salesman shares. Approval
 * compares each outgoing line with the stock as it stood before the approval, issues base units at
 * the line's price per base unit, and books return lines back in at the current cost. Unapproval
 * and deletion undo the movements and the member totals. Batch hooks run inside the transaction
 * and can refuse, while document subscribers run once the change is stored and can only add
 * warnings. The fixture makes the default warehouse 门店 and product X.
 */
#include "core/orders/sales_orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/documents/document_events.h"
#include "core/documents/document_hooks.h"
#include "core/orders/purchase_orders.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::error_text;
using testing::json_of;
using testing::purchase_line;
using testing::purchase_order;
using testing::sales_line;
using testing::sales_order;
using testing::succeeded;

class SalesOrders : public testing::OrderBookTest {
 protected:
  void SetUp() override {
    OrderBookTest::SetUp();
    warehouse_ = add_warehouse("门店", 1);
    product_ = add_product("X");
  }

  std::int64_t save(PsiSalesOrder order) { return saved_id(save_sales_order(db(), std::move(order))); }
  std::int64_t save_lines(std::vector<PsiSalesOrderItem> lines) {
    return save(sales_order(warehouse_, std::move(lines)));
  }

  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
};

TEST_F(SalesOrders, StockTestComparesEachLineWithTheStockBeforeTheApproval) {
  struct Case {
    double stock;
    std::vector<PsiSalesOrderItem> lines;
    const char* refusal;  // nullptr: approved
  };
  // Numbers in the message are written short, so 2000000 shows as 2e+06. With a factor of 12, two
  // boxes need 24 base units, so a stock of 23 is refused and 24 passes.
  const Case cases[] = {
      {5, {sales_line(product_, 6, 10)}, "库存不足，无法审核：X 当前库存 5，需出库 6"},
      {0.5, {sales_line(product_, 1, 10)}, "库存不足，无法审核：X 当前库存 0.5，需出库 1"},
      {2000000, {sales_line(product_, 2500000, 1)}, "库存不足，无法审核：X 当前库存 2e+06，需出库 2.5e+06"},
      {23, {sales_line(product_, 2, 120, 12)}, "库存不足，无法审核：X 当前库存 23，需出库 24"},
      {24, {sales_line(product_, 2, 120, 12)}, nullptr},
      // Two lines of one product are not added together.
      {10, {sales_line(product_, 6, 10), sales_line(product_, 6, 10)}, nullptr},
      // Return lines are not tested.
      {-3, {sales_line(product_, -2, 10)}, nullptr},
  };
  for (const auto& c : cases) {
    // Stock and journal are cleared for each case, but orders approved in earlier cases stay
    // approved.
    exec("DELETE FROM stock");
    exec("DELETE FROM stock_log");
    // Each case starts from its own stock at cost 4, and a refusal must leave that stock and the
    // unapproved status as they were.
    set_stock(product_, warehouse_, c.stock, 4);
    const std::int64_t id = save_lines(c.lines);
    auto r = approve_sales_order(db(), id);
    if (c.refusal != nullptr) {
      EXPECT_FALSE(r);
      EXPECT_EQ(error_text(r), c.refusal);
      EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), c.stock);
      EXPECT_EQ(count("SELECT audit_status FROM sales_order WHERE id = ?", {id}), 0);
    } else {
      EXPECT_TRUE(succeeded(r));
    }
  }
  // The two lines of 6 against 10 left -2.
  set_stock(product_, warehouse_, 10, 4);
  ASSERT_TRUE(
      succeeded(approve_sales_order(db(), save_lines({sales_line(product_, 6, 10), sales_line(product_, 6, 10)}))));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), -2);

  // A product without stock row, and a missing product's empty name.
  const std::int64_t fresh = add_product("新品");
  // A missing stock row counts as a stock of 0.
  EXPECT_EQ(error_text(approve_sales_order(db(), save_lines({sales_line(fresh, 1, 1)}))),
            "库存不足，无法审核：新品 当前库存 0，需出库 1");
  // A save refuses a product that does not exist; an order stored before
  // its product went missing shows the empty name.
  const std::int64_t orphan = save_lines({sales_line(fresh, 1, 1)});
  // Pointing the stored line at a missing product gives the refusal with an empty name in its
  // place.
  exec("UPDATE sales_order_item SET product_id = 9999 WHERE order_id = ?", {orphan});
  EXPECT_EQ(error_text(approve_sales_order(db(), orphan)), "库存不足，无法审核： 当前库存 0，需出库 1");
}

TEST_F(SalesOrders, IssuesLinesAndBooksReturnsAtTheCurrentCost) {
  set_stock(product_, warehouse_, 30, 7);
  // Two boxes of 12 at 120, and a return of 2 at 30 with amount 60 sent. The return's amount is
  // stored as −60, so the total is 240 − 60 = 180 and the quantities add to 2 − 2 = 0.
  const std::int64_t id = save_lines({sales_line(product_, 2, 120, 12), sales_line(product_, -2, 30, 1, 60)});
  EXPECT_DOUBLE_EQ(scalar("SELECT amount FROM sales_order_item WHERE order_id = ? ORDER BY id DESC", {id}).as_double(),
                   -60);
  EXPECT_DOUBLE_EQ(scalar("SELECT total_amount FROM sales_order WHERE id = ?", {id}).as_double(), 180);
  EXPECT_DOUBLE_EQ(scalar("SELECT total_qty FROM sales_order WHERE id = ?", {id}).as_double(), 0);
  ASSERT_TRUE(succeeded(approve_sales_order(db(), id)));
  // 24 base units go out and 2 come back, so 30 − 24 + 2 = 8, and the cost stays 7.
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 30 - 24 + 2);
  EXPECT_DOUBLE_EQ(stock_cost(product_, warehouse_), 7);
  auto journal = db().Query("SELECT direction, quantity, price FROM stock_log WHERE biz_type = 'sales' ORDER BY id");
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->size(), 2u);
  // Both journal rows have direction −1. The sale's price is 120 / 12 = 10 per base unit, and the
  // return carries a negative quantity at the current cost 7, not its sale price 30.
  EXPECT_EQ((*journal)[0].get_int(0), -1);
  EXPECT_DOUBLE_EQ((*journal)[0].get_double(1), 24);
  EXPECT_DOUBLE_EQ((*journal)[0].get_double(2), 10);
  EXPECT_EQ((*journal)[1].get_int(0), -1);
  EXPECT_DOUBLE_EQ((*journal)[1].get_double(1), -2);
  EXPECT_DOUBLE_EQ((*journal)[1].get_double(2), 7);

  EXPECT_TRUE(succeeded(unapprove_sales_order(db(), id)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 30);
  // Unapproval removes both journal rows and restores the stock of 30.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);

  // Without a stock row (or at cost 0) the return comes in at its own price per base unit.
  const std::int64_t other = add_product("Y");
  // Y has no stock row, so the return of 2 at 30 comes in as 2 units at cost 30.
  ASSERT_TRUE(succeeded(approve_sales_order(db(), save_lines({sales_line(other, -2, 30)}))));
  EXPECT_DOUBLE_EQ(stock_qty(other, warehouse_), 2);
  EXPECT_DOUBLE_EQ(stock_cost(other, warehouse_), 30);
}

TEST_F(SalesOrders, SaveChecksLinesAndSalesmen) {
  auto with = [&](std::vector<PsiSalesOrderItem> lines, std::vector<PsiSalesSalesman> salesmen) {
    auto order = sales_order(warehouse_, std::move(lines));
    order.salesmen = std::move(salesmen);
    return save_sales_order(db(), order);
  };
  auto one = [&] { return std::vector<PsiSalesOrderItem>{sales_line(product_, 1, 10)}; };
  struct Case {
    std::vector<PsiSalesOrderItem> lines;
    std::vector<PsiSalesSalesman> salesmen;
    const char* refusal;  // nullptr: saved
  };
  // A sales quantity may be negative but not 0. Each share must be above 0 and the shares must add
  // up to 100: 33.33 + 33.33 + 33.34 passes, 50 + 49.98 = 99.98 fails, and no salesmen at all
  // passes. A member id of 0 is invalid, and line checks come before salesman checks, as the last
  // case shows.
  const Case cases[] = {
      {{}, {}, "请添加商品明细"},
      {{sales_line(product_, 0, 10)}, {}, "商品数量不能为0"},
      {{sales_line(product_, -1, -1)}, {}, "商品单价不能为负数"},
      {one(), {{1, "甲", 33.33}, {2, "乙", 33.33}, {3, "丙", 33.34}}, nullptr},
      {one(), {{1, "甲", 50}, {2, "乙", 49.98}}, "销售员分成比例合计必须等于100%"},
      {one(), {{1, "甲", 100}}, nullptr},
      {one(), {}, nullptr},
      {one(), {{0, "甲", 100}}, "销售员无效"},
      {one(), {{1, "甲", 0}, {2, "乙", 100}}, "销售员分成比例必须大于0"},
      {{sales_line(product_, 0, 10)}, {{0, "甲", 100}}, "商品数量不能为0"},
  };
  for (const auto& c : cases) {
    auto r = with(c.lines, c.salesmen);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(succeeded(r));
    } else {
      EXPECT_FALSE(r);
      EXPECT_EQ(error_text(r), c.refusal);
    }
  }
  // Three cases were saved, with 3 + 1 salesman rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order_salesman"), 4);

  // A member named twice fails on the unique key and saves nothing.
  auto twice = with(one(), {{1, "甲", 50}, {1, "甲", 50}});
  EXPECT_FALSE(twice);
  EXPECT_NE(error_text(twice).find("UNIQUE"), std::string::npos) << error_text(twice);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 3);
}

TEST_F(SalesOrders, SaveRefusesValuesOutOfRangeAndProductsThatDoNotExist) {
  struct Case {
    PsiSalesOrderItem line;
    const char* message;
  };
  // −1e308 is refused like +1e308, so the quantity's range is tested on its size, whatever the
  // sign.
  const Case cases[] = {
      {sales_line(product_, -1e308, 1), "商品数量超出允许范围"},
      {sales_line(product_, 1e308, 1), "商品数量超出允许范围"},
      {sales_line(product_, 1, 1e308), "商品单价超出允许范围"},
      // A return line's amount is computed with its sign.
      {sales_line(product_, -1e7, 1e6), "商品金额超出允许范围"},
      {sales_line(product_, 1, 1, 1, 1e13), "商品金额超出允许范围"},
      {sales_line(-1, 1, 1), "商品不存在"},
      {sales_line(999999, 1, 1), "商品不存在"},
      {sales_line(0, 1, 1), "请选择商品"},
  };
  for (const auto& c : cases) {
    auto order = sales_order(warehouse_, {c.line});
    order.customer_name = "新客户";
    auto r = save_sales_order(db(), order);
    EXPECT_FALSE(r) << c.message;
    EXPECT_EQ(error_text(r), c.message);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 0);
  // None of the refused saves created the customer 新客户.
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner"), 0);
  // A wrong-signed amount of any size is recomputed as quantity × price.
  auto returned = sales_order(warehouse_, {sales_line(product_, -2, 30, 1, 1e308)});
  EXPECT_GT(saved_id(save_sales_order(db(), returned)), 0);
  // The sent 1e308 is positive while the quantity is −2, so −2 × 30 = −60 is stored.
  EXPECT_EQ(count("SELECT amount FROM sales_order_item"), -60);
}

TEST_F(SalesOrders, TheFirstLineWithoutAProductGivesTheRefusal) {
  auto named = [](const char* name) {
    auto line = sales_line(0, 1, 1);
    line.product_name = name;
    return line;
  };
  struct Case {
    std::vector<PsiSalesOrderItem> lines;
    const char* message;  // null: saved
  };
  // The refusal follows the first failing line in order: a missing id gives the not-exist message,
  // and an id of 0 with no name gives the choose-a-product one. A name with id 0 passes and is
  // created, so only the last case saves, with its three lines.
  const Case cases[] = {
      {{sales_line(product_, 1, 1), sales_line(999999, 1, 1), sales_line(0, 1, 1)}, "商品不存在"},
      {{sales_line(product_, 1, 1), sales_line(0, 1, 1), sales_line(999999, 1, 1)}, "请选择商品"},
      {{named("新品"), sales_line(-1, 1, 1), sales_line(product_, 1, 1)}, "商品不存在"},
      {{sales_line(product_, 1, 1), named("新品"), sales_line(product_, 2, 1)}, nullptr},
  };
  for (const auto& c : cases) {
    auto r = save_sales_order(db(), sales_order(warehouse_, c.lines));
    EXPECT_EQ(r.has_value(), c.message == nullptr) << error_text(r);
    if (c.message != nullptr) {
      EXPECT_EQ(error_text(r), c.message);
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order_item"), 3);
}

TEST_F(SalesOrders, DecimalMovementsNeverRefuseASaleOfWhatIsOnHand) {
  // Purchase 0.3, sell 0.1, then 0.2: the last sale takes exactly the stock.
  auto purchase = purchase_order(warehouse_, {purchase_line(product_, 0.3, 10)});
  const std::int64_t received = saved_id(save_purchase_order(db(), purchase));
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), received)));
  // Held as plain doubles, 0.3 − 0.1 would be 0.19999999999999998 and the last sale of 0.2 would
  // be refused; the stock must come out exactly 0.2.
  ASSERT_TRUE(succeeded(approve_sales_order(db(), save_lines({sales_line(product_, 0.1, 20)}))));
  EXPECT_EQ(stock_qty(product_, warehouse_), 0.2);
  // More than there is: the message shows the stock without binary noise.
  auto more = approve_sales_order(db(), save_lines({sales_line(product_, 0.3, 20)}));
  EXPECT_FALSE(more);
  EXPECT_EQ(error_text(more), "库存不足，无法审核：X 当前库存 0.2，需出库 0.3");
  auto rest = approve_sales_order(db(), save_lines({sales_line(product_, 0.2, 20)}));
  EXPECT_TRUE(succeeded(rest));
  EXPECT_EQ(stock_qty(product_, warehouse_), 0);

  // Three tenths in units of 0.1: the journal and the stock hold 0.3, not
  // 0.30000000000000004; undoing the sale brings the stock back to exactly 0.
  set_stock(product_, warehouse_, 0.3, 10);
  const std::int64_t tenths = save_lines({sales_line(product_, 3, 20, 0.1)});
  ASSERT_TRUE(succeeded(approve_sales_order(db(), tenths)));
  EXPECT_EQ(scalar("SELECT quantity FROM stock_log WHERE biz_type = 'sales' AND biz_id = ?", {tenths}).as_double(),
            0.3);
  EXPECT_EQ(stock_qty(product_, warehouse_), 0);
  ASSERT_TRUE(succeeded(unapprove_sales_order(db(), tenths)));
  EXPECT_EQ(stock_qty(product_, warehouse_), 0.3);
}

TEST_F(SalesOrders, ResaveReplacesSalesmenAndKeepsTheMemberAsSent) {
  auto order = sales_order(warehouse_, {sales_line(product_, 1, 10)});
  order.salesmen = std::vector<PsiSalesSalesman>{{1, "甲", 60}, {2, "乙", 40}};
  order.vip_member_id = 42;  // stored without a test
  const std::int64_t id = save(order);
  order.id = id;
  // A resave replaces the salesman list and stores vip_member_id 0 as sent.
  order.salesmen = std::vector<PsiSalesSalesman>{{3, "丙", 100}};
  order.vip_member_id = 0;
  ASSERT_TRUE(succeeded(save_sales_order(db(), order)));
  auto read = get_sales_order(db(), id);
  ASSERT_TRUE(succeeded(read));
  const Json got = json_of(read);
  ASSERT_EQ(got["salesmen"].size(), 1u);
  EXPECT_EQ(got["salesmen"][0]["member_name"], "丙");
  EXPECT_EQ(got["vip_member_id"], 0);
  // A single read gives batches as an empty array and the line's sku_id as 0.
  EXPECT_EQ(got["batches"], Json::array());
  EXPECT_EQ(got["items"][0]["sku_id"], 0);

  // A salesman row with NULL name and share reads back after the saved row, with an empty name and
  // a share of 100; an order with no rows reads as an empty list.
  exec("INSERT INTO sales_order_salesman (order_id, member_id, member_name, share_percent) VALUES (?, 9, NULL, NULL)",
       {id});
  auto salesmen = psiLoadOrderSalesmen(db(), id);
  ASSERT_EQ(salesmen.size(), 2u);
  EXPECT_EQ(salesmen[1].member_name, "");
  EXPECT_DOUBLE_EQ(salesmen[1].share_percent, 100);
  EXPECT_TRUE(psiLoadOrderSalesmen(db(), 999).empty());
}

TEST_F(SalesOrders, ListShowsMemberAndCustomerNames) {
  const std::int64_t member = add_member("王五");
  auto order = sales_order(warehouse_, {sales_line(product_, 1, 10)});
  order.customer_name = "零售客户";
  order.vip_member_id = member;
  save(order);
  save_lines({sales_line(product_, 1, 10)});
  // 零售 matches the customer name. The list also brings in the member and warehouse names but
  // leaves salesmen null.
  auto found = list_sales_orders(db(), "零售");
  ASSERT_TRUE(succeeded(found));
  const Json list = json_of(found);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["customer_name"], "零售客户");
  EXPECT_EQ(list[0]["vip_member_name"], "王五");
  EXPECT_EQ(list[0]["warehouse_name"], "门店");
  EXPECT_TRUE(list[0]["salesmen"].is_null());
  EXPECT_EQ(json_of(list_sales_orders(db(), "")).size(), 2u);
  EXPECT_EQ(error_text(get_sales_order(db(), 999)), "订单不存在");
}

TEST_F(SalesOrders, ApprovalGuards) {
  const std::int64_t id = save_lines({sales_line(product_, 1, 10)});
  // A warehouse id of 0 counts as no warehouse.
  exec("UPDATE sales_order SET warehouse_id = 0 WHERE id = ?", {id});
  EXPECT_EQ(error_text(approve_sales_order(db(), id)), "单据未选择仓库，无法出库，请编辑单据选择仓库后再审核");
  EXPECT_EQ(error_text(approve_sales_order(db(), 999)), "订单不存在");
  EXPECT_EQ(error_text(unapprove_sales_order(db(), id)), "单据未审核，无需反审核");
  exec("UPDATE sales_order SET warehouse_id = ? WHERE id = ?", {warehouse_, id});
  set_stock(product_, warehouse_, 5, 1);
  ASSERT_TRUE(succeeded(approve_sales_order(db(), id)));
  // Approving twice and editing the approved order are both refused.
  EXPECT_EQ(error_text(approve_sales_order(db(), id)), "单据已审核，请勿重复审核");
  auto edit = sales_order(warehouse_, {sales_line(product_, 1, 10)});
  edit.id = id;
  EXPECT_EQ(error_text(save_sales_order(db(), edit)), "已审核单据不可修改，请先反审核");
}

TEST_F(SalesOrders, MemberTotalsFollowEveryCommittedChange) {
  const std::int64_t member = add_member("李四");
  const std::int64_t other = add_member("赵六");
  set_stock(product_, warehouse_, 100, 1);
  // Saves an order of one X at 10 for a member and sets its paid amount directly; the member's
  // total follows the paid amount, not the order total.
  auto member_order = [&](std::int64_t who, double paid) {
    auto order = sales_order(warehouse_, {sales_line(product_, 1, 10)});
    order.vip_member_id = who;
    const std::int64_t id = save(order);
    exec("UPDATE sales_order SET paid_amount = ? WHERE id = ?", {paid, id});
    return id;
  };
  auto total = [&] { return scalar("SELECT total_spent FROM vip_member WHERE id = ?", {member}).as_double(); };
  auto level = [&] {
    return scalar(
               "SELECT COALESCE(l.name, '') FROM vip_member m LEFT JOIN vip_level l ON l.id = m.level_id "
               "WHERE m.id = ?",
               {member})
        .as_text();
  };
  const std::int64_t a = member_order(member, 1200);
  const std::int64_t b = member_order(member, 50);
  const std::int64_t c = member_order(other, 999);
  // The other member's approval must not touch this member's total.
  ASSERT_TRUE(succeeded(approve_sales_order(db(), c)));

  ASSERT_TRUE(succeeded(approve_sales_order(db(), a)));
  EXPECT_DOUBLE_EQ(total(), 1200);
  EXPECT_EQ(level(), "银卡");
  ASSERT_TRUE(succeeded(approve_sales_order(db(), b)));
  // b adds its paid 50, so 1200 + 50 = 1250.
  EXPECT_DOUBLE_EQ(total(), 1250);

  // Signed out: the wallet reversal needs the cloud, and says so.
  const std::string number = scalar("SELECT order_no FROM sales_order WHERE id = ?", {a}).as_text();
  EXPECT_EQ(warnings_of(unapprove_sales_order(db(), a)),
            "；会员储值/积分回冲需联网，请联网后在会员详情手工调整（单号 " + number + "）");
  // Unapproving a takes its 1200 off, leaving 50 and the level 普通. The warning starts with the ；
  // separator and names the order number.
  EXPECT_DOUBLE_EQ(total(), 50);
  EXPECT_EQ(level(), "普通");

  const std::string number_b = scalar("SELECT order_no FROM sales_order WHERE id = ?", {b}).as_text();
  EXPECT_EQ(warnings_of(delete_sales_order(db(), b)),
            "；会员储值/积分回冲需联网，请联网后在会员详情手工调整（单号 " + number_b + "）");
  EXPECT_DOUBLE_EQ(total(), 0);
  // Deleting b takes the last 50 off, while the other member's 999 is untouched.
  EXPECT_DOUBLE_EQ(scalar("SELECT total_spent FROM vip_member WHERE id = ?", {other}).as_double(), 999);

  // Orders without a member: no warning.
  const std::int64_t plain = save_lines({sales_line(product_, 1, 10)});
  ASSERT_TRUE(succeeded(approve_sales_order(db(), plain)));
  EXPECT_EQ(warnings_of(unapprove_sales_order(db(), plain)), "");
  EXPECT_EQ(warnings_of(delete_sales_order(db(), plain)), "");
}

TEST_F(SalesOrders, DeletionUndoesStockAndRemovesSalesmenAndAllocations) {
  set_stock(product_, warehouse_, 10, 3);
  auto order = sales_order(warehouse_, {sales_line(product_, 4, 10)});
  order.salesmen = std::vector<PsiSalesSalesman>{{1, "甲", 100}};
  const std::int64_t id = save(order);
  ASSERT_TRUE(succeeded(approve_sales_order(db(), id)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 6);
  // Allocation rows are removed by type: the sales row goes, the purchase row under the same order
  // id stays, and so does the payment record.
  exec("INSERT INTO order_item_batch (biz_type, order_id, product_id, quantity) VALUES ('sales', ?, ?, 4)",
       {id, product_});
  exec("INSERT INTO order_item_batch (biz_type, order_id, product_id, quantity) VALUES ('purchase', ?, ?, 4)",
       {id, product_});
  exec("INSERT INTO payment_record (biz_type, order_id, amount, pay_date) VALUES ('sales', ?, 40, '2026-01-01')", {id});
  EXPECT_TRUE(succeeded(delete_sales_order(db(), id)));
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order_salesman"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order_item"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM order_item_batch WHERE biz_type = 'sales'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM order_item_batch WHERE biz_type = 'purchase'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM payment_record"), 1);
}

TEST_F(SalesOrders, HooksRunAtTheirPointsAndFollowUpsOnlyExtendTheMessage) {
  std::vector<std::string> calls;
  std::string failing;
  BatchHooks batch;
  batch.OnSalesApprove = [&](db::Queryer& q, std::int64_t order_id) -> Status {
    // Runs after the movements, before the order is marked approved.
    auto journal = q.QueryRow("SELECT COUNT(*) FROM stock_log WHERE biz_id = ?", {order_id});
    auto status = q.QueryRow("SELECT audit_status FROM sales_order WHERE id = ?", {order_id});
    calls.push_back("approve journal=" + std::to_string((*journal)->get_int(0)) +
                    " status=" + std::to_string((*status)->get_int(0)));
    // An error here refuses the approval and rolls back the movement written before it, so the
    // stock stays 10 with no journal row.
    if (failing == "approve") return fail("批次不足");
    return {};
  };
  // Reverse runs once the order's journal rows are gone (journal=0), on unapproval and on deletion
  // alike.
  batch.Reverse = [&](db::Queryer& q, std::string_view type, std::int64_t order_id) -> Status {
    auto journal = q.QueryRow("SELECT COUNT(*) FROM stock_log WHERE biz_id = ?", {order_id});
    calls.push_back("reverse " + std::string(type) + " journal=" + std::to_string((*journal)->get_int(0)));
    return {};
  };
  // A commission-like follow-up: its failure to compute becomes a warning.
  DocumentSubscriber commission{"commission"};
  // Subscribers run with the change already stored: an approval shows audit_status 1, an
  // unapproval 0, and a deletion finds no row. A returned string becomes a warning prefixed with
  // ；, while a failure returned on deletion adds no warning.
  commission.on_order = [&](db::Database& d, const OrderEvent& event) -> EventReply {
    // Events for other kinds reply with an empty string, which adds nothing.
    if (event.kind != "sales") return std::string();
    switch (event.change) {
      case OrderChange::kApproved: {
        auto status = d.QueryRow("SELECT audit_status FROM sales_order WHERE id = ?", {event.id});
        calls.push_back("calc status=" + std::to_string((*status)->get_int(0)));
        if (failing == "calc") return std::string("提成计提失败: 规则错误");
        return std::string();
      }
      case OrderChange::kUnapproved: {
        auto status = d.QueryRow("SELECT audit_status FROM sales_order WHERE id = ?", {event.id});
        calls.push_back("unapprove status=" + std::to_string((*status)->get_int(0)));
        return std::string();
      }
      case OrderChange::kDeleted: {
        auto row = d.QueryRow("SELECT id FROM sales_order WHERE id = ?", {event.id});
        calls.push_back(std::string("delete found=") + (*row ? "1" : "0"));
        // A follow-up that fails is logged; the deletion stands.
        return fail("提成回冲失败");
      }
      case OrderChange::kSaved:
      case OrderChange::kPaymentsChanged:
        break;
    }
    return std::string();
  };
  ScopedDocumentHooks installed(std::move(batch));
  ScopedDocumentSubscriber subscribed(std::move(commission));

  set_stock(product_, warehouse_, 10, 3);
  const std::int64_t id = save_lines({sales_line(product_, 4, 10)});
  failing = "approve";
  auto refused = approve_sales_order(db(), id);
  EXPECT_FALSE(refused);
  EXPECT_EQ(error_text(refused), "批次不足");
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);

  failing = "calc";
  // The commission failure only extends the message: the approval stands, and the stock drops to
  // 10 − 4 = 6.
  EXPECT_EQ(warnings_of(approve_sales_order(db(), id)), "；提成计提失败: 规则错误");
  EXPECT_DOUBLE_EQ(stock_qty(product_, warehouse_), 6);

  failing.clear();
  EXPECT_EQ(warnings_of(unapprove_sales_order(db(), id)), "");
  EXPECT_EQ(warnings_of(approve_sales_order(db(), id)), "");
  EXPECT_EQ(warnings_of(delete_sales_order(db(), id)), "");
  // The calls are, in turn: the refused approval, the approval with a warning, an unapproval, a
  // fresh approval, and a deletion that reverses the approved order before its subscriber runs.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"approve journal=1 status=0", "approve journal=1 status=0", "calc status=1",
                                      "reverse sales journal=0", "unapprove status=0", "approve journal=1 status=0",
                                      "calc status=1", "reverse sales journal=0", "delete found=0"}));
}

class OrderScope : public testing::OrderCloudTest {};

// A member signed in with scope self stamps new sales and purchase orders with their id and name.
// Both lists then hide the orders of operator 999, with or without a keyword, so no keyword widens
// the narrowing.
TEST_F(OrderScope, NewOrdersAreStampedAndSelfScopeListsOnlyOwnOrders) {
  const std::int64_t warehouse = add_warehouse("门店", 1);
  const std::int64_t product = add_product("X");
  const std::int64_t member = sign_in_member({"sales.view"}, "self", "店员甲");
  exec("INSERT INTO sales_order (order_no, order_date, operator_id) VALUES ('SO-OTHER', '', 999)");
  exec("INSERT INTO purchase_order (order_no, order_date, operator_id) VALUES ('PO-OTHER', '', 999)");

  auto sale = save_sales_order(db(), sales_order(warehouse, {sales_line(product, 1, 1)}));
  auto purchase =
      save_purchase_order(db(), testing::purchase_order(warehouse, {testing::purchase_line(product, 1, 1)}));
  ASSERT_TRUE(succeeded(sale));
  ASSERT_TRUE(succeeded(purchase));
  for (const char* table : {"sales_order", "purchase_order"}) {
    auto row = db().QueryRow(std::string("SELECT operator_id, operator_name FROM ") + table + " ORDER BY id DESC");
    // The newest row of each table is the one just saved.
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->get_int(0), member);
    EXPECT_EQ((*row)->get_text(1), "店员甲");
  }
  const Json sales = json_of(list_sales_orders(db(), ""));
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0]["operator_name"], "店员甲");
  ASSERT_EQ(json_of(list_purchase_orders(db(), "")).size(), 1u);
  EXPECT_EQ(json_of(list_purchase_orders(db(), "OTHER")), Json::array());
  // A keyword, looked up in the indexes or not, keeps the narrowing.
  EXPECT_EQ(json_of(list_sales_orders(db(), "OTHER")), Json::array());
  // SO finds only the member's own sale, not SO-OTHER.
  EXPECT_EQ(json_of(list_sales_orders(db(), "SO")).size(), 1u);
  EXPECT_EQ(json_of(list_sales_orders(db(), sale->row.order_no)).size(), 1u);
}

}  // namespace
}  // namespace orlu::core
