// The kinds of the master-data and stock failures: callers decide on the
// kind, so a refusal must not read as a missing record or a database fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/master_data/categories.h"
#include "core/master_data/partner_types.h"
#include "core/master_data/products.h"
#include "core/master_data/units_brands.h"
#include "core/master_data/warehouses.h"
#include "core/stock/stocktakes.h"
#include "core/stock/transfers.h"
#include "support/book_fixture.h"

namespace orlu::core {
namespace {

// The fixture has no members of its own; each test uses db(), exec and scalar from OpenBookTest.
class ErrorKinds : public orlu::testing::OpenBookTest {};

// The error of a failed result, or a failure of the test when it succeeded.
template <class T>
Error error_of(const Result<T>& r) {
  // Checking has_value first turns an unexpected success into a test failure, and the default
  // Error returned then also makes the caller's kind and message checks fail instead of reading an
  // error that is not there.
  EXPECT_FALSE(r.has_value());
  return r ? Error{} : r.error();
}

TEST_F(ErrorKinds, EachFailureTellsWhatSortItIs) {
  // The category gets a product at once, so deleting it further down is a conflict and not a
  // success.
  const std::int64_t category = exec("INSERT INTO product_category (name, parent_id) VALUES ('饮料', 0)");
  exec("INSERT INTO product (code, name, category_id) VALUES ('P1', '可乐', ?)", {category});
  PsiPartnerType type;
  type.name = "批发";
  // Saving the type here makes the same save inside the case table a duplicate.
  ASSERT_TRUE(save_partner_type(db(), type));
  const std::int64_t built_in = scalar("SELECT id FROM partner_type WHERE built_in=1 LIMIT 1").as_int();
  PsiStockTransfer same_place;
  // One empty item gives the transfer a non-empty item list, and both of its ends are warehouse 1.
  same_place.items = std::vector<PsiStockTransferItem>{{}};
  same_place.from_warehouse_id = same_place.to_warehouse_id = 1;

  struct Case {
    const char* what;
    std::function<Error()> run;
    ErrorKind kind;
    std::string message;
  };
  // Each case is held in a lambda, so the cases run in table order against the rows set up above.
  const Case cases[] = {
      {"blank name", [&] { return error_of(save_category(db(), {})); }, ErrorKind::invalid_input, "分类名称不能为空"},
      {"own parent",
       [&] {
         return error_of(save_category(db(), {category, "饮料", category}));
       },
       ErrorKind::invalid_input, "上级分类不能是自己"},
      {"in use", [&] { return error_of(delete_category(db(), category)); }, ErrorKind::conflict,
       "该分类下有商品，无法删除"},
      {"duplicate", [&] { return error_of(save_partner_type(db(), type)); }, ErrorKind::conflict, "该类型已存在"},
      {"built in", [&] { return error_of(delete_partner_type(db(), built_in)); }, ErrorKind::refused,
       "内置类型不可删除"},
      {"default warehouse", [&] { return error_of(delete_warehouse(db(), 1)); }, ErrorKind::refused,
       "默认仓库不能删除，请先指定其它仓库为默认"},
      {"missing stocktake", [&] { return error_of(get_stock_adjust(db(), 777)); }, ErrorKind::not_found,
       "盘点单不存在"},
      {"same warehouses", [&] { return error_of(save_stock_transfer(db(), same_place)); }, ErrorKind::invalid_input,
       "调出和调入仓库不能相同"},
  };
  for (const auto& c : cases) {
    Error e = c.run();
    EXPECT_EQ(e.kind, c.kind) << c.what;
    EXPECT_EQ(e.message, c.message) << c.what;
    // A refusal decided by the code itself must not carry the database flag that the storage test
    // below expects to be set.
    EXPECT_FALSE(e.from_database) << c.what;
  }
}

TEST_F(ErrorKinds, ADatabaseFaultIsStorage) {
  // With the table dropped, both the read and the write fail inside the database and not on a
  // check.
  exec("DROP TABLE product_unit");
  Error listed = error_of(list_units(db()));
  EXPECT_EQ(listed.kind, ErrorKind::storage);
  EXPECT_TRUE(listed.from_database);
  Error saved = error_of(save_unit(db(), {0, "箱", 0}));
  EXPECT_EQ(saved.kind, ErrorKind::storage);
}

TEST_F(ErrorKinds, SavesTellWhetherTheyAdded) {
  auto added = save_unit(db(), {0, "箱", 3});
  ASSERT_TRUE(added);
  EXPECT_TRUE(added->added);
  EXPECT_GT(added->row.id, 0);
  // Saving again with the id just returned is an update, so added turns false and the row comes
  // back with the new name.
  auto changed = save_unit(db(), {added->row.id, "大箱", 3});
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->added);
  EXPECT_EQ(changed->row.name, "大箱");
}

}  // namespace
}  // namespace orlu::core
