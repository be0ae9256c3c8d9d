// Partner fund records and the fund-flow ledger with its filters and totals.
#include "core/finance/fund_flows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/finance/partner_funds.h"
#include "core/finance/payments.h"
#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

// Each test starts from the master-data book with the finance bindings added and one partner row;
// that partner's id is the default partner for the helpers below.
class FundFlows : public orlu::testing::MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    bind_area(register_finance_bindings);
    // exec answers the id of the inserted row, so partner_ can be passed straight on as a
    // partner_id.
    partner_ = exec("INSERT INTO partner (name) VALUES ('甲商行')");
  }

  // The record is the only argument of PsiAddPartnerFund, and the whole reply comes back so tests
  // can check success, message and data.
  Json fund(Json record) { return call("PsiAddPartnerFund", Json::array({std::move(record)})); }
  Json add_fund(const std::string& direction, double amount, const std::string& purpose = "预付款",
                const std::string& date = "2026-04-10", std::int64_t partner = 0) {
    // A partner of 0 means "use the fixture's partner", so this helper cannot send partner 0; the
    // validation test builds its own record for that case.
    return fund({{"partner_id", partner == 0 ? partner_ : partner},
                 {"direction", direction},
                 {"amount", amount},
                 {"purpose", purpose},
                 {"fund_date", date}});
  }
  // An order with one payment; `kind` "sales" or "purchase".
  std::int64_t paid_order(const std::string& kind, double amount, const std::string& date = "2026-04-10",
                          const std::string& no = "") {
    const bool sales = kind == "sales";
    // Both kinds draw from one counter, so a sales order and then a purchase order get SO-1 and
    // PO-2; an explicit number lets a test search the ledger for it.
    const std::string order_no = no.empty() ? (sales ? "SO-" : "PO-") + std::to_string(++orders_) : no;
    // The total is fixed at 1000 so that only the payment amount reaches the ledger; the partner
    // goes in as customer or supplier depending on the kind.
    const auto id = exec(sales ? "INSERT INTO sales_order (order_no, customer_id, order_date, total_amount) "
                                 "VALUES (?, ?, ?, 1000)"
                               : "INSERT INTO purchase_order (order_no, supplier_id, order_date, total_amount) "
                                 "VALUES (?, ?, ?, 1000)",
                         {order_no, partner_, date});
    // The payment takes the same date as the order, and the ledger reports that date as the row's
    // flow_date.
    Json r = call(
        "PsiAddPayment",
        Json::array(
            {{{"biz_type", kind}, {"order_id", id}, {"amount", amount}, {"pay_method", "cash"}, {"pay_date", date}}}));
    // A refused payment is a non-fatal failure here, and the order id is still answered.
    EXPECT_EQ(r["success"], true) << r;
    return id;
  }
  // Only the data part of the reply is kept: the list together with total_in and total_out.
  Json flows(Json query = Json::object()) { return call("PsiListFundFlows", Json::array({std::move(query)}))["data"]; }

  std::int64_t partner_ = 0;

 private:
  int orders_ = 0;
};

