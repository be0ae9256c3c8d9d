/*
 * Checks how purchase and sales approvals in the lens book move per-SKU stock in stock_sku.
 * Approval moves each tracked line's base quantity for that line's SKU; a purchase line without
 * one uses the SKU its remark's powers name. Unapproval and deletion take back what was booked.
 * The SkuStock fixture sets up one warehouse, one lens product and one SKU, builds lines carrying
 * sku_id and remark, and reads quantities from stock_sku or the GetLensMatrix action. Further
 * tests cover the remark parser, rollback when an SKU write or a hook fails, restock prices, and
 * the general book without SKU tables.
 */
#include "industry/eyewear/sku_stock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/documents/document_hooks.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "industry/eyewear/lens_fixture.h"
#include "industry/lens_power_remark.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::industry::eyewear {
namespace {

using core::approve_purchase_order;
using core::approve_sales_order;
using core::delete_purchase_order;
using core::delete_sales_order;
using core::get_purchase_order;
using core::save_purchase_order;
using core::save_sales_order;
using core::unapprove_purchase_order;
using core::unapprove_sales_order;
using orlu::testing::error_text;
using orlu::testing::json_of;
using orlu::testing::purchase_line;
using orlu::testing::purchase_order;
using orlu::testing::sales_line;
using orlu::testing::sales_order;
using orlu::testing::succeeded;

class SkuStock : public orlu::testing::WithOrders<LensBookTest> {
 protected:
  // WithOrders::SetUp runs first so the book exists before the warehouse, product and SKU are
  // added. Every helper defaults to these three ids.
  void SetUp() override {
    WithOrders::SetUp();
    warehouse_ = add_warehouse("镜片仓", 1);
    lens_ = add_product("单光镜片");
    sku_ = sku(lens_, "-1.25", "-0.50");
  }

  // Builds a purchase line with the given sku_id and remark. An sku_id of 0 leaves the SKU to be
  // found from the remark at approval, and factor is passed on to purchase_line as the unit
  // factor.
  static core::PsiPurchaseOrderItem lens_line(std::int64_t product_id, std::int64_t sku_id, double quantity,
                                              double price = 60, const std::string& remark = "", double factor = 1) {
    auto line = purchase_line(product_id, quantity, price, factor);
    line.sku_id = sku_id;
    line.remark = remark;
    return line;
  }
  // A sales line at price 100; a negative quantity makes it a return.
  static core::PsiSalesOrderItem sold(std::int64_t product_id, std::int64_t sku_id, double quantity) {
    auto line = sales_line(product_id, quantity, 100);
    line.sku_id = sku_id;
    return line;
  }

  // Saves a purchase order as a draft and returns its id. A warehouse_id of 0 means the fixture's
  // warehouse.
  std::int64_t buy(std::vector<core::PsiPurchaseOrderItem> lines, std::int64_t warehouse_id = 0) {
    return saved_id(save_purchase_order(db(), purchase_order(warehouse_id ? warehouse_id : warehouse_, lines)));
  }
  // Saves and approves, recording a failure if approval does not succeed, so the stock has moved
  // by the time it returns.
  std::int64_t bought(std::vector<core::PsiPurchaseOrderItem> lines) {
    const auto id = buy(std::move(lines));
    EXPECT_TRUE(succeeded(approve_purchase_order(db(), id)));
    return id;
  }
  // Saves an unapproved sales order in the fixture's warehouse.
  std::int64_t sell(std::vector<core::PsiSalesOrderItem> lines) {
    return saved_id(save_sales_order(db(), sales_order(warehouse_, std::move(lines))));
  }

