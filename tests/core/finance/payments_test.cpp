// Payments of orders: paid amount and status, combined and till payments,
// pay-method rules, deletion, the lists and the commission follow-up.
#include "core/finance/payments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/documents/document_events.h"
#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

// Each test starts from the master-data book with the finance bindings added; orders are inserted
// directly, with paid amount and status left at their defaults.
class Payments : public orlu::testing::MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    bind_area(register_finance_bindings);
  }

  // Both order kinds share one counter, so the second order of a test is numbered 2 whatever its
  // kind; the receivables test relies on this for SO-2.
  std::int64_t add_sales(double total, const std::string& date = "2026-03-01", std::int64_t customer = 0) {
    return exec("INSERT INTO sales_order (order_no, customer_id, order_date, total_amount) VALUES (?, ?, ?, ?)",
                {"SO-" + std::to_string(++orders_), customer, date, total});
  }
  std::int64_t add_purchase(double total, const std::string& date = "2026-03-01", std::int64_t supplier = 0) {
    return exec("INSERT INTO purchase_order (order_no, supplier_id, order_date, total_amount) VALUES (?, ?, ?, ?)",
                {"PO-" + std::to_string(++orders_), supplier, date, total});
  }
  // No pay_date is sent, so the call has to fill in the date.
  Json pay(const std::string& biz, std::int64_t order, double amount, const std::string& method = "cash") {
    return call("PsiAddPayment",
                Json::array({{{"biz_type", biz}, {"order_id", order}, {"amount", amount}, {"pay_method", method}}}));
  }
  // Every combined payment carries the remark 合并, and each stored line keeps it.
  Json combined(const std::string& biz, std::int64_t order, Json lines) {
    return call("PsiAddCombinedPayment",
                Json::array({{{"biz_type", biz}, {"order_id", order}, {"remark", "合并"}, {"lines", lines}}}));
  }
  // paid_amount and payment_status of an order.
  std::pair<double, std::int64_t> state(const std::string& table, std::int64_t id) {
    // Reads the table directly rather than through a call, so the values actually stored are
    // checked.
    auto row = db().QueryRow("SELECT paid_amount, payment_status FROM " + table + " WHERE id = ?", {id});
    EXPECT_TRUE(row && *row);
    return {(*row)->get_double(0), (*row)->get_int(1)};
  }
  std::int64_t payments() { return scalar("SELECT COUNT(*) FROM payment_record"); }

 private:
  int orders_ = 0;
};

using State = std::pair<double, std::int64_t>;

// Status 0 is unpaid, 1 is part paid and 2 is fully paid: 30 of 100 gives 1, and 100 of 100 gives
// 2.
TEST_F(Payments, PaidAmountAndStatusFollowEveryAddAndDelete) {
  const auto order = add_sales(100);
  Json first = pay("sales", order, 30);
  EXPECT_EQ(first["message"], "付款成功");
  EXPECT_EQ(state("sales_order", order), (State{30, 1}));
  EXPECT_EQ(pay("sales", order, 70)["success"], true);
  EXPECT_EQ(state("sales_order", order), (State{100, 2}));
  // Removing the first payment of 30 leaves 70 of 100, so the order drops back to part paid.
  EXPECT_EQ(call("PsiDeletePayment", Json::array({first["data"]["id"]})),
            Json({{"success", true}, {"message", "已删除"}}));
  EXPECT_EQ(state("sales_order", order), (State{70, 1}));

  const auto over = add_purchase(100);
  // Overpaying, 120 against a total of 100, is accepted and counts as fully paid.
  pay("purchase", over, 120);
  EXPECT_EQ(state("purchase_order", over), (State{120, 2}));
  const auto free_order = add_sales(0);
  pay("sales", free_order, 5);
  EXPECT_EQ(state("sales_order", free_order), (State{5, 2})) << "a total of 0 is paid at the first payment";
}

