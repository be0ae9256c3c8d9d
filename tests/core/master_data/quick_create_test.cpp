/*
 * Tests the find-or-create helpers that turn names on purchase orders, sales orders and products
 * into ids of partners, warehouses, products, brands, units and categories. Each test seeds rows
 * through the OpenBookTest fixture's exec and scalar helpers and calls a resolve or findOrCreate
 * function on db(). It then reads the tables back to check which row was matched, what a created
 * row holds, and that ids already set are left alone. The fixture's helpers read partner_type and
 * partner_type_link, so tests can check which types a partner gained. Two tests run lookups at the
 * same time, across threads or while another transaction holds the writer, to show that codes stay
 * distinct and that a name committed meanwhile is found rather than created twice.
 */
#include "core/master_data/quick_create.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "core/documents/numbering.h"
#include "core/master_data/partners.h"
#include "db/tx_helpers.h"
#include "support/book_fixture.h"
#include "support/held_writer.h"

namespace orlu::core {
namespace {

class QuickCreateTest : public testing::OpenBookTest {
 protected:
  // Maps a partner type code such as "supplier" to its id, so that linked can take readable codes.
  std::int64_t type_id(const char* code) {
    return scalar("SELECT id FROM partner_type WHERE code = ?", {code}).as_int();
  }
  // Counts links of every type, which lets a test show that a repeated resolve adds none.
  std::int64_t links(std::int64_t partner_id) {
    return scalar("SELECT COUNT(*) FROM partner_type_link WHERE partner_id = ?", {partner_id}).as_int();
  }
  // Counts links to exactly that type, so it is true only for a single matching link.
  bool linked(std::int64_t partner_id, const char* code) {
    return scalar("SELECT COUNT(*) FROM partner_type_link WHERE partner_id = ? AND type_id = ?",
                  {partner_id, type_id(code)})
               .as_int() == 1;
  }
};

TEST_F(QuickCreateTest, OrderPartiesAreFoundOrCreatedAndGainTheirType) {
  PsiPurchaseOrder purchase;
  // The padding is ASCII spaces plus an ideographic space (U+3000); the stored name below is
  // trimmed of both.
  purchase.supplier_name = "  甲公司\u3000";
  resolvePurchaseOrderRefs(db(), purchase);
  ASSERT_GT(purchase.supplier_id, 0);
  EXPECT_EQ(purchase.supplier_name, "  甲公司\u3000");  // names stay as sent
  EXPECT_EQ(scalar("SELECT name FROM partner WHERE id = ?", {purchase.supplier_id}).as_text(), "甲公司");
  // This remark marks partners made from orders; warehouses and products created here get remarks
  // of their own.
  EXPECT_EQ(scalar("SELECT remark FROM partner WHERE id = ?", {purchase.supplier_id}).as_text(), "由分享/接口自动创建");
  EXPECT_TRUE(linked(purchase.supplier_id, "supplier"));

  // The same name on a sales order finds that partner, which becomes a customer too.
  PsiSalesOrder sales;
  sales.customer_name = "甲公司";
  resolveSalesOrderRefs(db(), sales);
  EXPECT_EQ(sales.customer_id, purchase.supplier_id);
  EXPECT_TRUE(linked(sales.customer_id, "customer"));
  // There are two links on one partner row: supplier from the purchase order and customer from the
  // sales order.
  EXPECT_EQ(links(sales.customer_id), 2);
  resolveSalesOrderRefs(db(), sales);  // an id already set is kept, nothing new
  EXPECT_EQ(links(sales.customer_id), 2);
  // A single partner row shows that the unpadded sales name matched the trimmed stored name.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner").as_int(), 1);

  // A disabled partner is found as well; letter case counts.
  const auto disabled = exec("INSERT INTO partner (code, name, status) VALUES ('X', 'abc', 0)");
  PsiSalesOrder other;
  other.customer_name = "abc";
  resolveSalesOrderRefs(db(), other);
  EXPECT_EQ(other.customer_id, disabled);
  EXPECT_TRUE(linked(disabled, "customer"));
  other = {};
  other.customer_name = "ABC";
  resolveSalesOrderRefs(db(), other);
  // "ABC" does not match "abc", so a second partner is created.
  EXPECT_NE(other.customer_id, disabled);

  // Blank names resolve nothing.
  PsiSalesOrder blank;
  blank.customer_name = "   ";
  resolveSalesOrderRefs(db(), blank);
  // A name made only of spaces trims to empty, so the id stays 0.
  EXPECT_EQ(blank.customer_id, 0);
}

TEST_F(QuickCreateTest, PartnerCodeFollowsTheHighestId) {
  // Even when another partner holds that code already.
  exec("INSERT INTO partner (id, code, name) VALUES (41, 'P0042', 'x')");
  PsiPurchaseOrder order;
  order.supplier_name = "新友商";
  resolvePurchaseOrderRefs(db(), order);
  // 42 is one past the highest id, 41, and its code P0042 duplicates the one row 41 already holds.
  EXPECT_EQ(order.supplier_id, 42);
  EXPECT_EQ(scalar("SELECT code FROM partner WHERE id = 42").as_text(), "P0042");

  // Without the partner type the partner is created all the same, unlinked.
  exec("DELETE FROM partner_type WHERE code = 'customer'");
  PsiSalesOrder sales;
  sales.customer_name = "无类型";
  resolveSalesOrderRefs(db(), sales);
  EXPECT_EQ(sales.customer_id, 43);
  EXPECT_EQ(links(sales.customer_id), 0);
}

TEST_F(QuickCreateTest, Warehouses) {
  // This warehouse is disabled (status 0), and it is still found by its trimmed name below.
  exec("INSERT INTO warehouse (name, status) VALUES ('旧仓', 0)");
  const auto old_id = scalar("SELECT id FROM warehouse WHERE name = '旧仓'").as_int();
  PsiSalesOrder order;
  order.warehouse_name = " 旧仓 ";
  resolveSalesOrderRefs(db(), order);
  EXPECT_EQ(order.warehouse_id, old_id);

  const auto made = findOrCreateWarehouse(db(), "新仓");
  ASSERT_GT(made, 0);
  // A created warehouse gets the remark "制单时自动创建", is active (status 1) and is not the default.
  auto row = db().QueryRow("SELECT remark, status, is_default FROM warehouse WHERE id = ?", {made});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), "制单时自动创建");
  EXPECT_EQ((*row)->get_int(1), 1);
  EXPECT_EQ((*row)->get_int(2), 0);
  // The same name returns the same row, and a blank name returns 0 without inserting.
  EXPECT_EQ(findOrCreateWarehouse(db(), "新仓"), made);
  EXPECT_EQ(findOrCreateWarehouse(db(), " "), 0);
}

