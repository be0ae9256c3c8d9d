/*
 * Tests how products are kept: saving new and existing products with their extra units, generated
 * codes, keyword lists, the recycle bin, purging with its guards, how failed statements are
 * reported, and the bound operations with and without an open book. The fixture pins the time zone
 * to UTC and makes the clock return clock_. Tests move time by changing clock_, so stored
 * timestamps can be compared as text. The helpers saved, list and bin record a test failure on an
 * error result and then return an empty value, so the test keeps running. add_stock writes stock
 * rows straight into the table.
 */
#include "core/master_data/products.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "base/clock.h"
#include "books/current_book.h"
#include "support/book_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using namespace std::chrono;
using testing::error_text;
using testing::succeeded;

class ProductsTest : public testing::OpenBookTest {
 protected:
  // Member order matters: tz_ and clock_ are set before fixed_, whose lambda reads clock_ on each
  // call, so changes to clock_ move the time that the code under test sees.
  testing::ScopedTimeZone tz_{"UTC0"};
  SystemTime clock_ = sys_days{year{2025} / 3 / 14} + hours{9};
  ScopedClock fixed_{[this] { return clock_; }};

  // Returns the stored row of a successful save, or a default product after recording a failure.
  PsiProduct saved(PsiProduct p) {
    auto r = save_product(db(), std::move(p));
    EXPECT_TRUE(succeeded(r));
    return r ? r->row : PsiProduct{};
  }
  // A minimal valid product: a name, unit 个 and stock tracking on.
  PsiProduct named(const char* name) {
    PsiProduct p;
    p.name = name;
    p.unit = "个";
    p.track_stock = 1;
    return saved(p);
  }
  std::vector<PsiProduct> list(const std::string& keyword = "") {
    auto r = list_products(db(), keyword);
    EXPECT_TRUE(succeeded(r));
    return r ? *r : std::vector<PsiProduct>{};
  }
  std::vector<PsiProduct> bin(const std::string& keyword = "") {
    auto r = list_deleted_products(db(), keyword);
    EXPECT_TRUE(succeeded(r));
    return r ? *r : std::vector<PsiProduct>{};
  }
  // cost_price is fixed at 1; only the quantity matters to these tests.
  void add_stock(std::int64_t product, std::int64_t warehouse, double qty) {
    exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, 1)",
         {product, warehouse, qty});
  }
};

TEST_F(ProductsTest, SaveNewAndExisting) {
  // An empty product is refused on its name before anything is written.
  EXPECT_EQ(error_text(save_product(db(), {})), "商品名称不能为空");

  PsiProduct p;
  p.name = "  ";  // blanks pass
  p.code = " ";
  // For a new product, status 0, track_stock 5 and is_shared -1 are all stored as 1.
  p.status = 0;
  p.track_stock = 5;
  p.is_shared = -1;
  // The slash path creates categories and the list shows only its last part, 果汁; the brand name
  // creates a brand, so both ids are set.
  p.category_name = "饮料/果汁";
  p.brand_name = "牌子";
  auto r = save_product(db(), p);
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(r->added);
  auto out = r->row;
  EXPECT_GT(out.id, 0);
  // The blank code counts as missing, so P0001 is generated.
  EXPECT_EQ(out.code, "P0001");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.track_stock, 1);
  EXPECT_EQ(out.is_shared, 1);
  EXPECT_GT(out.category_id, 0);
  EXPECT_GT(out.brand_id, 0);
  auto row = db().QueryRow("SELECT status, track_stock, is_shared, updated_at, deleted_at FROM product WHERE id = ?",
                           {out.id});
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_int(0), 1);
  EXPECT_EQ((*row)->get_int(1), 1);
  EXPECT_EQ((*row)->get_int(2), 1);
  // updated_at is the fixed clock, 09:00 UTC, and deleted_at is empty for a live product.
  EXPECT_EQ((*row)->get_text(3), "2025-03-14 09:00:00");
  EXPECT_EQ((*row)->get_text(4), "");

  auto listed = list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].category_name, "果汁");
  EXPECT_EQ(listed[0].brand_name, "牌子");

  // An existing product keeps status 0; a code is stored as sent.
  out.status = 0;
  out.code = " C-1 ";
  // One hour later, so the update stamps 10:00.
  clock_ += hours{1};
  r = save_product(db(), out);
  ASSERT_TRUE(succeeded(r));
  EXPECT_FALSE(r->added);
  EXPECT_EQ(scalar("SELECT status || '|' || code || '|' || updated_at FROM product WHERE id = ?", {out.id}).as_text(),
            "0| C-1 |2025-03-14 10:00:00");
  EXPECT_EQ(list().size(), 1u);  // disabled products stay listed
}

