// Sharing orders, quotes, assembly confirmations and statements as cloud
// links, against the local fake of the cloud service.
#include "network/share.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/orders/sales_orders.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu {
namespace {

using testing::sales_line;
using testing::sales_order;

// Calls each share operation through its binding and reads the create request the cloud fake last
// received; the helpers seed partners and open orders straight into the tables.
class ShareTest : public testing::WithBindings<testing::OrderCloudTest, register_share_bindings> {
 protected:
  // The share operations as the interface calls them: their answers.
  Json sales_answer(std::int64_t id, const std::string& passcode) { return call("PsiShareSalesOrder", {id, passcode}); }
  Json purchase_answer(std::int64_t id, const std::string& passcode) {
    return call("PsiSharePurchaseOrder", {id, passcode});
  }
  Json quote_answer(std::int64_t id, const std::string& passcode) { return call("PsiShareBomQuote", {id, passcode}); }
  Json assembly_answer(std::int64_t id, const std::string& passcode) {
    return call("PsiShareAssemblyConfirm", {id, passcode});
  }
  Json statement_answer(const std::string& party, const std::string& passcode) {
    return call("PsiShareStatement", {party, passcode});
  }
  Json revoke_answer(std::int64_t id) { return call("PsiRevokeShare", {id}); }
  // One line of 2 at 5 gives an amount of 10 and a total quantity of 2, the figures the passcode
  // test checks.
  std::int64_t saved_sales_order() {
    std::int64_t product = add_product("螺丝");
    auto order = sales_order(add_warehouse("主仓"), {sales_line(product, 2, 5)});
    order.customer_name = "甲方";
    return saved_id(core::save_sales_order(db(), order));
  }
  // The body of the last create request.
  Json last_create() {
    auto sent = cloud_.last("/api/share/create");
    EXPECT_TRUE(sent.has_value());
    return sent ? sent->json() : Json();
  }
  // The insert's row id serves as the partner id.
  std::int64_t add_partner(const std::string& name) {
    return exec("INSERT INTO partner (code, name) VALUES (?, ?)", {"P-" + name, name});
  }
  // Sales orders name the party in customer_id and purchase orders in supplier_id. payment_status
  // is 1 when anything is paid and 0 otherwise, and every order uses warehouse 1 and one fixed
  // date.
  void add_open_order(const char* table, const std::string& no, std::int64_t party, double total, double paid) {
    const std::string party_col = std::string(table) == "sales_order" ? "customer_id" : "supplier_id";
    exec("INSERT INTO " + std::string(table) + " (order_no, " + party_col +
             ", warehouse_id, total_amount, paid_amount, payment_status, order_date) VALUES (?, ?, 1, ?, ?, ?, "
             "'2026-03-01')",
         {no, party, total, paid, paid > 0 ? 1 : 0});
  }
};

// Only the empty passcode is left out of the request; a passcode of spaces is sent unchanged, not
// trimmed.
TEST_F(ShareTest, PassCodeIsSentOnlyWhenNotEmpty) {
  sign_in_owner("13800001234", "小店");
  std::int64_t id = saved_sales_order();
  struct Case {
    std::string passcode;
    bool sent;
  };
  for (const Case& c : std::vector<Case>{{"", false}, {"   ", true}, {"abc", true}}) {
    Json r = sales_answer(id, c.passcode);
    ASSERT_EQ(r["success"], true) << r["message"];
    EXPECT_EQ(r["message"], "分享链接已生成");
    EXPECT_FALSE(r.value("url", std::string()).empty());
    EXPECT_FALSE(r.value("code", std::string()).empty());
    Json body = last_create();
    EXPECT_EQ(body.contains("passcode"), c.sent) << "[" << c.passcode << "]";
    if (c.sent) {
      EXPECT_EQ(body["passcode"], c.passcode);
    }
    // Every share lasts 168 hours; the merchant name is the nickname given at sign-in and the
    // counterparty is the order's customer.
    EXPECT_EQ(body["ttl_hours"], 168);
    EXPECT_EQ(body["doc_type"], "sales_order");
    EXPECT_EQ(body["merchant_name"], "小店");
    EXPECT_EQ(body["counterparty_name"], "甲方");
    // The title is the kind's label and the order number, joined by a space.
    EXPECT_EQ(body["title"], "销售单 " + body["payload"]["order_no"].get<std::string>());
    ASSERT_EQ(body["payload"]["items"].size(), 1u);
    EXPECT_EQ(body["payload"]["items"][0]["product_name"], "螺丝");
    EXPECT_EQ(body["payload"]["items"][0]["amount"], 10);
    EXPECT_EQ(body["payload"]["total_qty"], 2);
  }
  // Every share is a new one.
  EXPECT_EQ(cloud_.received("/api/share/create").size(), 3u);
  EXPECT_EQ(cloud_.shares().size(), 3u);
}

// The order is looked up before the session is checked. A missing order is reported as not found
// even without a login, while an existing one is refused for want of a login, and neither reaches
// the cloud.
TEST_F(ShareTest, OrdersNeedALoginAndAnExistingOrder) {
  std::int64_t id = saved_sales_order();
  EXPECT_EQ(sales_answer(id, ""), Json::parse(R"({"success":false,"message":"请先登录"})"));
  EXPECT_EQ(sales_answer(id + 100, ""), Json::parse(R"({"success":false,"message":"订单不存在"})"));
  EXPECT_EQ(purchase_answer(id + 100, ""), Json::parse(R"({"success":false,"message":"订单不存在"})"));
  EXPECT_TRUE(cloud_.received().empty());
  sign_in_owner();
  EXPECT_EQ(sales_answer(id + 100, "")["message"], "订单不存在");
  EXPECT_TRUE(cloud_.received("/api/share/create").empty());
}

// The text of a cloud refusal becomes the answer's message.
TEST_F(ShareTest, RefusalsAndRevoking) {
  sign_in_owner();
  std::int64_t id = saved_sales_order();
  cloud_.script("/api/share/create", testing::FakeReply::refuse("分享次数已达上限"));
  EXPECT_EQ(sales_answer(id, "")["message"], "分享次数已达上限");
  cloud_.clear_scripts();
  ASSERT_EQ(sales_answer(id, "")["success"], true);
  // The only share created has id 1. Revoking posts an empty object to its revoke path, and an
  // unknown id gets the cloud's not-found text.
  auto revoked = revoke_answer(cloud_.shares().back().id);
  EXPECT_EQ(revoked, Json::parse(R"({"success":true,"message":"已撤销"})"));
  EXPECT_EQ(cloud_.last("/api/share/1/revoke")->json(), Json::object());
  EXPECT_EQ(revoke_answer(99)["message"], "分享不存在");
}

// The two partners differ only by a trailing space, and only the open documents of the exact name
// are gathered, so SO-B is left out.
TEST_F(ShareTest, StatementSumsTheOpenDocumentsOfExactlyTheParty) {
  sign_in_owner("13800001234", "小店");
  std::int64_t party = add_partner("甲方");
  std::int64_t other = add_partner("甲方 ");
  add_open_order("sales_order", "SO-A", party, 100, 40);
  add_open_order("purchase_order", "PO-A", party, 50, 0);
  add_open_order("sales_order", "SO-B", other, 70, 0);
  std::int64_t product = add_product("螺丝");
  exec(
      "INSERT INTO purchase_order_item (order_id, product_id, unit, quantity, price, amount) VALUES "
      "((SELECT id FROM purchase_order WHERE order_no = 'PO-A'), ?, '', 5, 10, 50)",
      {product});
  // The unit is changed after the item was inserted with an empty unit, so the shared item shows
  // the product's unit as read at share time.
  exec("UPDATE product SET unit = '盒' WHERE id = ?", {product});

  Json r = statement_answer("甲方", "");
  ASSERT_EQ(r["success"], true) << r["message"];
  Json body = last_create();
  EXPECT_EQ(body["doc_type"], "statement");
  EXPECT_EQ(body["title"], "对账单 甲方");
  EXPECT_EQ(body["counterparty_name"], "甲方");
  const Json& p = body["payload"];
  EXPECT_EQ(p["party_name"], "甲方");
  // Sales records carry no items while purchase records do, and each item takes the product's
  // code.
  ASSERT_EQ(p["records"].size(), 2u);
  EXPECT_EQ(p["records"][0]["biz_type"], "sales");
  EXPECT_FALSE(p["records"][0].contains("items"));
  EXPECT_EQ(p["records"][1]["biz_type"], "purchase");
  EXPECT_EQ(p["records"][1]["items"][0]["unit"], "盒");
  EXPECT_EQ(p["records"][1]["items"][0]["product_code"], "C-螺丝");
  // Totals over the two records: 100 + 50 = 150 in total and 40 paid. Receivable unpaid is 100 −
  // 40 = 60 from the sales order, and payable unpaid is 50 − 0 = 50 from the purchase order.
  EXPECT_EQ(p["total_amount"], 150);
  EXPECT_EQ(p["paid_amount"], 40);
  EXPECT_EQ(p["recv_unpaid"], 60);
  EXPECT_EQ(p["pay_unpaid"], 50);

  // An empty party name is refused, while an unknown one still shares a statement with no records
  // and a total of 0.
  EXPECT_EQ(statement_answer("", "")["message"], "往来单位不能为空");
  ASSERT_EQ(statement_answer("无此单位", "")["success"], true);
  EXPECT_EQ(last_create()["payload"]["records"], Json::array());
  EXPECT_EQ(last_create()["payload"]["total_amount"], 0);
}

// The merchant name comes from the book's company name when it is not empty, else from the cloud
// profile's nickname, else from 商家 plus the last four digits of the profile's phone, here 1234.
// When the profile cannot be fetched, 商家 stands alone.
TEST_F(ShareTest, StatementMerchantName) {
  sign_in_owner("13800001234", "");
  exec("DELETE FROM tenant_info");
  EXPECT_EQ(statementMerchantName(), "商家 1234");
  exec("INSERT INTO tenant_info (company_name) VALUES ('')");
  EXPECT_EQ(statementMerchantName(), "商家 1234");
  exec("UPDATE tenant_info SET company_name = '某某商行'");
  EXPECT_EQ(statementMerchantName(), "某某商行");
  exec("UPDATE tenant_info SET company_name = ''");
  cloud_.script("/api/auth/me", testing::FakeReply::ok({{"id", 1}, {"phone", "13800001234"}, {"nick_name", "小店"}}));
  EXPECT_EQ(statementMerchantName(), "小店");
  cloud_.script("/api/auth/me", testing::FakeReply::html(502));
  EXPECT_EQ(statementMerchantName(), "商家");
}

// Both results are built when the array is initialised. Without the module's tables the book
// refuses quote and assembly shares with the same message, before any create request.
TEST_F(ShareTest, DigitalDocumentsInABookWithoutTheModuleAreRefusedInWords) {
  sign_in_owner();
  struct Case {
    const char* what;
    Json result;
  };
  const Case cases[] = {
      {"quote of a template", quote_answer(1, "")},
      {"assembly confirmation", assembly_answer(1, "8888")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, (Json{{"success", false}, {"message", "当前账套未启用3C数码行业插件，无法分享装机单据"}}))
        << c.what;
  }
  EXPECT_TRUE(cloud_.received("/api/share/create").empty());
}

// Adds the template and assembly tables that the plain book of the refusal test above lacks, and
// gives products a sale price so that quotes can be priced.
class DigitalShareTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    for (const char* sql :
         {"CREATE TABLE IF NOT EXISTS bom_template (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
          "description TEXT DEFAULT '', total_cost REAL DEFAULT 0, suggest_price REAL DEFAULT 0, "
          "created_at TEXT DEFAULT (datetime('now','localtime')))",
          "CREATE TABLE IF NOT EXISTS bom_template_item (id INTEGER PRIMARY KEY AUTOINCREMENT, template_id "
          "INTEGER NOT NULL, product_id INTEGER NOT NULL, component_type TEXT NOT NULL, quantity REAL DEFAULT 1, "
          "remark TEXT DEFAULT '')",
          "CREATE TABLE IF NOT EXISTS assembly_order (id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT, "
          "customer_id INTEGER DEFAULT 0, assembly_date TEXT, sale_price REAL DEFAULT 0, remark TEXT DEFAULT '')",
          "CREATE TABLE IF NOT EXISTS assembly_order_item (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER, "
          "product_id INTEGER, component_type TEXT DEFAULT '', quantity REAL DEFAULT 1, cost_price REAL DEFAULT "
          "0, amount REAL DEFAULT 0, remark TEXT DEFAULT '')"}) {
      exec(sql);
    }
  }
  std::int64_t priced_product(const std::string& name, double sale_price) {
    std::int64_t id = add_product(name);
    exec("UPDATE product SET sale_price = ? WHERE id = ?", {sale_price, id});
    return id;
  }
};

