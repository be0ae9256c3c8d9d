// The bound receivables and payables lists: the answer is written order by
// order as they are read, and reads byte for byte as the typed list would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "core/finance/payments.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

class FinanceBindings : public testing::WithBindings<testing::OrderBookTest, register_finance_bindings> {};

TEST_F(FinanceBindings, UnpaidListsWrittenAsTextMatchTheirJsonValue) {
  const std::int64_t warehouse = add_warehouse("仓", 1);
  struct Order {
    const char* no;
    const char* party;
    double total;
    double paid;
  };
  const Order orders[] = {
      {R"(XS"1")", R"(客户 "甲" \ 乙)", 1e15 + 0.25, 0},
      {"XS-2", "控制\x01\x1f\n字符 😀", 0.1 + 0.2, 0.1},
      {"XS-3", "\xff 不是 UTF-8", -0.0, 0},
      {"XS-4", "已付清", 12345.678, 12345.678},  // paid in full: not listed
      {"XS-5", "</script>\t尾", 19.99, 0.01},
      {"XS-6", "负数", -5.5, 0},
      {"XS-7", "零", 0, 0},
      {"XS-8", "大额", 99999999999.99, 12.3},
  };
  for (const Order& o : orders) {
    const std::int64_t party = exec("INSERT INTO partner (code, name) VALUES (?, ?)", {o.no, o.party});
    for (const char* table : {"sales_order", "purchase_order"}) {
      exec(std::string("INSERT INTO ") + table + " (order_no, " +
               (std::string(table) == "sales_order" ? "customer_id" : "supplier_id") +
               ", warehouse_id, order_date, total_amount, paid_amount, payment_status) "
               "VALUES (?, ?, ?, '2026-01-02', ?, ?, ?)",
           {o.no, party, warehouse, o.total, o.paid, o.paid > 0 && o.paid >= o.total ? 2 : (o.paid > 0 ? 1 : 0)});
    }
  }
  // No customer, no date, no total.
  exec("INSERT INTO sales_order (order_no, warehouse_id, order_date, total_amount) VALUES ('XS-9', ?, '', NULL)",
       {warehouse});
  struct List {
    const char* name;
    Result<std::vector<core::PsiReceivableItem>> (*typed)(db::Database&);
    std::size_t rows;
  };
  for (const List& list :
       {List{"PsiListReceivables", core::list_receivables, 8}, List{"PsiListPayables", core::list_payables, 7}}) {
    auto typed = list.typed(db());
    ASSERT_TRUE(typed) << list.name;
    ASSERT_EQ(typed->size(), list.rows) << list.name;
    const Json tree = {{"success", true}, {"message", ""}, {"data", Json(*typed)}};
    const CallOutcome text = table_.call_text(list.name, Json::array());
    ASSERT_TRUE(text.ok) << list.name << ": " << text.error;
    EXPECT_EQ(text.text, to_text(tree)) << list.name;
    // The JSON value of the call reads the same.
    const Json value = call(list.name, Json::array());
    EXPECT_EQ(to_text(value), to_text(tree)) << list.name;
    EXPECT_EQ(value["data"].size(), list.rows) << list.name;
  }
  // Without a book the failure reads the same either way.
  auto book = books::take_current_book();
  const CallOutcome refused = table_.call_text("PsiListReceivables", Json::array());
  books::publish_current_book(1, book);
  EXPECT_EQ(refused.text, R"({"success":false,"message":"未打开账套，请先选择账套"})");
}

}  // namespace
}  // namespace orlu
