// The sample data: its figures, the refusal on a book with products, the
// wipe that keeps the id sequences, and a failure anywhere leaving nothing.
#include "core/sample_data/sample_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/clock.h"
#include "books/current_book.h"
#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu {
namespace {

using namespace std::chrono;
using testing::error_text;
using testing::succeeded;

class SampleDataTest : public testing::OpenBookTest {
 protected:
  // Each helper runs a query and reads its first value as an integer, a double or text.
  std::int64_t count(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_int(); }
  double number(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_double(); }
  std::string text(const std::string& sql, const db::Params& params = {}) { return scalar(sql, params).as_text(); }

  // The rows of every table the sample writes, as one text.
  std::string written() {
    std::string out;
    for (const char* table :
         {"warehouse", "product_category", "partner_type", "product", "partner", "partner_type_link", "purchase_order",
          "purchase_order_item", "sales_order", "sales_order_item", "stock", "stock_log", "payment_record"}) {
      // Only row counts are recorded, e.g. "warehouse=3 ", so equal texts before and after show no
      // rows were added or removed, not that existing rows kept their values.
      out += std::string(table) + "=" + std::to_string(count(std::string("SELECT COUNT(*) FROM ") + table)) + " ";
    }
    return out;
  }

  // 2026-03-02 17:30 UTC is already 2026-03-03 in the book's local time.
  testing::ScopedTimeZone tz_{"CST-8"};
  // In the POSIX zone CST-8 local time runs eight hours ahead of UTC, so 17:30 UTC is 01:30 local
  // on 3 March, the date carried by every order number below.
  ScopedClock clock_{[] { return sys_days{year{2026} / 3 / 2} + hours{17} + minutes{30}; }};
};

TEST_F(SampleDataTest, WritesTheSampleShopWithItsFigures) {
  auto r = core::generate_test_data(false);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(core::test_data_summary(*r),
            "已生成测试数据：16 个商品 / 6 个客户 / 5 个供应商 / 6 张采购单 / 12 张销售单");
  EXPECT_EQ(testing::json_of(r),
            (Json{{"products", 16}, {"customers", 6}, {"suppliers", 5}, {"purchase_orders", 6}, {"sales_orders", 12}}));

  // The book's own 默认仓库 loses its default flag because the sample makes 主仓库 the default.
  EXPECT_EQ(text("SELECT group_concat(name || ':' || is_default, ',') FROM warehouse"),
            "默认仓库:0,主仓库:1,备用仓库:0");
  // 默认分类 is left out because the book already has it; the sample adds the four others in this
  // order.
  EXPECT_EQ(text("SELECT group_concat(name, ',') FROM (SELECT name FROM product_category WHERE name <> '默认分类' "
                 "ORDER BY id)"),
            "饮料,休闲食品,日用品,文具");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product WHERE min_stock = 10 AND status = 1"), 16);
  // Customers are partners linked to the type with code customer and a code starting with C;
  // suppliers below use supplier and S.
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner p JOIN partner_type_link l ON l.partner_id = p.id "
                  "JOIN partner_type t ON t.id = l.type_id WHERE t.code = 'customer' AND p.code LIKE 'C%'"),
            6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner p JOIN partner_type_link l ON l.partner_id = p.id "
                  "JOIN partner_type t ON t.id = l.type_id WHERE t.code = 'supplier' AND p.code LIKE 'S%'"),
            5);

  // Stock per product and warehouse, at moving-average cost.
  struct StockCase {
    const char* product;
    const char* warehouse;
    double quantity;
    double cost;
  };
  // Each case names a product code, a warehouse name, and the quantity and moving-average cost
  // expected in that one stock row.
  for (const auto& c : {StockCase{"SP001", "主仓库", 252, 2.5}, StockCase{"SP012", "备用仓库", 450, 1},
                        StockCase{"SP013", "备用仓库", 45, 18}, StockCase{"SP002", "主仓库", 516, 1.2},
                        StockCase{"SP004", "主仓库", 44, 5}}) {
    // The same two parameters fill the product code and warehouse name in both queries.
    const db::Params pair{c.product, c.warehouse};
    const char* where =
        " FROM stock s JOIN product p ON p.id = s.product_id JOIN warehouse w ON w.id = s.warehouse_id "
        "WHERE p.code = ? AND w.name = ?";
    EXPECT_DOUBLE_EQ(number(std::string("SELECT s.quantity") + where, pair), c.quantity) << c.product;
    EXPECT_DOUBLE_EQ(number(std::string("SELECT s.cost_price") + where, pair), c.cost) << c.product;
  }

  // 18 approved orders, numbered with today's local date, each journalled line by line.
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order WHERE audit_status = 1 AND status = 1"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order WHERE audit_status = 1 AND status = 1"), 12);
  // The number carries the local date of generation while the order date lies earlier, here
  // 2026-02-19 for the first purchase.
  EXPECT_EQ(text("SELECT order_no || ' ' || order_date FROM purchase_order ORDER BY id LIMIT 1"),
            "PO20260303001 2026-02-19");
  EXPECT_EQ(text("SELECT order_no || ' ' || order_date FROM sales_order ORDER BY id DESC LIMIT 1"),
            "SO20260303012 2026-03-03");
  // Purchases are journalled as inflows with direction 1 and sales as outflows with direction -1:
  // 18 purchase lines and 28 sales lines.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'purchase' AND direction = 1"), 18);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'sales' AND direction = -1"), 28);
  for (const char* kind : {"purchase", "sales"}) {
    const std::string header = std::string(kind) + "_order";
    // The LEFT JOIN keeps item lines that have no journal row of the same order, product,
    // warehouse, quantity and price; there must be none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + header + "_item i JOIN " + header +
                    " o ON o.id = i.order_id LEFT JOIN stock_log l ON l.biz_type = '" + kind +
                    "' AND l.biz_id = o.id AND l.product_id = i.product_id AND l.warehouse_id = o.warehouse_id "
                    "AND l.quantity = i.quantity AND l.price = i.price WHERE l.id IS NULL"),
              0)
        << kind;
  }
  // Of the sales orders only 006 and 010 are taken from 备用仓库.
  EXPECT_EQ(text("SELECT group_concat(substr(o.order_no, -3), ',') FROM sales_order o JOIN warehouse w "
                 "ON w.id = o.warehouse_id WHERE w.name = '备用仓库'"),
            "006,010");
  EXPECT_DOUBLE_EQ(number("SELECT total_amount FROM sales_order WHERE order_no = 'SO20260303007'"), 575);
  EXPECT_DOUBLE_EQ(number("SELECT total_qty FROM purchase_order WHERE order_no = 'PO20260303003'"), 410);

  // Payments: the unpaid orders have none, the partly paid ones one between 30 % and 70 %.
  EXPECT_EQ(text("SELECT group_concat(o.order_no, ',') FROM purchase_order o WHERE NOT EXISTS "
                 "(SELECT 1 FROM payment_record r WHERE r.biz_type = 'purchase' AND r.order_id = o.id)"),
            "PO20260303006");
  // Of 12 sales orders 010 and 012 are unpaid, 004 and 009 are part paid, and the other 8 are paid
  // in full.
  EXPECT_EQ(text("SELECT group_concat(o.order_no, ',') FROM sales_order o WHERE NOT EXISTS "
                 "(SELECT 1 FROM payment_record r WHERE r.biz_type = 'sales' AND r.order_id = o.id)"),
            "SO20260303010,SO20260303012");
  for (const char* no : {"SO20260303004", "SO20260303009"}) {
    const db::Params p{no};
    EXPECT_EQ(count("SELECT COUNT(*) FROM payment_record r JOIN sales_order o ON o.id = r.order_id "
                    "WHERE r.biz_type = 'sales' AND o.order_no = ?",
                    p),
              1);
    const double total = number("SELECT total_amount FROM sales_order WHERE order_no = ?", p);
    // paid_amount is read only where payment_status is 1, the part-paid state; the order's single
    // payment record must carry exactly that amount.
    const double paid = number("SELECT paid_amount FROM sales_order WHERE order_no = ? AND payment_status = 1", p);
    EXPECT_GE(paid, total * 0.3) << no;
    EXPECT_LT(paid, total * 0.7) << no;
    EXPECT_DOUBLE_EQ(number("SELECT r.amount FROM payment_record r JOIN sales_order o ON o.id = r.order_id "
                            "WHERE r.biz_type = 'sales' AND o.order_no = ?",
                            p),
                     paid);
  }
  // Fully paid orders have payment_status 2 and one record for the whole total dated on the order
  // date: 12 - 2 unpaid - 2 part paid = 8.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order o JOIN payment_record r ON r.biz_type = 'sales' AND "
                  "r.order_id = o.id WHERE o.payment_status = 2 AND r.amount = o.total_amount AND "
                  "o.paid_amount = o.total_amount AND r.pay_date = o.order_date"),
            8);
  // Pay methods are stored as the book's pay-method codes.
  EXPECT_EQ(count("SELECT COUNT(*) FROM payment_record r LEFT JOIN pay_method m ON m.code = r.pay_method "
                  "WHERE m.id IS NULL"),
            0);
  // Every purchase payment uses the one code bank.
  EXPECT_EQ(text("SELECT group_concat(DISTINCT pay_method) FROM payment_record WHERE biz_type = 'purchase'"), "bank");
}

