/*
 * Tests the two draft-creation actions of the local SDK endpoint. Requests go as JSON over the
 * socket of the server that the application's start-up starts, and the orders they create are read
 * back from the book's tables. Sales drafts may name a customer and products that do not exist
 * yet, and these are created along the way. Ids take precedence over names. Refusals cover the
 * payload's shape, quantities, prices and amounts out of range, unknown products and a closed
 * book, and afterwards the test checks that no order, product or partner was left behind.
 */
#include "network/psi_sdk_drafts.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "app/app.h"
#include "books/current_book.h"
#include "platform/stand_ins.h"
#include "support/order_fixture.h"
#include "support/sdk_client.h"

namespace orlu {
namespace {

// The application's own endpoint, started by its start-up hook, on an open book.
class SdkDrafts : public testing::OrderBookTest {
 protected:
  void SetUp() override {
    OrderBookTest::SetUp();
    // The book's only warehouse; the sales draft is later checked to have landed in it.
    warehouse_ = add_warehouse("默认仓", 1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Start-up output is captured and discarded so it does not mix into the test's output.
    app_.startup({&window_, &dialogs_, &urls_});
    (void)::testing::internal::GetCapturedStdout();
    (void)::testing::internal::GetCapturedStderr();
    // Start-up has to have started the SDK server, since every call below goes through its socket.
    ASSERT_NE(app_.sdkServer(), nullptr);
  }
  void TearDown() override {
    // The application is shut down first, so its server stops before the base fixture's teardown
    // runs.
    app_.shutdown();
    OrderBookTest::TearDown();
  }
  Json call(const std::string& action, const Json& payload) {
    // Each call uses a fresh connection, and the request id is "r1" each time, so answers are
    // checked against that id.
    testing::SdkClient client(app_.sdkServer()->socket_path());
    return client.request({{"id", "r1"}, {"action", action}, {"payload", payload}});
  }

  platform::RecordingWindow window_;
  platform::ScriptedDialogs dialogs_;
  platform::RecordingUrlOpener urls_;
  App app_{AppOptions{}};
  std::int64_t warehouse_ = 0;
};

// Neither the customer nor the product exists beforehand, so both are created. The order is left
// unapproved (audit_status 0), and its total is 2 × 9.5 = 19.
TEST_F(SdkDrafts, SalesDraftByNameCreatesAnUnapprovedOrder) {
  Json answer = call("psi.sales.draft.create",
                     {{"customer_name", "张三"},
                      {"items", {{{"product_name", "新商品"}, {"quantity", 2}, {"price", 9.5}, {"remark", "加急"}}}},
                      {"remark", "外部下单"}});
  ASSERT_EQ(answer["success"], true) << answer.dump();
  EXPECT_EQ(answer["id"], "r1");
  const std::int64_t id = answer["data"]["order_id"];
  const std::string number = answer["data"]["order_no"];
  EXPECT_TRUE(number.starts_with("SO")) << number;
  // The answer holds the order's id and number and nothing more.
  EXPECT_EQ(answer["data"].size(), 2u);

  auto order = db().QueryRow(
      "SELECT o.order_no, o.audit_status, o.warehouse_id, o.total_amount, o.remark, p.name FROM sales_order o "
      "JOIN partner p ON p.id = o.customer_id WHERE o.id = ?",
      {id});
  ASSERT_TRUE(order && *order);
  EXPECT_EQ((*order)->get_text(0), number);
  EXPECT_EQ((*order)->get_int(1), 0);
  EXPECT_EQ((*order)->get_int(2), warehouse_);
  EXPECT_DOUBLE_EQ((*order)->get_double(3), 19);
  EXPECT_EQ((*order)->get_text(4), "外部下单");
  EXPECT_EQ((*order)->get_text(5), "张三");
  // The new partner is tagged as a customer exactly once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner_type_link l JOIN partner_type t ON t.id = l.type_id "
                  "JOIN partner p ON p.id = l.partner_id WHERE p.name = '张三' AND t.code = 'customer'"),
            1);
  auto line = db().QueryRow(
      "SELECT p.name, i.unit_factor, i.amount, i.remark FROM sales_order_item i JOIN product p ON p.id = i.product_id "
      "WHERE i.order_id = ?",
      {id});
  ASSERT_TRUE(line && *line);
  EXPECT_EQ((*line)->get_text(0), "新商品");
  // A product created by the draft gets a unit factor of 1, so the line amount is 2 × 9.5 = 19.
  EXPECT_DOUBLE_EQ((*line)->get_double(1), 1);
  EXPECT_DOUBLE_EQ((*line)->get_double(2), 19);
  EXPECT_EQ((*line)->get_text(3), "加急");
}

// When an id is given it takes precedence over the name. The supplier name is ignored and no
// second partner is created.
TEST_F(SdkDrafts, PurchaseDraftWithIds) {
  const std::int64_t supplier = exec("INSERT INTO partner (code, name) VALUES ('S1', '老供应商')");
  const std::int64_t product = add_product("旧货");
  Json answer =
      call("psi.purchase.draft.create", {{"supplier_id", supplier},
                                         {"supplier_name", "不看这个名字"},
                                         {"items", {{{"product_id", product}, {"quantity", 3}, {"price", 2}}}}});
  ASSERT_EQ(answer["success"], true) << answer.dump();
  const std::int64_t id = answer["data"]["order_id"];
  EXPECT_TRUE(answer["data"]["order_no"].get<std::string>().starts_with("PO"));
  // count() reads the single value the query returns, here the supplier id of an unapproved order,
  // which is then compared with that id.
  EXPECT_EQ(count("SELECT supplier_id FROM purchase_order WHERE id = ? AND audit_status = 0", {id}), supplier);
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner"), 1);
  EXPECT_EQ(count("SELECT product_id FROM purchase_order_item WHERE order_id = ?", {id}), product);
}

TEST_F(SdkDrafts, Refusals) {
  testing::SdkClient client(app_.sdkServer()->socket_path());
  // A request with no payload at all is a shape error, whereas an explicit null payload (first
  // case below) gets through to the check on items.
  Json no_payload = client.call(R"({"id":"a","action":"psi.sales.draft.create"})");
  EXPECT_EQ(no_payload["success"], false);
  EXPECT_TRUE(no_payload["error"].get<std::string>().starts_with("invalid payload: ")) << no_payload.dump();

  const Json one_line = {{{"product_id", 1}, {"quantity", 1}, {"price", 1}}};
  struct Case {
    const char* action;
    Json payload;
    const char* error;
  };
  const Case cases[] = {
      {"psi.sales.draft.create", nullptr, "items is required"},
      {"psi.sales.draft.create", {{"customer_name", "甲"}, {"items", Json::array()}}, "items is required"},
      {"psi.purchase.draft.create", {{"supplier_name", "乙"}}, "items is required"},
      {"psi.sales.draft.create",
       {{"items", {{{"product_name", "A"}, {"quantity", 1}, {"price", 1}}, {{"product_name", "B"}, {"quantity", 0}}}}},
       "item quantity must be > 0"},
      {"psi.purchase.draft.create",
       {{"items", {{{"product_name", "C"}, {"quantity", -1}}}}},
       "item quantity must be > 0"},
      {"psi.sales.draft.create",
       {{"items", {{{"product_name", "D"}, {"quantity", 1}, {"price", -1}}}}},
       "save sales order: 商品单价不能为负数"},
      {"psi.purchase.draft.create",
       {{"items", {{{"product_name", "E"}, {"quantity", 1}, {"price", -1}}}}},
       "save purchase order: 商品单价不能为负数"},
  };
  for (const auto& c : cases) {
    Json answer = client.request({{"id", "b"}, {"action", c.action}, {"payload", c.payload}});
    EXPECT_EQ(answer["success"], false) << c.error;
    EXPECT_EQ(answer["error"], c.error);
  }
  // Values out of range and products that do not exist, sent as JSON text:
  // refused before anything (the named party included) is created.
  struct RawCase {
    const char* action;
    const char* items;
    const char* error;
  };
  // 1e308 is out of range as a quantity or a price. 1e7 × 1e6 = 1e13 is refused as a line amount.
  // 9223372036854775808 is one more than the largest signed 64-bit value. -1 and 999999 match no
  // product, and the last line has no product at all.
  const RawCase raw[] = {
      {"psi.sales.draft.create", R"([{"product_name":"A","quantity":1e308,"price":1}])",
       "save sales order: 商品数量超出允许范围"},
      {"psi.purchase.draft.create", R"([{"product_name":"A","quantity":1,"price":1e308}])",
       "save purchase order: 商品单价超出允许范围"},
      {"psi.sales.draft.create", R"([{"product_name":"A","quantity":1e7,"price":1e6}])",
       "save sales order: 商品金额超出允许范围"},
      {"psi.sales.draft.create", R"([{"product_id":9223372036854775808,"quantity":1,"price":1}])",
       "save sales order: 商品不存在"},
      {"psi.purchase.draft.create", R"([{"product_id":-1,"quantity":1,"price":1}])", "save purchase order: 商品不存在"},
      {"psi.sales.draft.create", R"([{"product_id":999999,"quantity":1,"price":1}])", "save sales order: 商品不存在"},
      {"psi.purchase.draft.create", R"([{"quantity":1,"price":1}])", "save purchase order: 请选择商品"},
  };
  for (const auto& c : raw) {
    const bool sales = std::string_view(c.action) == "psi.sales.draft.create";
    // The doubled braces produce literal braces in the text, and the party's field follows the
    // action, so every case also names a partner that must not be created.
    Json answer = client.call(fmt::format(R"({{"id":"r","action":"{}","payload":{{"{}":"新伙伴","items":{}}}}})",
                                          c.action, sales ? "customer_name" : "supplier_name", c.items));
    EXPECT_EQ(answer["success"], false) << c.error;
    EXPECT_EQ(answer["error"], c.error);
  }
  // Items given as a string, a customer id given as a string, and an array or a string as the
  // whole payload all fail the shape check.
  for (const char* bad : {R"({"items":"x"})", R"({"customer_id":"7","items":[]})", R"([1])", R"("text")"}) {
    Json answer = client.call(std::string(R"({"id":"c","action":"psi.sales.draft.create","payload":)") + bad + "}");
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid payload: ")) << bad << " " << answer.dump();
  }
  // Nothing in the cases above left an order, product or partner behind, not even the partners
  // named in the raw cases.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_order"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM partner"), 0);

  // Taking the current book closes it for both requests below. It is published again afterwards so
  // the fixture's teardown still finds it.
  auto book = books::take_current_book();
  Json closed = client.request({{"id", "d"}, {"action", "psi.sales.draft.create"}, {"payload", {{"items", one_line}}}});
  EXPECT_EQ(closed["error"], "save sales order: 未打开账套，请先选择账套");
  closed = client.request({{"id", "e"}, {"action", "psi.purchase.draft.create"}, {"payload", {{"items", one_line}}}});
  EXPECT_EQ(closed["error"], "save purchase order: 未打开账套，请先选择账套");
  books::publish_current_book(1, book);
}

}  // namespace
}  // namespace orlu