TEST_F(Payments, PaidAndTotalAreComparedInCents) {
  // 0.7 + 0.1 and 0.1 + 0.2 in doubles miss their totals in the last bit.
  struct Case {
    double total;
    std::vector<double> amounts;
    State want;
  };
  // In cents, 0.7 + 0.1 is 70 + 10 = 80 and 94.3 + 0.7 is 9430 + 70 = 9500, so both orders are
  // fully paid; 0.7 + 0.09 is 79, which is under 80, so that order is only part paid.
  for (const Case& c : {Case{0.8, {0.7, 0.1}, {0.8, 2}}, Case{0.3, {0.1, 0.2}, {0.3, 2}},
                        Case{95, {94.3, 0.7}, {95, 2}}, Case{0.8, {0.7, 0.09}, {0.79, 1}}}) {
    const auto order = add_sales(c.total);
    Json lines = Json::array();
    for (double amount : c.amounts) lines.push_back({{"pay_method", "cash"}, {"amount", amount}});
    // The till call takes the order id and the lines as two separate arguments.
    EXPECT_EQ(call("PsiPosRegisterPayment", Json::array({order, lines}))["success"], true);
    EXPECT_EQ(state("sales_order", order), c.want) << c.total;
  }
}

TEST_F(Payments, ASinglePaymentAnswersTheRecordWithDateAndMethodFilledIn) {
  // Moving wechat to sort order 0 makes it the default when no method is sent.
  exec("UPDATE pay_method SET sort_order = 0 WHERE code = 'wechat'");
  const auto order = add_purchase(50);
  Json r = call("PsiAddPayment", Json::array({{{"biz_type", "purchase"}, {"order_id", order}, {"amount", 20}}}));
  ASSERT_EQ(r["success"], true) << r;
  EXPECT_EQ(r["data"]["pay_method"], "wechat") << "the first active method by sort order";
  EXPECT_EQ(r["data"]["pay_date"].get<std::string>().size(), 10u);
  // The answered id is the id of the row that was just stored.
  EXPECT_EQ(r["data"]["id"], scalar("SELECT MAX(id) FROM payment_record"));
  // The filled-in date is stored as well, and the remark that was not sent is stored as empty
  // text.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payment_record WHERE pay_date = ? AND remark = ''",
                   {r["data"]["pay_date"].get<std::string>()}),
            1);
}

TEST_F(Payments, RefusalsOfASinglePaymentStoreNothing) {
  const auto order = add_sales(100);
  exec("UPDATE pay_method SET status = 0 WHERE code = 'bank'");
  struct Case {
    std::string biz;
    double amount;
    std::string method;
    const char* message;
  };
  // The amount is checked before the biz type, so bogus with 0 gets the amount message. The biz
  // type and method codes are case-sensitive. stored_card is refused here, although the till
  // accepts it.
  for (const auto& c : std::vector<Case>{{"sales", 0, "cash", "付款金额必须大于0"},
                                         {"sales", -1, "cash", "付款金额必须大于0"},
                                         {"bogus", 0, "cash", "付款金额必须大于0"},
                                         {"refund", 5, "cash", "无效的业务类型"},
                                         {"Sales", 5, "cash", "无效的业务类型"},
                                         {"sales", 5, "bank", kInvalidPayMethod},
                                         {"sales", 5, "CASH", kInvalidPayMethod},
                                         {"sales", 5, "stored_card", kInvalidPayMethod},
                                         {"sales", 1e308, "cash", "付款金额超出允许范围"},
                                         {"sales", 2e12, "cash", "付款金额超出允许范围"}}) {
    Json r = pay(c.biz, order, c.amount, c.method);
    EXPECT_EQ(r, Json({{"success", false}, {"message", c.message}})) << c.biz << " " << c.amount << " " << c.method;
  }
  // No refused payment stored a row or changed the order.
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(state("sales_order", order), (State{0, 0}));
}