TEST_F(QuickCreateTest, OrderLineProducts) {
  exec("INSERT INTO product (id, code, name) VALUES (1, 'P0001', '可乐')");
  // Product 2 is in the recycle bin because its deleted_at is set.
  exec("INSERT INTO product (id, code, name, deleted_at) VALUES (2, 'P0003', '雪碧', '2025-01-01 08:00:00')");
  PsiPurchaseOrder order;
  order.items = std::vector<PsiPurchaseOrderItem>(6);
  auto& lines = *order.items;
  lines[0].product_code = "P0007";    // a code without a name is not resolved
  lines[1].product_code = " P0001 ";  // found by code, whatever the name
  lines[1].product_name = "别的名字";
  lines[2].product_code = "NOPE";  // no such code: found by name
  lines[2].product_name = " 可乐 ";
  lines[3].product_code = "P0003";  // the code is held by a product in the recycle bin
  lines[3].product_name = "雪碧";
  lines[3].price = 2.5;
  lines[4].product_code = "M-1";
  lines[4].product_name = "新品";
  lines[4].unit = "箱";
  lines[5].product_id = 99;  // an id is kept
  lines[5].product_name = "可乐";
  // A single call resolves every line: lines with an id are skipped, and the others are matched by
  // trimmed code, then by trimmed name, and otherwise created.
  resolvePurchaseOrderRefs(db(), order);

  EXPECT_EQ(lines[0].product_id, 0);
  EXPECT_EQ(lines[1].product_id, 1);
  EXPECT_EQ(lines[2].product_id, 1);
  EXPECT_EQ(lines[5].product_id, 99);

  // The live 雪碧 is a new product with the next free code.
  ASSERT_GT(lines[3].product_id, 2);
  auto row = db().QueryRow(
      "SELECT code, name, unit, purchase_price, sale_price, status, remark, track_stock, deleted_at FROM product "
      "WHERE id = ?",
      {lines[3].product_id});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), "P0004");
  EXPECT_EQ((*row)->get_text(1), "雪碧");
  // A line without a unit gets "个", and the line price 2.5 fills both the purchase and the sale
  // price.
  EXPECT_EQ((*row)->get_text(2), "个");
  EXPECT_EQ((*row)->get_double(3), 2.5);
  EXPECT_EQ((*row)->get_double(4), 2.5);
  EXPECT_EQ((*row)->get_int(5), 1);
  EXPECT_EQ((*row)->get_text(6), "由分享自动创建");
  EXPECT_EQ((*row)->get_int(7), 1);
  // The created row is live, so deleted_at reads back as empty text.
  EXPECT_EQ((*row)->get_text(8), "");

  // A free code is kept.
  EXPECT_EQ(scalar("SELECT code || '/' || unit FROM product WHERE id = ?", {lines[4].product_id}).as_text(), "M-1/箱");
  // Looking up by code alone, with an empty name and unit, finds the product that the order
  // created.
  EXPECT_EQ(findOrCreateProduct(db(), "M-1", "", "", 0), lines[4].product_id);
}