TEST_F(FundFlows, AddingARecordChecksInOrderAndAnswersTheSavedRecord) {
  // Setting bank to status 0 makes it an inactive method, which must be refused like an unknown
  // code.
  exec("UPDATE pay_method SET status = 0 WHERE code = 'bank'");
  struct Case {
    Json record;
    const char* message;
  };
  // This record passes every check; each case below spoils exactly one field of it.
  const Json good = {{"partner_id", partner_}, {"direction", "in"}, {"amount", 5}, {"purpose", "押金"}};
  auto with = [&](const char* key, Json value) {
    Json r = good;
    r[key] = std::move(value);
    return r;
  };
  for (const auto& c : std::vector<Case>{{with("partner_id", 0), "无效的友商"},
                                         {with("direction", "IN"), "无效的收支方向"},
                                         {with("direction", ""), "无效的收支方向"},
                                         {with("amount", 0), "金额必须大于0"},
                                         {with("amount", -2), "金额必须大于0"},
                                         {with("purpose", ""), "请填写用途"},
                                         {with("pay_method", "bank"), kInvalidPayMethod},
                                         {with("pay_method", "nope"), kInvalidPayMethod}}) {
    // A refusal answers only success and message, with no data key.
    EXPECT_EQ(fund(c.record), Json({{"success", false}, {"message", c.message}})) << c.record;
  }
  // None of the refused records was stored.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_fund_record"), 0);

  Json saved = fund(with("operator_name", "冒名"));
  ASSERT_EQ(saved["message"], "已记录");
  // This is the first record stored in the book, so it gets id 1.
  EXPECT_EQ(saved["data"]["id"], 1);
  EXPECT_EQ(saved["data"]["pay_method"], "cash") << "the default pay method";
  // No fund_date was sent, so a date of ten characters, the length of YYYY-MM-DD, is filled in.
  EXPECT_EQ(saved["data"]["fund_date"].get<std::string>().size(), 10u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_fund_record WHERE operator_name = '冒名'"), 0)
      << "the operator is stamped, not taken from the record";
  // The wallet codes points and balance are accepted, while the disabled bank and the unknown nope
  // are refused above.
  EXPECT_EQ(fund(with("pay_method", "points"))["success"], true);
  EXPECT_EQ(fund(with("pay_method", "balance"))["success"], true);
}

TEST_F(FundFlows, ListingAndDeletingAPartnersRecords) {
  add_fund("in", 1, "a", "2026-04-01");
  add_fund("out", 2, "b", "2026-04-03");
  add_fund("in", 3, "c", "2026-04-01");
  // This fourth record belongs to a second partner and must not appear in the first partner's
  // list.
  add_fund("in", 4, "d", "2026-04-01", exec("INSERT INTO partner (name) VALUES ('乙')"));
  // NULL remark and pay_method on record 1 must read back as empty strings (list[2] below).
  exec("UPDATE partner_fund_record SET remark = NULL, pay_method = NULL WHERE id = 1");
  // Expected order is newest fund_date first, then higher id: b (04-03), then c (id 3), then a (id
  // 1).
  Json list = call("PsiListPartnerFunds", Json::array({partner_}))["data"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["purpose"], "b");
  EXPECT_EQ(list[1]["purpose"], "c") << "same date: higher id first";
  EXPECT_EQ(list[2]["remark"], "");
  EXPECT_EQ(list[2]["pay_method"], "");
  // Deleting id 2 a second time still answers success, so deleting a record that is already gone
  // is not refused.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call("PsiDeletePartnerFund", Json::array({2})), Json({{"success", true}, {"message", "已删除"}}));
  }
  // Only one delete had an effect: a and c remain.
  EXPECT_EQ(call("PsiListPartnerFunds", Json::array({partner_}))["data"].size(), 2u);
}

TEST_F(FundFlows, TotalsAddEachDirectionOverTheThreeSources) {
  // Money in is the 500 fund plus the 200 sales payment, 700. Money out is the 80 purchase payment
  // plus the 20 fund, 100.
  add_fund("in", 500);
  paid_order("sales", 200);
  paid_order("purchase", 80);
  add_fund("out", 20);
  Json result = flows();
  EXPECT_EQ(result["total_in"], 700.0);
  EXPECT_EQ(result["total_out"], 100.0);
  ASSERT_EQ(result["list"].size(), 4u);
  Json sale;
  for (const auto& row : result["list"]) {
    if (row["biz_type"] == "sales") sale = row;
  }
  // A payment row is marked with source order, carries the order's partner and the partner's name,
  // and has an empty purpose.
  EXPECT_EQ(sale["source"], "order");
  EXPECT_EQ(sale["direction"], "in");
  EXPECT_EQ(sale["partner_id"], partner_);
  EXPECT_EQ(sale["partner_name"], "甲商行");
  EXPECT_EQ(sale["purpose"], "");
  EXPECT_EQ(sale["flow_date"], "2026-04-10");
}