TEST_F(Payments, WalletCodesAreAlwaysValid) {
  // With the pay_method table empty, only the wallet codes balance and points can pass.
  exec("DELETE FROM pay_method");
  const auto order = add_sales(100);
  EXPECT_EQ(pay("sales", order, 10, "balance")["success"], true);
  EXPECT_EQ(pay("sales", order, 10, "points")["success"], true);
  // With no active method the default is "cash", which is then refused ...
  EXPECT_EQ(pay("sales", order, 10, "")["message"], kInvalidPayMethod);
  // ... while a combined line without a method is stored with it unchecked.
  EXPECT_EQ(combined("sales", order, Json::array({{{"pay_method", ""}, {"amount", 5}}}))["success"], true);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payment_record WHERE pay_method = 'cash' AND amount = 5"), 1);
  // 10 + 10 + 5 = 25 of 100, so the order is part paid; the refused payment added nothing.
  EXPECT_EQ(state("sales_order", order), (State{25, 1}));
}

// A pay method that cannot be read (a closing book, a damaged table) is
// answered as that failure, never as an unknown pay method.
TEST_F(Payments, AnUnreadablePayMethodIsAnsweredAsTheReadFailure) {
  const auto order = add_sales(100);
  // Renaming the table makes every read of pay_method fail, while the order itself stays readable.
  exec("ALTER TABLE pay_method RENAME TO pay_method_gone");
  for (const Json& r : {pay("sales", order, 10, "cash"),
                        combined("sales", order, Json::array({{{"pay_method", "cash"}, {"amount", 5}}}))}) {
    EXPECT_EQ(r["success"], false);
    EXPECT_NE(r["message"], kInvalidPayMethod);
    // The message carries the database error, which names the missing table.
    EXPECT_NE(r["message"].get<std::string>().find("pay_method"), std::string::npos) << r;
  }
  EXPECT_EQ(payments(), 0);
}

TEST_F(Payments, CombinedPaymentsAreAllOrNothing) {
  const auto order = add_sales(100);
  exec("UPDATE pay_method SET status = 0 WHERE code = 'bank'");
  struct Case {
    Json lines;
    const char* message;
  };
  // Lines are checked in order, and the first bad line decides the message: in case 2 the -0.01
  // comes before nope, and in case 3 nope comes before -1. A line of 0 is dropped before its
  // method is looked at, so nope with 0 leaves no line, just like an empty list.
  for (const auto& c : std::vector<Case>{
           {Json::array({{{"pay_method", "cash"}, {"amount", 50}}, {{"pay_method", "wechat"}, {"amount", -1}}}),
            "付款金额不能为负数"},
           {Json::array({{{"pay_method", "cash"}, {"amount", -0.01}}, {{"pay_method", "nope"}, {"amount", 5}}}),
            "付款金额不能为负数"},
           {Json::array({{{"pay_method", "nope"}, {"amount", 5}}, {{"pay_method", "cash"}, {"amount", -1}}}),
            kInvalidPayMethod},
           {Json::array({{{"pay_method", "bank"}, {"amount", 5}}}), kInvalidPayMethod},
           {Json::array({{{"pay_method", "cash"}, {"amount", 5}}, {{"pay_method", "wechat"}, {"amount", 1e300}}}),
            "付款金额超出允许范围"},
           {Json::array({{{"pay_method", "nope"}, {"amount", 0}}}), "请至少填写一种支付方式且金额大于0"},
           {Json::array(), "请至少填写一种支付方式且金额大于0"}}) {
    EXPECT_EQ(combined("sales", order, c.lines), Json({{"success", false}, {"message", c.message}})) << c.lines;
  }
  // The biz type is checked before the lines, since an empty list would otherwise give the
  // at-least-one-line message.
  EXPECT_EQ(combined("loan", order, Json::array())["message"], "无效的业务类型");
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(state("sales_order", order), (State{0, 0}));

  // The zero line with the invalid method is dropped, and wechat 50 plus balance 20 are stored, 70
  // of 100.
  Json ok = combined("sales", order,
                     Json::array({{{"pay_method", "nope"}, {"amount", 0}},
                                  {{"pay_method", "wechat"}, {"amount", 50}},
                                  {{"pay_method", "balance"}, {"amount", 20}}}));
  // A combined payment answers no data, not even the new ids.
  EXPECT_EQ(ok, Json({{"success", true}, {"message", "付款成功"}}));
  auto rows = db().Query("SELECT pay_method, amount, remark FROM payment_record ORDER BY id");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u) << "the line of 0 is skipped";
  EXPECT_EQ((*rows)[0].get_text(0), "wechat");
  EXPECT_EQ((*rows)[1].get_text(0), "balance");
  EXPECT_EQ((*rows)[1].get_text(2), "合并");
  EXPECT_EQ(state("sales_order", order), (State{70, 1}));
}