TEST_F(SampleDataTest, RefusesABookWithProductsUnlessWiping) {
  // The product sits in the recycle bin through deleted_at, yet it still counts as the book's one
  // product and blocks generation.
  exec("INSERT INTO product (code, name, deleted_at) VALUES ('X1', '回收站里的商品', '2026-01-01 10:00:00')");
  const std::string before = written();
  auto r = core::generate_test_data(false);
  EXPECT_FALSE(r);
  EXPECT_EQ(error_text(r), "当前账套已有 1 个商品，请勾选「先清空再生成」或先手动清理");
  // Unchanged counts show the refusal wrote nothing.
  EXPECT_EQ(written(), before);
}

TEST_F(SampleDataTest, WipingKeepsOtherDataAndNeverReusesIds) {
  // A default warehouse of the book's own, to show the sample takes the default flag from it.
  const std::int64_t old_default = exec("INSERT INTO warehouse (name, is_default) VALUES ('旧仓', 1)");
  exec("DELETE FROM product_category");  // the wipe clears every category, the book's own ones too
  ASSERT_TRUE(succeeded(core::generate_test_data(false)));
  // Ids and maxima of the first run, compared against after the wipe below.
  const std::int64_t main = count("SELECT id FROM warehouse WHERE name = '主仓库'");
  EXPECT_EQ(count("SELECT is_default FROM warehouse WHERE id = " + std::to_string(old_default)), 0);
  const std::int64_t last_product = count("SELECT MAX(id) FROM product");
  const std::int64_t last_order = count("SELECT MAX(id) FROM sales_order");
  // A row of a table the wipe leaves alone that names a sample product.
  exec("INSERT INTO product_unit (name) VALUES ('箱子')");
  // Row counts of product_unit and pay_method, tables the wipe must leave as they are.
  const std::int64_t units = count("SELECT COUNT(*) FROM product_unit");
  const std::int64_t pay_methods = count("SELECT COUNT(*) FROM pay_method");
  const std::string before = written();

  // Wiping first and generating again must give the same counts as the first run rather than
  // doubling them.
  ASSERT_TRUE(succeeded(core::generate_test_data(true)));
  EXPECT_EQ(written(), before);
  // 主仓库 keeps its id, so the wipe leaves warehouses in place and the generation reuses the
  // existing one.
  EXPECT_EQ(count("SELECT id FROM warehouse WHERE name = '主仓库'"), main);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_unit"), units);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pay_method"), pay_methods);
  // With the old orders gone, numbering restarts at 001 for the same day.
  EXPECT_EQ(text("SELECT group_concat(order_no, ',') FROM (SELECT order_no FROM purchase_order ORDER BY id)"),
            "PO20260303001,PO20260303002,PO20260303003,PO20260303004,PO20260303005,PO20260303006");
  // New products and orders get ids above the first run's, so the wipe does not reset the id
  // sequences.
  EXPECT_GT(count("SELECT MIN(id) FROM product"), last_product);
  EXPECT_GT(count("SELECT MIN(id) FROM sales_order"), last_order);
  // SP001 holds 252 again, not 504, since its old stock went with the wipe.
  EXPECT_DOUBLE_EQ(
      number("SELECT s.quantity FROM stock s JOIN product p ON p.id = s.product_id WHERE p.code = 'SP001'"), 252);
}

