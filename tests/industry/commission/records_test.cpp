// The record list with its totals and the summary per employee.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/commission/commission_fixture.h"

namespace orlu::industry::commission {
namespace {

class Records : public testing::CommissionTest {
 protected:
  // Writes a commission row directly, without a calculation, so each test sets exact bases,
  // amounts, statuses and dates, all on order 1.
  void add(const std::string& order_no, std::int64_t member, const std::string& name, double base, double amount,
           std::int64_t status, const std::string& date, std::int64_t product = 0, std::int64_t rule_id = 0) {
    exec(
        "INSERT INTO commission_record (order_id, order_no, product_id, member_id, member_name, rule_id, base_amount, "
        "amount, status, biz_date) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {order_no, product, member, name, rule_id, base, amount, status, date});
  }
  // Answers the listed amounts in list order, which serves the cases as a fingerprint of both the
  // filter and the sort.
  std::vector<double> listed(const Json& filter) {
    PsiResult r = action("ListCommissionRecords", filter);
    EXPECT_TRUE(r.success) << r.message;
    std::vector<double> amounts;
    for (const auto& row : r.data["list"]) amounts.push_back(row["amount"].get<double>());
    return amounts;
  }
};

TEST_F(Records, ListFiltersAndTotals) {
  EXPECT_EQ(action("ListCommissionRecords").data,
            (Json{{"list", Json::array()}, {"total_base", 0.0}, {"total_amount", 0.0}}));
  const auto pen = add_product("笔");
  const auto rule_id = rule({{"name", "基础"}, {"rate", 1}});
  add("SO-001", 7, "小王", 100, 1, 0, "2024-03-01", pen, rule_id);
  add("SO-002", 7, "小王", 200, 2, 1, "2024-03-10");
  add("SO-10%", 8, "小李", 300, 3, 0, "2024-03-20");

  // Params that are not an object still list everything. Rows come newest first, so the third is
  // SO-001, with its product and rule names joined.
  PsiResult all = action("ListCommissionRecords", "not an object");
  ASSERT_TRUE(all.success) << "a list goes on with zero values";
  ASSERT_EQ(all.data["list"].size(), 3u);
  EXPECT_EQ(all.data["list"][2]["product_name"], "笔");
  EXPECT_EQ(all.data["list"][2]["rule_name"], "基础");
  EXPECT_EQ(all.data["total_base"], 600.0);
  EXPECT_EQ(all.data["total_amount"], 6.0);
  EXPECT_EQ(all.data["list"][0].size(), 20u);

  // Order numbers match as substrings, so 00 finds SO-001 and SO-002, and % is matched literally.
  // Date bounds include their own day, and status 5 filters nothing.
  const std::vector<std::pair<Json, std::vector<double>>> cases = {
      {{{"member_id", 7}}, {2, 1}},
      {{{"order_no", "00"}}, {2, 1}},
      {{{"order_no", "%"}}, {3}},  // the keyword matches itself
      {{{"date_from", "2024-03-10"}}, {3, 2}},
      {{{"date_to", "2024-03-10"}}, {2, 1}},
      {{{"status", 0}}, {3, 1}},
      {{{"status", 1}}, {2}},
      {{{"status", 5}}, {3, 2, 1}},
      {{{"member_id", 7}, {"status", 0}, {"date_from", "2024-03-01"}, {"date_to", "2024-03-01"}}, {1}},
  };
  for (const auto& [filter, want] : cases) EXPECT_EQ(listed(filter), want) << filter;

  action("DeleteCommissionRule", Json{{"id", rule_id}});
  EXPECT_EQ(action("ListCommissionRecords").data["list"][2]["rule_name"], "") << "a deleted rule leaves no name";
}

// 501 rows share one date, with amounts 1 to 501. The list keeps the 500 newest first, so the row
// of amount 1 is the one dropped.
TEST_F(Records, ListKeepsThe500Newest) {
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
      "INSERT INTO commission_record (order_id, order_no, member_id, amount, biz_date) "
      "SELECT 1, 'SO', 7, i, '2024-03-01' FROM n");
  PsiResult r = action("ListCommissionRecords");
  ASSERT_EQ(r.data["list"].size(), 500u);
  EXPECT_EQ(r.data["list"][0]["amount"], 501.0);
  EXPECT_EQ(r.data["list"][499]["amount"], 2.0);
}

// Summary rows group by member id and name together and include settled rows; here they come out
// by falling total amount. The filter for member 7 from 2024-03-05 keeps only the settled 2.
TEST_F(Records, SummaryPerEmployee) {
  EXPECT_EQ(action("CommissionSummary").data, Json::array());
  add("SO-1", 7, "小王", 100, 1, 0, "2024-03-01");
  add("SO-2", 7, "小王", 200, 2, 1, "2024-03-10");
  add("SO-3", 8, "小李", 500, 5, 0, "2024-03-20");
  add("SO-4", 8, "李", -100, -1, 0, "2024-03-20");  // another name: a row of its own
  Json rows = action("CommissionSummary").data;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Json{{"member_id", 8},
                           {"member_name", "小李"},
                           {"total_base", 500.0},
                           {"total_amount", 5.0},
                           {"record_count", 1}}));
  EXPECT_EQ(rows[1], (Json{{"member_id", 7},
                           {"member_name", "小王"},
                           {"total_base", 300.0},
                           {"total_amount", 3.0},
                           {"record_count", 2}}));
  EXPECT_EQ(rows[2]["member_name"], "李");
  rows = action("CommissionSummary", Json{{"member_id", 7}, {"date_from", "2024-03-05"}}).data;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["total_amount"], 2.0);
}

}  // namespace
}  // namespace orlu::industry::commission