// Item prices come from each product's sale price: 2 × 10 + 1 × 5 = 25. The line for a missing
// product keeps its quantity and shows its component type as the code, with no name and a zero
// price, so the quantity total is 2 + 1 + 4 = 7 while the amount stays 25.
TEST_F(DigitalShareTest, BomQuoteTotals) {
  sign_in_owner();
  std::int64_t cpu = priced_product("CPU", 10);
  std::int64_t fan = priced_product("风扇", 5);
  std::int64_t tpl = exec(
      "INSERT INTO bom_template (name, description, suggest_price, created_at) VALUES "
      "('办公机', '说明', 0, '2026-03-01 09:00:00')");
  exec("INSERT INTO bom_template_item (template_id, product_id, component_type, quantity) VALUES (?, ?, 'cpu', 2)",
       {tpl, cpu});
  exec("INSERT INTO bom_template_item (template_id, product_id, component_type, quantity) VALUES (?, ?, 'fan', 1)",
       {tpl, fan});
  exec("INSERT INTO bom_template_item (template_id, product_id, component_type, quantity) VALUES (?, 999, 'gone', 4)",
       {tpl});

  ASSERT_EQ(quote_answer(tpl, "")["success"], true);
  Json body = last_create();
  EXPECT_EQ(body["doc_type"], "bom_quote");
  EXPECT_EQ(body["title"], "装机报价单 办公机");
  EXPECT_FALSE(body.contains("counterparty_name"));
  const Json& p = body["payload"];
  // The order number is BOM followed by the template id, and the date is the template's creation
  // time; a quote names no counterparty.
  EXPECT_EQ(p["order_no"], "BOM" + std::to_string(tpl));
  EXPECT_EQ(p["order_date"], "2026-03-01 09:00:00");
  EXPECT_EQ(p["remark"], "说明");
  EXPECT_EQ(p["total_amount"], 25);
  EXPECT_EQ(p["total_qty"], 7);
  EXPECT_EQ(p["items"][0]["product_code"], "cpu");
  EXPECT_EQ(p["items"][0]["unit"], "");
  EXPECT_EQ(p["items"][2], Json::parse(R"({"product_name":"","product_code":"gone","unit":"","quantity":4.0,
                                           "price":0.0,"amount":0.0,"remark":""})"));

  // Without the stray line the quantity drops to 3; a non-zero suggested price then replaces the
  // summed 25 as the total.
  exec("DELETE FROM bom_template_item WHERE product_id = 999");
  ASSERT_EQ(quote_answer(tpl, "")["success"], true);
  EXPECT_EQ(last_create()["payload"]["total_qty"], 3);
  EXPECT_EQ(last_create()["payload"]["total_amount"], 25);
  exec("UPDATE bom_template SET suggest_price = 30");
  ASSERT_EQ(quote_answer(tpl, "")["success"], true);
  EXPECT_EQ(last_create()["payload"]["total_amount"], 30);

  EXPECT_EQ(quote_answer(tpl + 1, "")["message"], "模板不存在");
}