  // The SKU stock of (SKU, warehouse); -1 when there is no row.
  double sku_qty(std::int64_t sku_id, std::int64_t warehouse_id = 0) {
    // EXPECT_TRUE checks that the query ran. *row is then empty when no row matched, so a row left
    // at 0 and no row read apart.
    auto row = db().QueryRow("SELECT quantity FROM stock_sku WHERE sku_id = ? AND warehouse_id = ?",
                             {sku_id, warehouse_id ? warehouse_id : warehouse_});
    EXPECT_TRUE(row);
    return row && *row ? (*row)->get_double(0) : -1;
  }
  double matrix_qty(std::int64_t product_id, std::int64_t sku_id) {
    // Reads the matrix of the product in the fixture's warehouse and returns the cell of sku_id. A
    // missing cell fails the test and gives −1.
    auto cells = data_of("GetLensMatrix", {{"product_id", product_id}, {"warehouse_id", warehouse_}});
    for (const auto& cell : cells) {
      if (cell["sku_id"] == sku_id) return cell["quantity"].get<double>();
    }
    ADD_FAILURE() << "no cell of SKU " << sku_id;
    return -1;
  }

  std::int64_t warehouse_ = 0;
  std::int64_t lens_ = 0;
  std::int64_t sku_ = 0;
};

TEST_F(SkuStock, PurchaseApprovalAddsAndUnapprovalOrDeletionTakesItBack) {
  const auto order = buy({lens_line(lens_, sku_, 10)});
  auto read = get_purchase_order(db(), order);
  ASSERT_TRUE(succeeded(read));
  EXPECT_EQ(json_of(read)["items"][0]["sku_id"], sku_);

  ASSERT_TRUE(succeeded(approve_purchase_order(db(), order)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 10);
  // count reads the query's single value here, so this checks that the new stock row carries the
  // lens's product id.
  EXPECT_EQ(count("SELECT product_id FROM stock_sku WHERE sku_id = ?", {sku_}), lens_);
  EXPECT_DOUBLE_EQ(matrix_qty(lens_, sku_), 10);

  // Unapproval leaves the row at 0 instead of removing it, and leaves no stock_sku_log rows.
  ASSERT_TRUE(succeeded(unapprove_purchase_order(db(), order)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 0);
  EXPECT_DOUBLE_EQ(matrix_qty(lens_, sku_), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku_log"), 0);

  ASSERT_TRUE(succeeded(approve_purchase_order(db(), order)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 10);
  // Deleting an approved order takes its 10 back, as unapproval does.
  ASSERT_TRUE(succeeded(delete_purchase_order(db(), order)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku_log"), 0);

  // Deleting a draft moves nothing.
  bought({lens_line(lens_, sku_, 4)});
  // The draft of 3 was never approved, so deleting it leaves the 4 of the approved order.
  ASSERT_TRUE(succeeded(delete_purchase_order(db(), buy({lens_line(lens_, sku_, 3)}))));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 4);
}

TEST_F(SkuStock, LinesMoveTheirBaseQuantityOnlyForTrackedProducts) {
  const auto untracked = add_product("代客加工", 0);
  const auto untracked_sku = sku(untracked, "-1.25", "-0.50");
  const auto second_wh = add_warehouse("分店");
  // A factor of 5 multiplies, while factors of 0 and −2 count as 1. The untracked product's 7
  // moves no SKU stock, and nothing lands in the second warehouse.
  bought({lens_line(lens_, sku_, 2, 60, "", 5), lens_line(lens_, sku_, 3, 60, "", 0),
          lens_line(lens_, sku_, 1, 60, "", -2), lens_line(untracked, untracked_sku, 7)});
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 14);  // 2 × 5 + 3 + 1
  EXPECT_DOUBLE_EQ(sku_qty(untracked_sku), -1);
  EXPECT_DOUBLE_EQ(sku_qty(sku_, second_wh), -1);
  // `cost_price` is not kept.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku WHERE cost_price <> 0"), 0);
}

TEST_F(SkuStock, PurchaseLinesWithoutSkuTakeTheSkuTheirRemarkNames) {
  // Another product's SKU of the same powers, older than the lens's own.
  const auto other = product("另一镜片");
  sku(other, "-1.25", "-0.50");
  // The lens gets an SKU of other powers and one whose cylinder is written "-0.5". Matching
  // therefore compares the written text of the powers, not their values.
  const auto minus_two = sku(lens_, "-2.00", "-0.50");
  const auto rounded = sku(lens_, "-1.25", "-0.5");
  struct Case {
    std::string remark;
    std::int64_t sku_id;  // of the line
    std::int64_t moved;   // 0: none
  };
  // SPH and CYL must be upper case with whitespace between the pairs. Whitespace may follow each
  // keyword, and other text may surround them. "-0.75" names no SKU, and with two pairs the first
  // wins. A line's own sku_id beats its remark, and the other product's SKU of equal powers is
  // never taken.
  const std::vector<Case> cases = {
      {"SPH-1.25 CYL-0.50", 0, sku_},
      {"SPH-1.25CYL-0.50", 0, 0},
      {"sph-1.25 cyl-0.50", 0, 0},
      {"度数矩阵补货 SPH -1.25\tCYL -0.50 加急", 0, sku_},
      {"SPH-1.25 CYL-0.5", 0, rounded},
      {"SPH-1.25 CYL-0.75", 0, 0},
      {"SPH-2.00 CYL-0.50 SPH-1.25 CYL-0.50", 0, minus_two},
      {"SPH-2.00 CYL-0.50", sku_, sku_},  // the line's own SKU first
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    // Emptied for each case so the row count shows only this order's move.
    exec("DELETE FROM stock_sku");
    const auto order = buy({lens_line(lens_, c.sku_id, 1, 60, c.remark)});
    // A remark that names no SKU still lets the approval succeed.
    EXPECT_TRUE(succeeded(approve_purchase_order(db(), order))) << c.remark;
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku"), c.moved ? 1 : 0) << c.remark;
    if (c.moved) {
      EXPECT_DOUBLE_EQ(sku_qty(c.moved), 1) << c.remark;
    }
    // count reads the audit_status value, which is 1 after approval in every case.
    EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {order}), 1) << c.remark;
  }
}

// The parser returns sphere and cylinder as written text. A plus sign, a trailing dot or an
// embedded NUL byte makes it fail. A missing sign or text after the cylinder does not.
TEST(LensPowerRemark, ReadsTheTwoPowersAsWritten) {
  auto powers = parse_lens_power_remark("SPH+2 CYL-0.75x");
  ASSERT_FALSE(powers);  // a plus sign is not part of a power
  powers = parse_lens_power_remark("SPH2 CYL-0.75x");
  ASSERT_TRUE(powers);
  EXPECT_EQ(powers->sphere, "2");
  EXPECT_EQ(powers->cylinder, "-0.75");
  EXPECT_FALSE(parse_lens_power_remark("SPH-1. CYL-0.50"));
  // The explicit length of 18 keeps the NUL after "-1.25" and the text after it inside the string.
  EXPECT_FALSE(parse_lens_power_remark(std::string("SPH-1.25\0 CYL-0.50", 18)));
}

TEST_F(SkuStock, SalesTakeOutReturnsComeBackAndMatchingSeesTheStock) {
  bought({lens_line(lens_, sku_, 10)});
  const auto sale = sell({sold(lens_, sku_, 2)});
  ASSERT_TRUE(succeeded(approve_sales_order(db(), sale)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 8);
  // MatchLensByRx takes numeric powers, here −0.5, and finds the SKU stored as "-0.50". It reports
  // that SKU's stock of 8 in this warehouse.
  auto match = data_of("MatchLensByRx", {{"od_sph", -1.25}, {"od_cyl", -0.5}, {"warehouse_id", warehouse_}});
  ASSERT_EQ(match["od_matches"].size(), 1u);
  EXPECT_EQ(match["od_matches"][0]["sku_id"], sku_);
  EXPECT_EQ(match["od_matches"][0]["quantity"], 8.0);

  // A quantity of −1 is a return; approving it adds 1 back, so 8 + 1 = 9.
  const auto returned = sell({sold(lens_, sku_, -1)});
  ASSERT_TRUE(succeeded(approve_sales_order(db(), returned)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 9);

  // Undoing the sale gives back its 2 (9 + 2 = 11). Deleting the approved return removes its 1 (11
  // − 1 = 10).
  ASSERT_TRUE(succeeded(unapprove_sales_order(db(), sale)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 11);
  ASSERT_TRUE(succeeded(delete_sales_order(db(), returned)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 10);

  // A sales line without SKU moves none, whatever its remark says.
  auto plain = sold(lens_, 0, 1);
  plain.remark = "SPH-1.25 CYL-0.50";
  ASSERT_TRUE(succeeded(approve_sales_order(db(), sell({plain}))));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 10);
}

TEST_F(SkuStock, AFailingSkuStockWriteRollsTheWholeOperationBack) {
  const auto order = buy({lens_line(lens_, sku_, 10)});
  // The trigger aborts every insert into stock_sku, so the approval's first SKU write fails.
  exec(
      "CREATE TRIGGER fail_sku_stock BEFORE INSERT ON stock_sku BEGIN "
      "SELECT RAISE(ABORT, 'SKU库存写入失败'); END");
  auto approved = approve_purchase_order(db(), order);
  EXPECT_FALSE(approved);
  EXPECT_NE(error_text(approved).find("SKU库存写入失败"), std::string::npos) << error_text(approved);
  // Product stock, both logs, SKU stock and the order's audit status all roll back with the failed
  // SKU write.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock WHERE product_id = ? AND quantity <> 0", {lens_}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku_log"), 0);
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {order}), 0);

  // The same for the undo: the unapproval stays undone.
  exec("DROP TRIGGER fail_sku_stock");
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), order)));
  // Now the existing row of 10 cannot be updated, so the undo's SKU write fails.
  exec(
      "CREATE TRIGGER fail_sku_stock BEFORE UPDATE ON stock_sku BEGIN "
      "SELECT RAISE(ABORT, 'SKU库存写入失败'); END");
  auto undone = unapprove_purchase_order(db(), order);
  EXPECT_FALSE(undone);
  EXPECT_NE(error_text(undone).find("SKU库存写入失败"), std::string::npos) << error_text(undone);
  // Product stock and its log keep the approval, and the order stays approved.
  EXPECT_DOUBLE_EQ(stock_qty(lens_, warehouse_), 10);
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 10);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 1);
  EXPECT_EQ(count("SELECT audit_status FROM purchase_order WHERE id = ?", {order}), 1);
  // Deleting an approved order goes through the same failing undo, so it fails and the order
  // remains.
  EXPECT_FALSE(delete_purchase_order(db(), order));
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order WHERE id = ?", {order}), 1);
}