TEST_F(ProductsTest, ACodeHeldByAnotherProductIsRefused) {
  auto first = named("甲");
  PsiProduct second;
  second.name = "乙";
  // The first product's code is reused with a unit attached. The UNIQUE failure must leave no unit
  // row behind either.
  second.code = first.code;
  second.units = {{"箱", 12, 0, 0}};
  auto r = save_product(db(), second);
  EXPECT_FALSE(r);
  EXPECT_NE(error_text(r).find("UNIQUE"), std::string::npos) << error_text(r);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product").as_int(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_unit_conv").as_int(), 0);

  // Also when the holder is in the recycle bin.
  ASSERT_TRUE(succeeded(delete_product(db(), first.id)));
  EXPECT_FALSE(save_product(db(), second));
}

TEST_F(ProductsTest, NextCodeSkipsCodesInTheRecycleBin) {
  // Ids 1 to 6 hold P0001 to P0006, and a product in the recycle bin holds P0008, so the new
  // product gets P0009 instead.
  for (int id = 1; id <= 6; ++id) {
    exec("INSERT INTO product (id, code, name) VALUES (?, ?, 'x')", {id, fmt::format("P{:04d}", id)});
  }
  exec("INSERT INTO product (id, code, name, deleted_at) VALUES (7, 'P0008', 'x', '2025-01-01 00:00:00')");
  EXPECT_EQ(named("新").code, "P0009");
}

TEST_F(ProductsTest, ExtraUnits) {
  PsiProduct p;
  p.name = "水";
  // Of six units only two are stored: a unit is dropped when its name is empty or blank or its
  // factor is 0 or below, and the name " 提 " is trimmed.
  p.units = {{"箱", 24, 48, 60}, {"", 3, 0, 0},    {"  ", 2, 0, 0},
             {"盒", 0, 0, 0},    {"包", -1, 0, 0}, {" 提 ", 6, 12, 15}};
  p = saved(p);
  EXPECT_EQ(p.units.size(), 6u);  // the answer carries the units as sent
  auto listed = list();
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_EQ(listed[0].units.size(), 2u);
  EXPECT_EQ(listed[0].units[0].unit, "箱");
  EXPECT_EQ(listed[0].units[0].factor, 24);
  EXPECT_EQ(listed[0].units[0].purchase_price, 48);
  EXPECT_EQ(listed[0].units[0].sale_price, 60);
  EXPECT_EQ(listed[0].units[1].unit, "提");
  EXPECT_EQ(listed[0].units[1].factor, 6);

  // A NULL factor loads as 1, and a NULL sale_price loads as 0.
  exec("UPDATE product_unit_conv SET factor = NULL, sale_price = NULL WHERE unit = '提'");
  auto loaded = psiLoadProductUnits(db(), p.id);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1].factor, 1);
  EXPECT_EQ(loaded[1].sale_price, 0);

  // Saving with no units removes the stored ones.
  p.units.clear();
  saved(p);
  EXPECT_TRUE(list()[0].units.empty());

  // Each listed product gets its own units, in the order written, also in a
  // list narrowed by a keyword.
  auto box = named("牛奶");
  box.units = {{"箱", 12, 0, 0}, {"提", 6, 0, 0}};
  saved(box);
  named("面包");
  auto crate = named("啤酒");
  crate.units = {{"件", 24, 0, 0}};
  saved(crate);
  // The 提 factor is set to NULL, so both the full list and a keyword list must read it as 1.
  exec("UPDATE product_unit_conv SET factor = NULL WHERE unit = '提'");
  auto names = [](const PsiProduct& product) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& u : product.units) out.emplace_back(u.unit, u.factor);
    return out;
  };
  using Units = std::vector<std::pair<std::string, double>>;
  // Newest first: beer, bread, milk, water.
  auto all = list();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(names(all[0]), (Units{{"件", 24}}));
  EXPECT_EQ(names(all[1]), Units{});
  EXPECT_EQ(names(all[2]), (Units{{"箱", 12}, {"提", 1}}));
  EXPECT_EQ(names(all[3]), Units{});
  auto milk = list("牛");
  ASSERT_EQ(milk.size(), 1u);
  EXPECT_EQ(names(milk[0]), (Units{{"箱", 12}, {"提", 1}}));
}