TEST_F(Payments, AFailingInsertRollsBackEveryLineAndTheRefresh) {
  const auto order = add_sales(100);
  // The trigger aborts any insert of a points line, so in each call the second line fails after
  // the cash line has gone in.
  exec(
      "CREATE TRIGGER no_points BEFORE INSERT ON payment_record WHEN NEW.pay_method = 'points' "
      "BEGIN SELECT RAISE(ABORT, '写不进'); END");
  Json r =
      combined("sales", order,
               Json::array({{{"pay_method", "cash"}, {"amount", 40}}, {{"pay_method", "points"}, {"amount", 10}}}));
  // The trigger's text comes back after the fixed database-failure prefix.
  EXPECT_EQ(r, Json({{"success", false}, {"message", "数据库操作失败: 写不进"}}));
  EXPECT_EQ(call("PsiPosRegisterPayment",
                 Json::array({order, Json::array({{{"pay_method", "cash"}, {"amount", 40}},
                                                  {{"pay_method", "points"}, {"amount", 10}}})}))["message"],
            "数据库操作失败: 写不进");
  // The cash lines and the order refresh were rolled back in both calls.
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(state("sales_order", order), (State{0, 0}));
}

TEST_F(Payments, TheTillRegistersItsCodesUncheckedAsTodaysPayments) {
  const auto order = add_sales(70);
  // stored_card is stored here although PsiAddPayment refuses it, and the cash line of 0 is
  // skipped.
  Json r =
      call("PsiPosRegisterPayment", Json::array({order, Json::array({{{"pay_method", "stored_card"}, {"amount", 60}},
                                                                     {{"pay_method", "points"}, {"amount", 10}},
                                                                     {{"pay_method", "cash"}, {"amount", 0}}})}));
  // The till answers an empty message and no data.
  EXPECT_EQ(r, Json({{"success", true}, {"message", ""}}));
  // The two stored lines carry today's local date, the till remark and biz_type sales.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payment_record WHERE biz_type = 'sales' AND remark = 'POS收银' "
                   "AND pay_date = date('now', 'localtime')"),
            2);
  // 60 + 10 = 70 of 70, so the order is fully paid.
  EXPECT_EQ(state("sales_order", order), (State{70, 2}));
  // Order ids of 0 and below are refused as invalid orders even when the lines are empty.
  for (std::int64_t id : {0, -3}) {
    EXPECT_EQ(call("PsiPosRegisterPayment", Json::array({id, Json::array()})),
              Json({{"success", false}, {"message", "无效的订单"}}));
  }
}

TEST_F(Payments, DeletingAMissingPaymentAndListingAnOrdersPayments) {
  EXPECT_EQ(call("PsiDeletePayment", Json::array({42})), Json({{"success", false}, {"message", "记录不存在"}}));
  const auto order = add_purchase(100);
  pay("purchase", order, 10);
  pay("purchase", order, 20, "bank");
  // Whatever happens to this sales payment on the same id, it must not appear in the purchase
  // list, which is filtered by biz type.
  pay("sales", order, 5);
  Json list = call("PsiListPayments", Json::array({"purchase", order}))["data"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["amount"], 20.0) << "newest first";
  EXPECT_EQ(list[0]["pay_method"], "bank");
  EXPECT_EQ(list[0]["order_no"], "");
  EXPECT_FALSE(list[0]["created_at"].get<std::string>().empty());
  // An order without payments answers an empty array.
  EXPECT_EQ(call("PsiListPayments", Json::array({"sales", 999}))["data"], Json::array());
}

