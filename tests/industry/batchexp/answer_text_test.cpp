// The batch answers as the screens receive them: keys in the order the
// pages and stored answers have always had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/batchexp/batch_fixture.h"

namespace orlu::industry::batchexp {
namespace {

using orlu::testing::BatchTest;

// Collects keys in the order the Json object iterates them, so the tests can pin the key order of
// the answers.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST_F(BatchTest, PlanListsProductsInPickingOrder) {
  auto milk = product("奶粉");
  auto rice = product("大米");
  auto main = warehouse("主仓");
  batch(milk, main, "M1", "2024-09-01", 1);
  batch(rice, main, "R1", "2024-06-01", 1);
  batch(milk, main, "M0", "2024-07-01", 1);

  // Product keys follow picking order rather than request order: rice's R1 expires on 2024-06-01,
  // before milk's earliest batch M0 on 2024-07-01.
  const Json answer =
      action("GetOrderBatchPlan", R"({"product_ids":[)" + std::to_string(milk) + "," + std::to_string(rice) + "]}");
  ASSERT_TRUE(answer["success"]) << answer.dump();
  EXPECT_EQ(keys_of(answer["data"]), (std::vector<std::string>{"plan", "config"}));
  // Rice's batch is picked first, though milk is the older product.
  EXPECT_EQ(keys_of(answer["data"]["plan"]), (std::vector<std::string>{std::to_string(rice), std::to_string(milk)}));
  EXPECT_EQ(answer["data"]["plan"][std::to_string(milk)].size(), 2u);
  // With no products asked for, data is an empty object and carries no config.
  EXPECT_EQ(Json(action("GetOrderBatchPlan", "{}")).dump(), R"({"success":true,"message":"","data":{}})");
}

TEST_F(BatchTest, AlertRowsEndWithTheirLevel) {
  auto milk = product("奶粉");
  auto main = warehouse("主仓");
  batch(milk, main, "OLD", "2024-05-14", 1);

  const Json data = Json(action("ListBatchAlerts"))["data"];
  // The list comes before the tiers, and every row carries the stock-batch columns with the level
  // last.
  EXPECT_EQ(keys_of(data), (std::vector<std::string>{"list", "tiers"}));
  ASSERT_EQ(data["list"].size(), 1u);
  EXPECT_EQ(keys_of(data["list"][0]),
            (std::vector<std::string>{"id", "product_id", "product_name", "warehouse_id", "warehouse_name", "batch_no",
                                      "prod_date", "expire_date", "quantity", "cost_price", "days_left", "level"}));
  // An answer with nothing to return carries no data key at all.
  EXPECT_EQ(Json(action("SaveBatchConfig", R"({"outbound_strategy":"fefo"})")).dump(),
            R"({"success":true,"message":"保存成功"})");
}

}  // namespace
}  // namespace orlu::industry::batchexp
