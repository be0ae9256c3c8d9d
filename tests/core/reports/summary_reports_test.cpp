/*
 * Checks the summary reports over an optional date range: monthly totals of a year, per-product
 * sums of order lines, and per-customer or per-supplier order totals. An empty end of a range, or
 * an empty year, means no bound on that side. Missing products or partners keep their id and get a
 * fallback name. The last tests check the failure text and the use of the date index in query
 * plans.
 */
#include "core/reports/summary_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/reports/report_fixture.h"

namespace orlu::core {
namespace {

using testing::json_of;

class SummaryReportsTest : public testing::ReportTest {};

TEST_F(SummaryReportsTest, MonthlyPurchasesOnlyInMarchGiveOneRowWithNegativeProfit) {
  // Drafts count, so March 2026 has 100 + 50.5 = 150.5 bought over 4 + 1 pieces. With no sales,
  // its profit is 0 - 150.5.
  purchase("2026-03-02", 100, 4);
  purchase("2026-03-20", 50.5, 1, 0, 1, 0, 0);  // a draft counts too
  purchase("2025-03-20", 999, 9);
  sale("2025-12-31", 7, 1);
  auto data = json_of(report_monthly(db(), "2026"));
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0]["month"], "2026-03");
  EXPECT_DOUBLE_EQ(data[0]["purchase_amt"].get<double>(), 150.5);
  EXPECT_DOUBLE_EQ(data[0]["purchase_qty"].get<double>(), 5);
  EXPECT_EQ(data[0]["purchase_count"], 2);
  EXPECT_EQ(data[0]["sales_amt"].get<double>(), 0);
  EXPECT_EQ(data[0]["sales_count"], 0);
  EXPECT_DOUBLE_EQ(data[0]["profit"].get<double>(), -150.5);

  EXPECT_EQ(json_of(report_monthly(db(), "2024")), Json::array());
  // With no year every month comes back, oldest first; 2025-12 has only a sale of 7, so its profit
  // is 7.
  auto all = json_of(report_monthly(db(), ""));
  std::vector<std::string> months;
  for (const auto& m : all) months.push_back(m["month"].get<std::string>());
  EXPECT_EQ(months, (std::vector<std::string>{"2025-03", "2025-12", "2026-03"}));
  EXPECT_DOUBLE_EQ(all[1]["profit"].get<double>(), 7);
}