TEST_F(ProductsTest, SavesAtTheSameMomentEachGetACodeOfTheirOwn) {
  // Eight threads each save 25 products without codes at the same time. Every save must succeed,
  // and all 200 codes must differ.
  constexpr int kThreads = 8;
  constexpr int kSaves = 25;
  std::vector<std::string> failures[kThreads];
  {
    // The jthreads join when this block ends, so failures is complete before the checks read it.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t, &failures] {
        for (int i = 0; i < kSaves; ++i) {
          PsiProduct p;
          p.name = fmt::format("并发{}-{}", t, i);
          auto r = save_product(db(), p);
          if (!r) failures[t].push_back(error_text(r));
        }
      });
    }
  }
  for (const auto& f : failures) EXPECT_TRUE(f.empty()) << f.front();
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT code) FROM product").as_int(), kThreads * kSaves);
}

TEST_F(ProductsTest, ListsAndKeywords) {
  auto a = named("苹果汁");
  auto b = named("Cola");
  exec("UPDATE product SET barcode = '690123' WHERE id = ?", {a.id});
  add_stock(b.id, 1, 5);
  add_stock(b.id, 2, 2.5);

  auto all = list();
  ASSERT_EQ(all.size(), 2u);
  // b was saved last, so it lists first; its stock in warehouses 1 and 2 adds up to 5 + 2.5 = 7.5.
  EXPECT_EQ(all[0].id, b.id);  // newest first
  EXPECT_EQ(all[0].stock_qty, 7.5);
  EXPECT_EQ(all[1].stock_qty, 0);
  // ASCII letters match in either case. 9012 matches a's barcode, and P000 matches every code,
  // with the newest first.
  EXPECT_EQ(list("cOLA").size(), 1u);
  EXPECT_EQ(list("9012")[0].id, a.id);
  EXPECT_EQ(list("P000")[0].id, b.id);
  EXPECT_TRUE(list(" Cola").empty());  // the keyword is not trimmed
  // "%", "_" and the backslash match themselves only.
  auto odd = named("满100%_减\\10");
  // _ola would find Cola if _ were a wildcard, so it must find nothing; each of the other keywords
  // finds only the product whose name holds it literally.
  for (const char* keyword : {"_ola", "%", "_", "\\", "0%_", "减\\1"}) {
    auto found = list(keyword);
    if (std::string_view(keyword) == "_ola") {
      EXPECT_TRUE(found.empty()) << keyword;
    } else {
      ASSERT_EQ(found.size(), 1u) << keyword;
      EXPECT_EQ(found[0].id, odd.id) << keyword;
    }
  }
  exec("UPDATE product SET deleted_at = '2025-01-01 00:00:00' WHERE id = ?", {odd.id});
  // The recycle bin follows the same literal rule: %_ occurs in the name, and a_ does not.
  EXPECT_EQ(bin("%_").size(), 1u);
  EXPECT_TRUE(bin("a_").empty());

  // NULL columns read as their defaults.
  exec("UPDATE product SET track_stock = NULL, min_stock = NULL, is_shared = NULL, brand_id = NULL WHERE id = ?",
       {a.id});
  auto read = list("苹果")[0];
  EXPECT_EQ(read.track_stock, 1);
  EXPECT_EQ(read.brand_id, 0);
  EXPECT_EQ(read.category_name, "");
}

