// The bound sample-data operations as the interface calls them.
#include <gtest/gtest.h>

#include "app/bindings.h"
#include "support/master_data_fixture.h"

namespace orlu {
namespace {

using SampleDataBindings = testing::MasterDataTest;

// The single argument is the wipe flag. On a fresh book, false generates the data. A second false
// is refused because 16 products now exist. With true, the book is cleared first, so the product
// count is 16 again, not 32. PsiCreateDemoTenant is only checked as bound, never called.
TEST_F(SampleDataBindings, GenerateTakesTheWipeFlag) {
  bind_area(register_sample_data_bindings);
  Json first = call("PsiGenerateTestData", Json::array({false}));
  ASSERT_EQ(first["success"], true) << first.dump();
  EXPECT_EQ(first["data"]["sales_orders"], 12);
  Json refused = call("PsiGenerateTestData", Json::array({false}));
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["message"], "当前账套已有 16 个商品，请勾选「先清空再生成」或先手动清理");
  Json again = call("PsiGenerateTestData", Json::array({true}));
  EXPECT_EQ(again["success"], true) << again.dump();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product"), 16);
  EXPECT_TRUE(bound("PsiCreateDemoTenant"));
}

}  // namespace
}  // namespace orlu