TEST_F(QuickCreateTest, ProductsCreatedAtTheSameMomentEachGetACodeOfTheirOwn) {
  // Eight saves at once, each naming new products and one name they share:
  // every line finds or creates its product, the shared one once.
  constexpr int kThreads = 8;
  // Each order has 21 lines: 20 names unique to the thread, such as "新品3-7", and the shared
  // "共用新品".
  constexpr int kLines = 20;
  std::vector<std::vector<std::int64_t>> ids(kThreads);
  {
    // The jthreads join when this vector leaves its scope, so every id is in place before the
    // checks.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t, &ids] {
        PsiSalesOrder order;
        order.items = std::vector<PsiSalesOrderItem>(kLines + 1);
        for (int i = 0; i < kLines; ++i) (*order.items)[i].product_name = fmt::format("新品{}-{}", t, i);
        order.items->back().product_name = "共用新品";
        resolveSalesOrderRefs(db(), order);
        for (const auto& line : *order.items) ids[t].push_back(line.product_id);
      });
    }
  }
  for (const auto& lines : ids) {
    for (auto id : lines) EXPECT_GT(id, 0);
  }
  // 8 × 20 + 1 = 161 rows and 161 distinct codes: the shared name was created once, and no two
  // concurrent creations took the same code.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product").as_int(), kThreads * kLines + 1);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT code) FROM product").as_int(), kThreads * kLines + 1);
}

TEST_F(QuickCreateTest, ANameCreatedByAnotherSaveAtOnceIsFoundNotCreatedAgain) {
  // The book's writer is held while a lookup starts; the row another save
  // creates under it commits only once the lookup waits to write.
  struct Case {
    const char* created;  // what the other save inserts
    const char* count;    // the rows of that name afterwards
    std::function<std::int64_t()> find_or_create;
  };
  const Case cases[] = {
      {"INSERT INTO partner (code, name, status) VALUES ('P9001', '甲公司', 1)",
       "SELECT COUNT(*) FROM partner WHERE name = '甲公司'",
       [this] { return findOrCreatePartner(db(), "甲公司", "supplier"); }},
      {"INSERT INTO warehouse (name, status) VALUES ('新仓', 1)", "SELECT COUNT(*) FROM warehouse WHERE name = '新仓'",
       [this] { return findOrCreateWarehouse(db(), "新仓"); }},
      {"INSERT INTO product_brand (name) VALUES ('新牌')", "SELECT COUNT(*) FROM product_brand WHERE name = '新牌'",
       [this] { return findOrCreateNamedRow(db(), NamedTable::kProductBrand, "新牌"); }},
      {"INSERT INTO product_unit (name) VALUES ('新单位')", "SELECT COUNT(*) FROM product_unit WHERE name = '新单位'",
       [this] { return findOrCreateNamedRow(db(), NamedTable::kProductUnit, "新单位"); }},
      {"INSERT INTO product_category (name, parent_id) VALUES ('新类', 0)",
       "SELECT COUNT(*) FROM product_category WHERE name = '新类'",
       [this] { return findOrCreateCategoryPath(db(), "新类"); }},
  };
  for (const auto& c : cases) {
    std::int64_t created = 0;
    std::int64_t found = 0;
    auto other = testing::while_writer_held(
        db(),
        [&](db::Tx& tx) -> Status {
          auto inserted = tx.Exec(c.created);
          if (!inserted) return std::unexpected(inserted.error());
          created = inserted->last_insert_id;
          return {};
        },
        [&] { found = c.find_or_create(); });
    // The other save has to commit, and its error text is shown if it does not.
    ASSERT_TRUE(other) << user_text(other.error());
    EXPECT_EQ(found, created) << c.created;
    // A count of 1 shows that the lookup, after waiting, did not insert a second row of its own.
    EXPECT_EQ(scalar(c.count).as_int(), 1) << c.created;
  }
}

