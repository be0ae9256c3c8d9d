// The bound sample-data operations as the interface calls them.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bindings.h"
#include "support/book_fixture.h"

namespace orlu {
namespace {

class SampleDataBindings : public testing::OpenBookTest {
 protected:
  void SetUp() override {
    OpenBookTest::SetUp();
    register_sample_data_bindings(app_, table_);
  }
  Json call(const std::string& name, Json args) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(SampleDataBindings, GenerateTakesTheWipeFlag) {
  Json first = call("PsiGenerateTestData", Json::array({false}));
  ASSERT_EQ(first["success"], true) << first.dump();
  EXPECT_EQ(first["data"]["sales_orders"], 12);
  Json refused = call("PsiGenerateTestData", Json::array({false}));
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["message"], "当前账套已有 16 个商品，请勾选「先清空再生成」或先手动清理");
  Json again = call("PsiGenerateTestData", Json::array({true}));
  EXPECT_EQ(again["success"], true) << again.dump();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product").as_int(), 16);
}

}  // namespace
}  // namespace orlu
