// The bound stock views and home-page figures over documents made through
// the order operations.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

// Registers the order operations and the stock queries on one table, so documents made through the
// first are what the second reads.
class StockQueryBindings : public testing::OrderBookTest {
 protected:
  void SetUp() override {
    // The base setup runs before any bindings are registered on app_ and table_.
    OrderBookTest::SetUp();
    register_order_bindings(app_, table_);
    register_stock_query_bindings(app_, table_);
  }
  // Expects only that the table found the name and decoded the arguments; whether the operation
  // succeeded is read from the answer's "success" field.
  Json call(const std::string& name, Json args) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

TEST_F(StockQueryBindings, ApprovedOrdersShowInTheLogListAndDashboard) {
  const std::int64_t warehouse = add_warehouse("主仓", 1);
  const std::int64_t product = add_product("铅笔");
  // Buying 10 at 2 and then selling 4 at 5 leaves 10 − 4 = 6 in stock, worth 6 × 2 = 12, with 10 ×
  // 2 = 20 bought today and 4 × 5 = 20 sold today.
  Json bought = call("PsiSavePurchaseOrder",
                     Json::array({{{"items", {{{"product_id", product}, {"quantity", 10}, {"price", 2}}}}}}));
  ASSERT_EQ(bought["success"], true) << bought.dump();
  ASSERT_EQ(call("PsiApprovePurchaseOrder", Json::array({bought["data"]["id"]}))["success"], true);
  Json sold =
      call("PsiSaveSalesOrder", Json::array({{{"items", {{{"product_id", product}, {"quantity", 4}, {"price", 5}}}}}}));
  ASSERT_EQ(sold["success"], true) << sold.dump();
  ASSERT_EQ(call("PsiApproveSalesOrder", Json::array({sold["data"]["id"]}))["success"], true);

  // The product id and three empty filters; the log lists the newer sale before the purchase.
  Json log = call("PsiListStockLog", Json::array({product, "", "", ""}));
  ASSERT_EQ(log["success"], true) << log.dump();
  ASSERT_EQ(log["data"].size(), 2u);
  EXPECT_EQ(log["data"][0]["biz_type_label"], "销售出库");
  EXPECT_EQ(log["data"][0]["order_no"], sold["data"]["order_no"]);
  EXPECT_EQ(log["data"][1]["biz_type_label"], "采购入库");
  EXPECT_EQ(log["data"][1]["order_no"], bought["data"]["order_no"]);
  // Product 0 with the "purchase" filter returns one row, the purchase.
  EXPECT_EQ(call("PsiListStockLog", Json::array({0, "purchase"}))["data"].size(), 1u);

  // "铅" is only part of the name "铅笔" and still finds the row.
  Json stock = call("PsiListStock", Json::array({"铅"}));
  ASSERT_EQ(stock["data"].size(), 1u) << stock.dump();
  EXPECT_EQ(stock["data"][0]["warehouse_id"], warehouse);
  EXPECT_DOUBLE_EQ(stock["data"][0]["quantity"].get<double>(), 6);
  EXPECT_DOUBLE_EQ(stock["data"][0]["stock_value"].get<double>(), 12);

  Json figures = call("PsiDashboard", Json::array());
  EXPECT_DOUBLE_EQ(figures["data"]["stock_value"].get<double>(), 12);
  EXPECT_DOUBLE_EQ(figures["data"]["today_purchase"].get<double>(), 20);
  EXPECT_DOUBLE_EQ(figures["data"]["today_sales"].get<double>(), 20);
  Json extra = call("PsiDashboardExtra", Json::array());
  EXPECT_EQ(extra["data"]["recent_orders"].size(), 2u);
  // The trend always has seven entries here, and no product is below its limit, so low_stock is an
  // empty array.
  EXPECT_EQ(extra["data"]["trend"].size(), 7u);
  EXPECT_EQ(extra["data"]["low_stock"], Json::array());
}

TEST_F(StockQueryBindings, EveryOperationNeedsAnOpenBook) {
  // The book is taken away for the loop and published again at the end; without an open book each
  // query still succeeds at the table but answers failure, with the message and no "data" key.
  auto book = books::take_current_book();
  for (const char* name : {"PsiListStockLog", "PsiListLowStock", "PsiListStock", "PsiDashboard", "PsiDashboardExtra"}) {
    Json answer = call(name, Json::array());
    EXPECT_EQ(answer["success"], false) << name;
    EXPECT_EQ(answer["message"], "未打开账套，请先选择账套") << name;
    EXPECT_FALSE(answer.contains("data")) << name;
  }
  books::publish_current_book(1, book);
}

}  // namespace
}  // namespace orlu
