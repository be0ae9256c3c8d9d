// The unit and brand dictionaries.
#include "core/master_data/units_brands.h"

#include <gtest/gtest.h>

#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

// MasterDataTest supplies call, scalar, exec and add_product.
class UnitsBrands : public orlu::testing::MasterDataTest {};

TEST_F(UnitsBrands, SavesAndLists) {
  // Each case gives a dictionary's save and list commands, its empty-name message and how many
  // rows the book starts with: 25 units and no brands.
  struct Case {
    const char* save;
    const char* list;
    const char* empty_name;
    std::size_t seeded;
  };
  const Case cases[] = {{"PsiSaveUnit", "PsiListUnits", "单位名称不能为空", 25},
                        {"PsiSaveBrand", "PsiListBrands", "品牌名称不能为空", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.save);
    // An empty name is refused with the dictionary's own message and inserts nothing.
    Json refused = call(c.save, Json::array({{{"name", ""}}}));
    EXPECT_FALSE(refused["success"]);
    EXPECT_EQ(refused["message"], c.empty_name);

    Json added = call(c.save, Json::array({{{"name", "新"}, {"sort_order", -1}}}));
    EXPECT_EQ(added["message"], "添加成功");
    std::int64_t id = added["data"]["id"];
    // The reply echoes what was stored, and the negative sort order -1 is accepted as sent.
    EXPECT_EQ(added["data"], Json({{"id", id}, {"name", "新"}, {"sort_order", -1}}));

    Json saved = call(c.save, Json::array({{{"id", id}, {"name", "改"}, {"sort_order", 100}}}));
    // A save with an id updates that row, and the reply carries no data.
    EXPECT_EQ(saved, Json({{"success", true}, {"message", "保存成功"}}));

    Json list = call(c.list)["data"];
    // There are seeded + 1 rows, since the refused save added none; the renamed row, at sort order
    // 100, comes last.
    ASSERT_EQ(list.size(), c.seeded + 1);
    EXPECT_EQ(list.back()["name"], "改") << "by sort order";
  }
}

TEST_F(UnitsBrands, DeletingAUnitLeavesProductsTheirText) {
  std::int64_t box = scalar("SELECT id FROM product_unit WHERE name='箱'");
  std::int64_t product = add_product("P0001", 0, 0, false, "箱");
  EXPECT_EQ(call("PsiDeleteUnit", {box})["message"], "已删除");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_unit WHERE name='箱'"), 0);
  // The product still holds the unit as text after the unit row is gone.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product WHERE id=? AND unit='箱'", {product}), 1);
  EXPECT_EQ(call("PsiDeleteUnit", {987654})["message"], "已删除") << "no test that the id exists";
}

TEST_F(UnitsBrands, ABrandOfRecycledProductsCannotGo) {
  std::int64_t brand = call("PsiSaveBrand", Json::array({{{"name", "牌"}}}))["data"]["id"];
  // The product sits in the recycle bin, yet it still blocks the deletion of its brand.
  std::int64_t product = add_product("P0001", 0, brand, /*deleted=*/true);
  EXPECT_EQ(call("PsiDeleteBrand", {brand})["message"], "该品牌下有商品，无法删除");
  exec("DELETE FROM product WHERE id=?", {product});
  EXPECT_EQ(call("PsiDeleteBrand", {brand})["message"], "已删除");
}

}  // namespace
}  // namespace orlu::core