TEST_F(ProductsTest, RecycleBin) {
  auto a = named("甲");
  auto b = named("乙");
  auto c = named("丙");
  // a's rows net to zero and do not block deletion, while b's 0.5 does.
  add_stock(a.id, 1, 5);
  add_stock(a.id, 2, -5);
  add_stock(b.id, 1, 0.5);

  EXPECT_EQ(error_text(delete_product(db(), b.id)), "该商品有库存记录，无法删除");
  EXPECT_TRUE(succeeded(delete_product(db(), a.id)));
  // One minute passes, so c's deleted_at is later and c lists first in the bin.
  clock_ += minutes{1};
  ASSERT_TRUE(succeeded(delete_product(db(), c.id)));

  auto live = list();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].id, b.id);
  auto deleted = bin();
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0].id, c.id);  // latest first
  EXPECT_EQ(deleted[0].deleted_at, "2025-03-14 09:01:00");
  // a's stock in the bin shows 0, the net of its two rows.
  EXPECT_EQ(deleted[1].stock_qty, 0);
  EXPECT_EQ(bin("甲").size(), 1u);

  // Restoring refreshes updated_at, also for a live product.
  clock_ += hours{1};
  // Restoring happens at 10:01. b was never deleted, yet its restore succeeds, leaves deleted_at
  // empty and stamps updated_at.
  EXPECT_TRUE(succeeded(restore_product(db(), a.id)));
  EXPECT_EQ(list().size(), 2u);
  ASSERT_TRUE(succeeded(restore_product(db(), b.id)));
  EXPECT_EQ(scalar("SELECT deleted_at || '|' || updated_at FROM product WHERE id = ?", {b.id}).as_text(),
            "|2025-03-14 10:01:00");
}

TEST_F(ProductsTest, PurgeGuards) {
  struct Case {
    const char* insert;
    const char* message;
  };
  // Each case adds one reference to a fresh product. The purge must refuse with that table's
  // message and keep both the product and its unit row.
  const Case cases[] = {
      {"INSERT INTO purchase_order_item (order_id, product_id) VALUES (1, ?)",
       "该商品已有采购单记录，不允许彻底删除，可保留在回收站"},
      {"INSERT INTO sales_order_item (order_id, product_id) VALUES (1, ?)",
       "该商品已有销售单记录，不允许彻底删除，可保留在回收站"},
      {"INSERT INTO stock_adjust_item (adjust_id, product_id) VALUES (1, ?)",
       "该商品已有盘点单记录，不允许彻底删除，可保留在回收站"},
      {"INSERT INTO stock_transfer_item (transfer_id, product_id) VALUES (1, ?)",
       "该商品已有调拨单记录，不允许彻底删除，可保留在回收站"},
      {"INSERT INTO stock_log (biz_type, product_id, warehouse_id, direction) VALUES ('x', ?, 1, 1)",
       "该商品已有出入库流水记录，不允许彻底删除，可保留在回收站"},
      {"INSERT INTO stock (product_id, warehouse_id, quantity) VALUES (?, 1, 3)", "该商品有库存记录，无法彻底删除"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    PsiProduct p;
    p.name = "x";
    p.units = {{"箱", 2, 0, 0}};
    p = saved(p);
    exec(c.insert, {p.id});
    auto r = purge_product(db(), p.id);
    EXPECT_FALSE(r);
    EXPECT_EQ(error_text(r), c.message);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM product WHERE id = ?", {p.id}).as_int(), 1);
    EXPECT_EQ(psiLoadProductUnits(db(), p.id).size(), 1u);
  }

  // The first table decides, whatever else refers to the product.
  auto both = named("y");
  add_stock(both.id, 1, 3);
  exec("INSERT INTO purchase_order_item (order_id, product_id) VALUES (1, ?)", {both.id});
  EXPECT_EQ(error_text(purge_product(db(), both.id)), "该商品已有采购单记录，不允许彻底删除，可保留在回收站");

  PsiProduct free;
  free.name = "z";
  free.units = {{"箱", 2, 0, 0}};
  free = saved(free);
  // A product with no references is purged together with its unit rows.
  EXPECT_TRUE(succeeded(purge_product(db(), free.id)));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product WHERE id = ?", {free.id}).as_int(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_unit_conv WHERE product_id = ?", {free.id}).as_int(), 0);
}