// Unlike the quote, the total is the order's sale price of 88 rather than the item sum of 14. Item
// prices are the recorded cost prices, and the counterparty is the customer partner's name.
TEST_F(DigitalShareTest, AssemblyConfirmation) {
  sign_in_owner();
  std::int64_t cpu = priced_product("CPU", 10);
  std::int64_t party = add_partner("乙方");
  std::int64_t order = exec(
      "INSERT INTO assembly_order (order_no, customer_id, assembly_date, sale_price, remark) VALUES "
      "('AS1', ?, '2026-03-02', 88, '加急')",
      {party});
  exec(
      "INSERT INTO assembly_order_item (order_id, product_id, component_type, quantity, cost_price, amount) "
      "VALUES (?, ?, 'cpu', 2, 7, 14)",
      {order, cpu});
  ASSERT_EQ(assembly_answer(order, "")["success"], true);
  Json body = last_create();
  EXPECT_EQ(body["doc_type"], "assembly_confirm");
  EXPECT_EQ(body["title"], "装机配置确认单 AS1");
  EXPECT_EQ(body["counterparty_name"], "乙方");
  EXPECT_EQ(body["payload"]["total_amount"], 88);
  EXPECT_EQ(body["payload"]["total_qty"], 2);
  EXPECT_EQ(body["payload"]["order_date"], "2026-03-02");
  EXPECT_EQ(body["payload"]["items"][0]["price"], 7);
  EXPECT_EQ(body["payload"]["items"][0]["amount"], 14);
  EXPECT_EQ(assembly_answer(order + 1, "")["message"], "组装单不存在");
}