TEST_F(SkuStock, AHookErrorIsTheAnswerOfTheApproval) {
  const auto order = buy({lens_line(lens_, sku_, 10)});
  // While failing is in scope, OnApprove books the SKU stock as usual and then returns an error.
  core::ScopedSkuStockHooks failing({.OnApprove = [](db::Queryer& q, std::string_view doc_type, std::int64_t id,
                                                     std::int64_t warehouse_id) -> Status {
    ORLU_RETURN_IF_ERROR(book_order_sku_stock(q, doc_type, id, warehouse_id));
    return fail("SKU 库存不可用");
  }});
  // The approval answers with exactly the hook's message. The SKU stock the hook booked rolls back
  // along with the product stock log.
  auto approved = approve_purchase_order(db(), order);
  EXPECT_FALSE(approved);
  EXPECT_EQ(error_text(approved), "SKU 库存不可用");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_sku"), 0);
}

TEST_F(SkuStock, UndoAfterTheSkusChangedMovesOnlyWhatWasBooked) {
  // Booked through the remark; the powers' SKU is then deleted and added anew.
  const auto by_remark = bought({lens_line(lens_, 0, 6, 60, "SPH-1.25 CYL-0.50")});
  const auto by_id = bought({lens_line(lens_, sku_, 4)});
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 10);
  // Saving a list with only −2.00/−0.50 takes sku_ out of the product's SKUs. sku_'s stock row of
  // 10 stays and is read again below.
  auto saved = call("SaveProductSkus",
                    to_text(Json{{"product_id", lens_},
                                 {"skus", Json::array({{{"attr1_value", "-2.00"}, {"attr2_value", "-0.50"}}})}}));
  ASSERT_TRUE(saved.success) << saved.message;
  const auto anew = sku(lens_, "-1.25", "-0.50");
  ASSERT_NE(anew, sku_);
  bought({lens_line(lens_, anew, 3)});

  // The undo takes the 6 from sku_, the SKU booked at approval, not from anew, which the remark
  // would name now. That leaves 10 − 6 = 4, and anew stays at 3.
  ASSERT_TRUE(succeeded(unapprove_purchase_order(db(), by_remark)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), 4);
  EXPECT_DOUBLE_EQ(sku_qty(anew), 3);

  // A stock row that is gone is not brought back.
  exec("DELETE FROM stock_sku WHERE sku_id = ?", {sku_});
  // With sku_'s row deleted, undoing by_id's 4 creates no row, so sku_qty reads −1.
  ASSERT_TRUE(succeeded(delete_purchase_order(db(), by_id)));
  EXPECT_DOUBLE_EQ(sku_qty(sku_), -1);
  EXPECT_DOUBLE_EQ(sku_qty(anew), 3);
}