TEST_F(ProductsTest, FailedStatementsAreReported) {
  auto p = named("甲");
  // The trigger blocks any change to deleted_at, so both the delete and the restore fail and
  // report the database text.
  exec("CREATE TRIGGER no_bin BEFORE UPDATE OF deleted_at ON product BEGIN SELECT RAISE(ABORT, '拒绝'); END");
  auto r = delete_product(db(), p.id);
  EXPECT_FALSE(r);
  EXPECT_NE(error_text(r).find("拒绝"), std::string::npos) << error_text(r);
  r = restore_product(db(), p.id);
  EXPECT_FALSE(r);

  // The unit insert fails after the product row is written. The whole save is undone, so the
  // remark does not change.
  exec("CREATE TRIGGER no_units BEFORE INSERT ON product_unit_conv BEGIN SELECT RAISE(ABORT, '单位失败'); END");
  p.units = {{"箱", 2, 0, 0}};
  p.remark = "改了";
  auto saving = save_product(db(), p);
  EXPECT_FALSE(saving);
  EXPECT_NE(error_text(saving).find("单位失败"), std::string::npos) << error_text(saving);
  // The product row was not changed either.
  EXPECT_EQ(scalar("SELECT remark FROM product WHERE id = ?", {p.id}).as_text(), "");

  // A failing second deletion of the purge keeps the product row as well.
  exec("DROP TRIGGER no_units");
  ASSERT_TRUE(succeeded(save_product(db(), p)));
  // The purge's deletion of unit rows fails, so the product row must survive as well.
  exec("CREATE TRIGGER no_purge BEFORE DELETE ON product_unit_conv BEGIN SELECT RAISE(ABORT, '删除失败'); END");
  r = purge_product(db(), p.id);
  EXPECT_FALSE(r);
  EXPECT_NE(error_text(r).find("删除失败"), std::string::npos) << error_text(r);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product WHERE id = ?", {p.id}).as_int(), 1);
}

TEST_F(ProductsTest, BoundOperations) {
  // A round trip through the bound operations: JSON arguments in, and an answer with success,
  // message and data out.
  App app(AppOptions{});
  BindingTable table;
  app.register_bindings(table);
  auto saved_call =
      table.call("PsiSaveProduct", Json::parse(R"([{"name": "茶", "units": [{"unit": "盒", "factor": 10}]}])"));
  ASSERT_TRUE(saved_call.ok) << saved_call.error;
  EXPECT_EQ(saved_call.value["message"], "添加成功");
  const auto id = saved_call.value["data"]["id"].get<std::int64_t>();
  auto listed = table.call("PsiListProducts", Json::array({"茶"}));
  ASSERT_TRUE(listed.ok);
  EXPECT_EQ(listed.value["data"][0]["units"][0]["unit"], "盒");
  // The listed JSON is saved back as it is and updates the product, so the save accepts the list's
  // shape.
  auto changed = table.call("PsiSaveProduct", Json::array({listed.value["data"][0]}));
  ASSERT_TRUE(changed.ok) << changed.error;
  EXPECT_EQ(changed.value["message"], "保存成功");
  // Delete, restore and purge run in that order on the same id, so the recycle bin ends empty.
  for (auto [name, message] : {std::pair{"PsiDeleteProduct", "已移入回收站"}, std::pair{"PsiRestoreProduct", "已恢复"},
                               std::pair{"PsiPurgeProduct", "已彻底删除"}}) {
    auto out = table.call(name, Json::array({id}));
    ASSERT_TRUE(out.ok) << name;
    EXPECT_TRUE(out.value["success"].get<bool>()) << name << ": " << out.value["message"];
    EXPECT_EQ(out.value["message"], message) << name;
  }
  auto deleted = table.call("PsiListDeletedProducts", Json::array());
  ASSERT_TRUE(deleted.ok);
  EXPECT_EQ(deleted.value["data"], Json::array());
}

// With no book open, every product operation still succeeds at the binding level, but answers
// success false with the no-book message.
TEST(ProductsWithoutBook, AnswerThatNoBookIsOpen) {
  ASSERT_FALSE(books::psiGetDB());
  App app(AppOptions{});
  BindingTable table;
  register_product_bindings(app, table);
  for (const auto& [name, args] :
       {std::pair{"PsiListProducts", Json::array({""})}, std::pair{"PsiSaveProduct", Json::array({Json::object()})},
        std::pair{"PsiDeleteProduct", Json::array({1})}, std::pair{"PsiListDeletedProducts", Json::array({""})},
        std::pair{"PsiRestoreProduct", Json::array({1})}, std::pair{"PsiPurgeProduct", Json::array({1})}}) {
    auto out = table.call(name, args);
    ASSERT_TRUE(out.ok) << name << ": " << out.error;
    EXPECT_FALSE(out.value["success"].get<bool>()) << name;
    EXPECT_EQ(out.value["message"], books::kNoBookOpen) << name;
  }
}

}  // namespace
}  // namespace orlu::core