TEST_F(QuickCreateTest, CategoryPaths) {
  const auto drinks = exec("INSERT INTO product_category (name, parent_id) VALUES ('饮料', 0)");
  const auto count = [&] { return scalar("SELECT COUNT(*) FROM product_category").as_int(); };
  const auto before = count();
  // 饮料 exists already, so only 果汁 is created, as its child: count + 1, with parent_id set to
  // drinks.
  const auto juice = findOrCreateCategoryPath(db(), "饮料/果汁");
  EXPECT_EQ(count(), before + 1);
  EXPECT_EQ(scalar("SELECT parent_id FROM product_category WHERE id = ?", {juice}).as_int(), drinks);
  // Segments are trimmed, and empty ones from doubled or trailing slashes are dropped, so this
  // path reaches the same category.
  EXPECT_EQ(findOrCreateCategoryPath(db(), " 饮料 // 果汁 /"), juice);
  EXPECT_EQ(count(), before + 1);

  // The same name under another parent is another category.
  const auto other = findOrCreateCategoryPath(db(), "食品/果汁");
  EXPECT_NE(other, juice);
  EXPECT_EQ(count(), before + 3);
  // A path with no non-blank segment, or an empty one, gives 0.
  EXPECT_EQ(findOrCreateCategoryPath(db(), " / /"), 0);
  EXPECT_EQ(findOrCreateCategoryPath(db(), ""), 0);
}

TEST_F(QuickCreateTest, ProductBrandAndUnit) {
  const auto units = [&] { return scalar("SELECT COUNT(*) FROM product_unit").as_int(); };
  const auto before = units();
  PsiProduct p;
  p.brand_name = "新牌";
  p.unit = " 新单位 ";
  p.category_name = "a/b";
  // The brand and category ids are filled from names, and a unit row named after the trimmed unit
  // is made, while p.unit keeps its padding.
  resolveProductRefs(db(), p);
  ASSERT_GT(p.brand_id, 0);
  ASSERT_GT(p.category_id, 0);
  EXPECT_EQ(p.unit, " 新单位 ");
  EXPECT_EQ(units(), before + 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_unit WHERE name = '新单位'").as_int(), 1);

  PsiProduct second;
  second.brand_name = "新牌";
  second.unit = "新单位";
  second.category_id = 77;  // an id is kept
  second.category_name = "x/y";
  // The brand and unit are found by name, and the category id already set blocks the creation of
  // "x/y".
  resolveProductRefs(db(), second);
  EXPECT_EQ(second.brand_id, p.brand_id);
  EXPECT_EQ(second.category_id, 77);
  EXPECT_EQ(units(), before + 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_brand").as_int(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_category WHERE name = 'y'").as_int(), 0);
}

TEST_F(QuickCreateTest, NextProductCodeSkipsCodesInTheRecycleBin) {
  // An empty product table starts at P0001.
  EXPECT_EQ(nextProductCode(db()), "P0001");
  for (int id = 1; id <= 6; ++id) {
    exec("INSERT INTO product (id, code, name) VALUES (?, ?, 'x')", {id, fmt::format("P{:04d}", id)});
  }
  exec("INSERT INTO product (id, code, name, deleted_at) VALUES (7, 'P0008', 'x', '2025-01-01 00:00:00')");
  // The recycled P0008 still counts, so the next code is P0009 and not P0007.
  EXPECT_EQ(nextProductCode(db()), "P0009");
  exec("INSERT INTO product (id, code, name) VALUES (12344, 'Q', 'x')");
  // The number follows the highest id here: 12344 + 1 gives P12345, which outgrows the four-digit
  // padding; the code "Q" carries no number.
  EXPECT_EQ(nextProductCode(db()), "P12345");
}

}  // namespace
}  // namespace orlu::core