TEST_F(SkuStock, RestockInfoTakesTheLatestPurchasePriceOfEachSku) {
  // Neither order is approved, so the prices come from saved lines. The later order's 55 replaces
  // 60, and the remark-only line at 40 gives sku_ no price.
  buy({lens_line(lens_, sku_, 2, 60)});
  buy({lens_line(lens_, sku_, 2, 55), lens_line(lens_, 0, 1, 40, "SPH-1.25 CYL-0.50")});
  auto info = data_of("GetLensRestockInfo", {{"product_id", lens_}});
  // The keys of last_prices are SKU ids written as text.
  EXPECT_EQ(info["last_prices"], Json({{std::to_string(sku_), 55.0}}));
}

// The general order book, which, as the last check shows, has no table with "sku" in its name.
class SkuStockInGeneralBook : public orlu::testing::OrderBookTest {};

TEST_F(SkuStockInGeneralBook, ApprovalsTouchNoSkuTable) {
  const auto warehouse = add_warehouse("主仓", 1);
  const auto product = add_product("镜片");
  auto line = purchase_line(product, 5, 10);
  // The line still stores and returns sku_id 3 although this book keeps no SKU stock.
  line.sku_id = 3;
  line.remark = "SPH-1.25 CYL-0.50";
  const auto order = saved_id(save_purchase_order(db(), purchase_order(warehouse, {line})));
  EXPECT_EQ(json_of(get_purchase_order(db(), order))["items"][0]["sku_id"], 3);
  ASSERT_TRUE(succeeded(approve_purchase_order(db(), order)));
  auto out = sales_line(product, 2, 20);
  out.sku_id = 3;
  const auto sale = saved_id(save_sales_order(db(), sales_order(warehouse, {out})));
  ASSERT_TRUE(succeeded(approve_sales_order(db(), sale)));
  ASSERT_TRUE(succeeded(unapprove_sales_order(db(), sale)));
  ASSERT_TRUE(succeeded(delete_purchase_order(db(), order)));
  // Approvals, an unapproval and a deletion all run without creating any table whose name contains
  // "sku".
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%sku%' AND type = 'table'"), 0);
}

}  // namespace
}  // namespace orlu::industry::eyewear
