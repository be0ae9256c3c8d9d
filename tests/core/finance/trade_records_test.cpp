// The trade records of a partner: both kinds of order, merged by date.
#include "core/finance/trade_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

// Each test starts from the master-data book with the finance bindings added; orders go straight
// into their tables with a total of 10.
class TradeRecords : public orlu::testing::MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    bind_area(register_finance_bindings);
  }
  std::int64_t add(const std::string& table, std::int64_t partner, const std::string& date) {
    // The partner column depends on the table; order numbers are the table name plus a counter
    // shared by both tables.
    const std::string party = table == "sales_order" ? "customer_id" : "supplier_id";
    return exec("INSERT INTO " + table + " (order_no, " + party + ", order_date, total_amount) VALUES (?, ?, ?, 10)",
                {table + std::to_string(++n_), partner, date});
  }
  Json records(std::int64_t partner) { return call("PsiPartnerTradeRecords", Json::array({partner}))["data"]; }
  // "kind id" of every row.
  std::vector<std::string> keys(std::int64_t partner) {
    std::vector<std::string> out;
    for (const auto& r : records(partner)) {
      out.push_back(r["kind"].get<std::string>() + " " + std::to_string(r["order_id"].get<std::int64_t>()));
    }
    return out;
  }

 private:
  int n_ = 0;
};

TEST_F(TradeRecords, BothKindsMergeByDateThenByHigherId) {
  add("purchase_order", 7, "2026-01-05");  // purchase 1
  add("sales_order", 7, "2026-01-05");     // sale 1
  add("sales_order", 7, "2026-01-09");     // sale 2
  add("purchase_order", 7, "2026-01-05");  // purchase 2
  add("purchase_order", 8, "2026-02-01");  // another partner's
  add("sales_order", 8, "2026-01-03");     // sale 3, as customer of partner 8
  // Newest date first, then higher id: sale 2 is dated 01-09, and purchase 2 has the highest id of
  // the 01-05 orders. Purchase 1 and sale 1 tie on date and id.
  EXPECT_EQ(keys(7), (std::vector<std::string>{"sale 2", "purchase 2", "purchase 1", "sale 1"}))
      << "same date and id: purchase first";
  // Partner 8 appears as both supplier and customer, and both orders are listed.
  EXPECT_EQ(keys(8), (std::vector<std::string>{"purchase 3", "sale 3"}));
  EXPECT_EQ(records(99), Json::array());

  // NULL paid amount, payment status and audit status must read as 0.
  exec("UPDATE sales_order SET paid_amount = NULL, payment_status = NULL, audit_status = NULL WHERE id = 2");
  Json first = records(7)[0];
  EXPECT_EQ(first["kind"], "sale");
  EXPECT_EQ(first["order_date"], "2026-01-09");
  EXPECT_EQ(first["total_amount"], 10.0);
  EXPECT_EQ(first["paid_amount"], 0.0);
  EXPECT_EQ(first["audit_status"], 0);
  EXPECT_EQ(first["payment_status"], 0);
  EXPECT_FALSE(first["created_at"].get<std::string>().empty());
}

TEST_F(TradeRecords, EachKindIsLimitedToItsFiveHundredHighestIds) {
  // This inserts 600 purchase orders for partner 3, ids 1 to 600, all dated 2026-01-01.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "INSERT INTO purchase_order (order_no, supplier_id, order_date) SELECT 'P' || i, 3, '2026-01-01' FROM n");
  exec("UPDATE purchase_order SET order_date = '2025-01-01' WHERE id = 600");  // entered late, dated early
  add("sales_order", 3, "2026-01-01");
  Json list = records(3);
  // The 500 purchases with ids 101 to 600 plus the single sale.
  ASSERT_EQ(list.size(), 501u);
  EXPECT_EQ(list[0]["kind"], "purchase");
  // Id 600 is dated earlier, so 599 comes first.
  EXPECT_EQ(list[0]["order_id"], 599);
  // Positions 0 to 498 hold ids 599 down to 101.
  EXPECT_EQ(list[498]["order_id"], 101);
  EXPECT_EQ(list[499]["kind"], "sale") << "the same date, the lowest id";
  EXPECT_EQ(list[500]["order_id"], 600) << "kept by id, sorted last by date";
}

TEST_F(TradeRecords, AFailingQueryNamesItsKind) {
  exec("ALTER TABLE sales_order RENAME TO sales_order_gone");
  Json r = call("PsiPartnerTradeRecords", Json::array({1}));
  EXPECT_EQ(r["success"], false);
  // The message must start with the sales query's failure prefix, followed by the database error.
  EXPECT_EQ(r["message"].get<std::string>().rfind("查询销售单失败: ", 0), 0u) << r;
}

}  // namespace
}  // namespace orlu::core