// A trigger makes one statement of the generation fail.
struct InjectedFailure {
  // Table whose insert the trigger makes fail.
  const char* table;
  const char* when;  // condition on NEW
  // Error text the generation must answer with for that failure.
  const char* message;
  bool when_wiping = true;  // the statement runs again on a wiped book
};

// Runs the rollback test once for each InjectedFailure case.
class SampleDataFailure : public SampleDataTest, public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(SampleDataFailure, LeavesTheBookAsItWas) {
  const auto& c = GetParam();
  for (bool wipe : {false, true}) {
    // Cases whose statement does not run on a wiped book, such as the insert of 备用仓库 that the wipe
    // keeps, are tried on the empty book only.
    if (wipe && !c.when_wiping) continue;
    SCOPED_TRACE(wipe ? "wiping first" : "empty book");
    if (wipe) {
      // Fills the book before the trigger exists, so this run succeeds and the next one has data
      // to wipe.
      ASSERT_TRUE(succeeded(core::generate_test_data(false)));
    }
    // RAISE(ABORT) makes only the matching insert fail, with the message injected, part way
    // through the generation.
    exec(std::string("CREATE TRIGGER injected BEFORE INSERT ON ") + c.table + " WHEN " + c.when +
         " BEGIN SELECT RAISE(ABORT, 'injected'); END");
    const std::string before = written();
    auto r = core::generate_test_data(wipe);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
    // Equal counts show the generation, and on a wiped book the wipe before it too, were rolled
    // back as one.
    EXPECT_EQ(written(), before);
    exec("DROP TRIGGER injected");
  }
}