TEST_F(SummaryReportsTest, ByProductSumsLinesAsEnteredAndSortsBySales) {
  auto boxed = product("BOX");
  auto bought_only = product("BUY");
  auto gone = std::int64_t{4242};
  auto p1 = purchase("2026-03-01", 0);
  // Quantities are summed as entered, with no unit conversion: 24 bought, and 2 - 1 = 1 box sold
  // for 200 - 100 = 100.
  purchase_line(p1, boxed, 24, 120);  // pieces
  purchase_line(p1, bought_only, 3, 30);
  auto s1 = sale("2026-03-05", 0);
  sale_line(s1, boxed, 2, 200, 12);    // boxes of 12
  sale_line(s1, boxed, -1, -100, 12);  // a return lowers both
  sale_line(s1, gone, 1, 5);
  auto s2 = sale("2026-04-01", 0);  // outside the range
  sale_line(s2, bought_only, 1, 1000);

  // Profit is sales less purchase amounts: BOX gives 100 - 120 = -20 and BUY 0 - 30 = -30. Rows
  // sort by sales: 100, then the unknown product's 5, then 0.
  auto data = json_of(report_by_product(db(), "2026-03-01", "2026-03-31"));
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0]["product_id"], boxed);
  EXPECT_EQ(data[0]["product_code"], "BOX");
  EXPECT_EQ(data[0]["unit"], "个");
  EXPECT_DOUBLE_EQ(data[0]["purchase_qty"].get<double>(), 24);
  EXPECT_DOUBLE_EQ(data[0]["sales_qty"].get<double>(), 1);
  EXPECT_DOUBLE_EQ(data[0]["sales_amt"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(data[0]["profit"].get<double>(), -20);
  EXPECT_EQ(data[1]["product_id"], gone);
  EXPECT_EQ(data[1]["product_code"], "");
  EXPECT_EQ(data[1]["product_name"], "");
  EXPECT_EQ(data[2]["product_id"], bought_only);
  EXPECT_EQ(data[2]["sales_amt"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(data[2]["profit"].get<double>(), -30);

  // One end missing: every order counts; a one-day range covers that day.
  for (auto [from, to] : {std::pair{"", "2026-03-31"}, std::pair{"2026-03-01", ""}}) {
    // With one end open, the April sale of 1000 is included and puts BUY first.
    auto every = json_of(report_by_product(db(), from, to));
    ASSERT_EQ(every.size(), 3u);
    EXPECT_EQ(every[0]["product_id"], bought_only);
  }
  EXPECT_EQ(json_of(report_by_product(db(), "2026-04-01", "2026-04-01")).size(), 1u);
  EXPECT_EQ(json_of(report_by_product(db(), "2027-01-01", "2027-12-31")), Json::array());
}

TEST_F(SummaryReportsTest, ByCustomerAndSupplierNameMissingPartiesByFallback) {
  auto customer = partner("客户甲");
  sale("2026-03-01", 100, 2, customer);
  sale("2026-03-02", 30, 1, customer, 1, 0, 0);  // draft
  sale("2026-03-03", 500, 5, 0);
  sale("2026-03-04", 1, 1, 777);  // partner gone
  sale("2026-05-01", 9999, 1, customer);
  // Drafts count, so 客户甲 has 100 + 30 = 130 over 3 pieces. Rows sort by total, so the 500 without
  // a customer comes first, and the missing partner 777 keeps its id with the fallback name.
  auto data = json_of(report_by_customer(db(), "2026-03-01", "2026-03-31"));
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0]["party_id"], 0);
  EXPECT_EQ(data[0]["party_name"], "(无客户)");
  EXPECT_EQ(data[1]["party_name"], "客户甲");
  EXPECT_EQ(data[1]["order_count"], 2);
  EXPECT_DOUBLE_EQ(data[1]["total_amount"].get<double>(), 130);
  EXPECT_DOUBLE_EQ(data[1]["total_qty"].get<double>(), 3);
  EXPECT_EQ(data[2]["party_id"], 777);
  EXPECT_EQ(data[2]["party_name"], "(无客户)");
  // The open end includes the May sale of 9999, which puts 客户甲 first.
  EXPECT_EQ(json_of(report_by_customer(db(), "2026-03-01", ""))[0]["party_name"], "客户甲");

  purchase("2026-03-01", 10, 1, 0);
  auto suppliers = json_of(report_by_supplier(db(), "", ""));
  ASSERT_EQ(suppliers.size(), 1u);
  EXPECT_EQ(suppliers[0]["party_name"], "(无供应商)");
  EXPECT_EQ(json_of(report_by_supplier(db(), "2020-01-01", "2020-01-02")), Json::array());
}

TEST_F(SummaryReportsTest, PartyReportsFailWithTheDatabaseText) {
  exec("DROP TABLE partner");
  // Party reports fail with the database's own message when the partner table is gone.
  auto r = report_by_customer(db(), "", "");
  EXPECT_FALSE(r);
  EXPECT_NE(testing::error_text(r).find("no such table: partner"), std::string::npos) << testing::error_text(r);
  // The overview reports leave a failing side out.
  exec("DROP TABLE sales_order_item");
  purchase("2026-03-01", 10);
  // Without the sales lines table, monthly still gives the purchase month and by-product still
  // succeeds.
  EXPECT_EQ(json_of(report_monthly(db(), "")).size(), 1u);
  EXPECT_TRUE(testing::succeeded(report_by_product(db(), "", "")));
}

TEST_F(SummaryReportsTest, BoundedReadsUseTheDateIndex) {
  for (auto sql : {summary_sql::kPurchaseByProductInRange, summary_sql::kSalesByProductInRange,
                   summary_sql::kByCustomerInRange, summary_sql::kBySupplierInRange}) {
    const auto text = plan(sql, {"2026-03-01", "2026-03-31"});
    // "_order_date" matches either order-date index.
    EXPECT_NE(text.find("_order_date"), std::string::npos) << text;
    EXPECT_EQ(text.find("SCAN i"), std::string::npos) << text;
  }
  for (auto sql : {summary_sql::kPurchaseMonthlyOfYear, summary_sql::kSalesMonthlyOfYear}) {
    // The monthly statements take the year as their only parameter.
    const auto text = plan(sql, {"2026"});
    EXPECT_NE(text.find("_order_date"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orlu::core