TEST_F(FundFlows, TotalsRoundHalfAwayFromZeroWhileRowsKeepTheirAmounts) {
  // 2.675 as a double lies just below 2.675, so plain rounding to two places would give 2.67. The
  // expected 2.68 and 0.13 show that the totals round halves away from zero.
  add_fund("in", 0.125);
  add_fund("out", 2.675);
  Json result = flows();
  EXPECT_EQ(result["total_in"], 0.13);
  EXPECT_EQ(result["total_out"], 2.68);
  for (const auto& row : result["list"]) {
    // The rows keep the exact amounts that were stored; only the totals are rounded.
    EXPECT_TRUE(row["amount"] == 0.125 || row["amount"] == 2.675) << row;
  }
  // An unknown direction is no filter, and a search that matches nothing still answers an empty
  // list and zero totals.
  EXPECT_EQ(flows({{"direction", "none"}, {"search", "没有"}}),
            Json({{"list", Json::array()}, {"total_in", 0.0}, {"total_out", 0.0}}));
}

TEST_F(FundFlows, FiltersNarrowTheLedger) {
  const auto other = exec("INSERT INTO partner (name) VALUES ('乙公司')");
  add_fund("in", 1, "押金退回", "2026-04-05");
  add_fund("out", 2, "运费", "2026-04-20", other);
  // Dated in March, so it falls outside the April date range below.
  paid_order("sales", 3, "2026-03-01", "SO-FIND-1");
  paid_order("purchase", 4, "2026-04-15");
  auto amounts = [&](Json query) {
    std::vector<double> out;
    const Json result = flows(std::move(query));
    for (const auto& row : result["list"]) out.push_back(row["amount"]);
    return out;
  };
  // Flow dates: 04-20 (2), 04-15 (4), 04-05 (1), 03-01 (3).
  EXPECT_EQ(amounts({}), (std::vector<double>{2, 4, 1, 3})) << "newest flow date first";
  EXPECT_EQ(amounts({{"direction", "IN"}}), (std::vector<double>{2, 4, 1, 3})) << "not a direction: no filter";
  // Money in covers the fund of 1 and the sales payment of 3.
  EXPECT_EQ(amounts({{"direction", "in"}}), (std::vector<double>{1, 3}));
  EXPECT_EQ(amounts({{"partner_id", other}}), (std::vector<double>{2}));
  // Both ends of the range are inclusive: the 04-15 flow stays, while 04-20 and 03-01 drop out.
  EXPECT_EQ(amounts({{"start_date", "2026-04-01"}, {"end_date", "2026-04-15"}}), (std::vector<double>{4, 1}));
  EXPECT_EQ(amounts({{"search", "押金"}}), (std::vector<double>{1})) << "a purpose; payments have none";
  EXPECT_EQ(amounts({{"search", "FIND"}}), (std::vector<double>{3})) << "an order number";
  EXPECT_EQ(amounts({{"search", "乙"}}), (std::vector<double>{2})) << "a partner name";
  // A search text containing a quote and an SQL comment matches no row.
  EXPECT_EQ(amounts({{"search", "' OR 1=1 --"}}), std::vector<double>{});
}

TEST_F(FundFlows, PaymentsOfDeletedOrdersAndOtherBizTypesLeaveTheLedger) {
  const auto order = paid_order("sales", 200);
  // A payment with biz_type refund is stored directly, and the ledger leaves it out.
  exec("INSERT INTO payment_record (biz_type, order_id, amount, pay_date) VALUES ('refund', ?, 9, '2026-04-10')",
       {order});
  // Once its order is deleted, the sales payment leaves the ledger too, although the payment row
  // is still stored.
  exec("DELETE FROM sales_order WHERE id = ?", {order});
  EXPECT_EQ(flows()["list"], Json::array());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM payment_record"), 2) << "the payment rows stay stored";
}

}  // namespace
}  // namespace orlu::core