// One case per table the generation writes; each message shows which step reports the failure,
// e.g. a failed product insert names the product, and the condition 1 on partner_type_link fails
// the first link, which the message shows belongs to a customer.
INSTANTIATE_TEST_SUITE_P(
    EveryStatement, SampleDataFailure,
    ::testing::Values(
        InjectedFailure{"warehouse", "NEW.name = '备用仓库'", "数据库操作失败: injected", false},
        InjectedFailure{"product_category", "NEW.name = '文具'", "数据库操作失败: injected"},
        InjectedFailure{"product", "NEW.code = 'SP016'", "插入商品 六神花露水 195ml 失败: injected"},
        InjectedFailure{"partner_type_link", "1", "插入客户失败: injected"},
        InjectedFailure{"partner", "NEW.code = 'S005'", "插入供应商失败: injected"},
        InjectedFailure{"purchase_order_item", "NEW.quantity = 200 AND NEW.price = 1.2", "插入采购单失败: injected"},
        InjectedFailure{"sales_order", "NEW.order_no LIKE '%012'", "插入销售单失败: injected"},
        InjectedFailure{"stock", "1", "更新库存失败：injected"},
        InjectedFailure{"stock_log", "NEW.biz_type = 'sales' AND NEW.quantity = 3", "写库存流水失败：injected"},
        InjectedFailure{"payment_record",
                        "NEW.biz_type = 'sales' AND NEW.order_id > 0 AND "
                        "NEW.remark = '测试数据 - 客户付款' AND NEW.amount = 375",
                        "数据库操作失败: injected"}));

// No book is open in this plain test, so generation fails at once, even with wiping asked for.
TEST(SampleDataWithoutBook, AsksForABook) {
  ASSERT_EQ(books::psiCurrentTenantID(), 0);
  auto r = core::generate_test_data(true);
  EXPECT_FALSE(r);
  EXPECT_EQ(error_text(r), "请先打开账套");
}

}  // namespace
}  // namespace orlu