TEST_F(Payments, ReceivablesAndPayablesListOrdersNotFullyPaid) {
  const auto customer = exec("INSERT INTO partner (name) VALUES ('客户甲')");
  const auto draft = add_sales(100, "2026-03-02", customer);
  // Customer 999 has no partner row, so party_name comes back empty.
  const auto approved = add_sales(80, "2026-03-05", 999);
  exec("UPDATE sales_order SET audit_status = 1 WHERE id = ?", {approved});
  const auto paid = add_sales(10, "2026-03-09", customer);
  pay("sales", draft, 30);
  pay("sales", paid, 10);
  // NULL paid amount and status must read as 0, so the order counts as unpaid.
  exec("UPDATE sales_order SET payment_status = NULL, paid_amount = NULL WHERE id = ?", {approved});
  // The fully paid order of 10 is left out. approved comes first; it is the newer of the two by
  // both date and id.
  Json list = call("PsiListReceivables")["data"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], Json({{"biz_type", "sales"},
                           {"order_id", approved},
                           {"order_no", "SO-2"},
                           {"party_name", ""},
                           {"order_date", "2026-03-05"},
                           {"total_amount", 80.0},
                           {"paid_amount", 0.0},
                           {"unpaid_amount", 80.0},
                           {"payment_status", 0}}));
  EXPECT_EQ(list[1]["party_name"], "客户甲");
  // unpaid_amount is total minus paid, here 100 - 30 = 70.
  EXPECT_EQ(list[1]["unpaid_amount"], 70.0);
  EXPECT_EQ(list[1]["payment_status"], 1);

  const auto supplier = exec("INSERT INTO partner (name) VALUES ('供应商乙')");
  // The only payable is an unpaid purchase order; sales orders never appear in this list.
  add_purchase(20, "2026-01-01", supplier);
  Json payables = call("PsiListPayables")["data"];
  ASSERT_EQ(payables.size(), 1u);
  EXPECT_EQ(payables[0]["biz_type"], "purchase");
  EXPECT_EQ(payables[0]["party_name"], "供应商乙");
}

TEST_F(Payments, EveryPaymentChangeOfASalesOrderRecomputesCommission) {
  std::vector<std::string> calls;
  DocumentSubscriber commission{"commission"};
  // Only payment changes are recorded, and paid_amount is read as it stands when the subscriber
  // runs.
  commission.on_order = [&](db::Database& d, const OrderEvent& e) -> EventReply {
    if (e.change != OrderChange::kPaymentsChanged) return std::string();
    auto paid = d.QueryRow("SELECT paid_amount FROM sales_order WHERE id = ?", {e.id});
    calls.push_back(std::string(e.kind) + " " + std::to_string(e.id) +
                    " paid=" + std::to_string(static_cast<int>((*paid)->get_double(0))));
    return fail("提成计算失败");  // a failing recomputation changes no answer
  };
  // The subscriber is registered only while scoped lives, so it ends with this test.
  ScopedDocumentSubscriber scoped(commission);

  const auto sale = add_sales(100);
  const auto purchase = add_purchase(100);
  Json single = pay("sales", sale, 10);
  // The single payment of 10 on sale id 1 already triggers a recomputation.
  EXPECT_EQ(calls, (std::vector<std::string>{"sales 1 paid=10"})) << "a single payment recomputes too";
  pay("purchase", purchase, 10);
  // The purchase payment added no entry; the list is cleared so only later calls count.
  calls.clear();
  call("PsiPosRegisterPayment", Json::array({sale, Json::array({{{"pay_method", "cash"}, {"amount", 5}}})}));
  EXPECT_TRUE(calls.empty()) << "the till does not";
  EXPECT_EQ(combined("sales", sale, Json::array({{{"pay_method", "cash"}, {"amount", 20}}}))["message"], "付款成功");
  EXPECT_EQ(call("PsiDeletePayment", Json::array({single["data"]["id"]}))["message"], "已删除");
  combined("purchase", purchase, Json::array({{{"pay_method", "cash"}, {"amount", 20}}}));
  call("PsiDeletePayment", Json::array({scalar("SELECT MAX(id) FROM payment_record")}));
  // After the till's 5 the paid amount is 15, and the combined 20 makes it 35; deleting the single
  // 10 leaves 25. The purchase's combined payment and its delete add nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"sales 1 paid=35", "sales 1 paid=25"}))
      << "after the commit, and only for sales orders";
}

}  // namespace
}  // namespace orlu::core