// Pins the error kind behind each refusal of the direct operations: not_found for missing records,
// refused for a missing login, invalid_input for an empty party, storage for a failed read, and
// remote for cloud refusals.
TEST_F(DigitalShareTest, EachRefusalHasItsKind) {
  // ASSERT_FALSE inside the lambda returns only from the lambda, so the test goes on to the next
  // case.
  auto expect = [](const auto& r, ErrorKind kind, const std::string& text) {
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind, kind) << text;
    EXPECT_EQ(testing::error_text(r), text);
  };
  const std::int64_t order = saved_sales_order();
  // As with the bindings, a missing order is reported as not found before the login is checked.
  expect(share_sales_order(order + 100, ""), ErrorKind::not_found, "订单不存在");
  expect(share_sales_order(order, ""), ErrorKind::refused, "请先登录");
  expect(revoke_share(1), ErrorKind::refused, "请先登录");
  sign_in_owner();
  expect(share_purchase_order(order + 100, ""), ErrorKind::not_found, "订单不存在");
  expect(share_bom_quote(1, ""), ErrorKind::not_found, "模板不存在");
  expect(share_assembly_confirm(1, ""), ErrorKind::not_found, "组装单不存在");
  expect(share_statement("", ""), ErrorKind::invalid_input, "往来单位不能为空");
  // A failed read answers the database's own text, as the share answer always did.
  const std::int64_t tpl = exec("INSERT INTO bom_template (name) VALUES ('办公')");
  // Dropping the item table makes the quote's read fail; both the direct call and the binding
  // carry SQLite's text.
  exec("DROP TABLE bom_template_item");
  expect(share_bom_quote(tpl, ""), ErrorKind::storage, "no such table: bom_template_item");
  EXPECT_EQ(quote_answer(tpl, ""), (Json{{"success", false}, {"message", "no such table: bom_template_item"}}));
  expect(revoke_share(99), ErrorKind::remote, "分享不存在");
  cloud_.script("/api/share/create", testing::FakeReply::refuse("分享次数已达上限"));
  expect(share_sales_order(order, ""), ErrorKind::remote, "分享次数已达上限");
  cloud_.clear_scripts();
  auto shared = share_sales_order(order, "");
  ASSERT_TRUE(testing::succeeded(shared));
  EXPECT_FALSE(shared->url.empty());
  EXPECT_FALSE(shared->code.empty());
  // The revoke succeeds for the share just created.
  EXPECT_TRUE(testing::succeeded(revoke_share(cloud_.shares().back().id)));
}

}  // namespace
}  // namespace orlu
