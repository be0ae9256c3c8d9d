// The eyewear report and business analysis: which rows each figure takes for
// a date range, the figures that ignore it, and figures whose query fails.
#include "industry/eyewear/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "industry/eyewear/eyewear_fixture.h"

namespace orlu::industry::eyewear {
namespace {

class EyewearReport : public EyewearTest {
 protected:
  Json report(const Json& params = Json::object()) { return figures("GetEyewearReport", params); }
  Json analysis(const Json& params = Json::object()) { return figures("GetEyewearAnalysis", params); }
  // Runs one action and fails the test unless it answers success with an empty message. Every
  // figure read through report() or analysis() therefore comes from a call that reported no error,
  // even when a table behind one figure is gone, as in the last test. Only the data member is
  // returned.
  Json figures(std::string_view action, const Json& params) {
    auto out = call(action, params);
    EXPECT_TRUE(out.success) << out.message;
    EXPECT_EQ(out.message, "");
    return out.data;
  }

  // Inserts a prescription of customer 1 on the given date; an empty optometrist is stored as
  // empty text. The value exec returns is what processing() takes as the prescription id.
  std::int64_t prescription(const std::string& date, const std::string& optometrist = "") {
    return exec("INSERT INTO prescription (rx_no, customer_id, optometrist, rx_date) VALUES (?, 1, ?, ?)",
                {"RX" + std::to_string(++rx_), optometrist, date});
  }
  // Inserts a processing order on prescription rx. A test passes rx 0 for an order that matches no
  // prescription.
  std::int64_t processing(std::int64_t rx, const std::string& date, const std::string& status, double amount,
                          const std::string& mode = "self") {
    return exec(
        "INSERT INTO processing_order (order_no, prescription_id, order_date, status, process_mode, final_amount) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {"JG" + std::to_string(++orders_), rx, date, status, mode, amount});
  }
  // Runs a one-value query, such as SQLite's date('now'), and returns it as text.
  std::string text_of(std::string_view sql) { return scalar(sql).as_text(); }

  // Counters behind the rx_no and order_no texts, so every prescription and processing order
  // inserted in one test gets a distinct number.
  std::int64_t rx_ = 0;
  std::int64_t orders_ = 0;
};

TEST_F(EyewearReport, ProcessingOrdersAndTheirConversion) {
  const auto rx1 = prescription("2026-12-01", "王医生");
  const auto rx2 = prescription("2026-12-05", "");
  prescription("2026-12-06", "王医生");
  processing(rx1, "2026-12-01", "done", 500);
  processing(rx1, "2026-12-02", "pending", 300, "outsource");
  processing(rx1, "2026-12-02", "cancelled", 1000);
  processing(rx2, "2026-12-06", "cancelled", 200);
  processing(0, "2026-12-07", "picked_up", 50);

  // The report counts every order whatever its status. Its total is 500 + 300 + 1000 + 200 + 50 =
  // 2050, with both cancelled orders included.
  const Json r = report();
  EXPECT_EQ(r["rx_count"], 3);
  EXPECT_EQ(r["order_count"], 5);
  EXPECT_EQ(r["order_total"], 2050.0);
  EXPECT_EQ(unordered(r["order_status_counts"]),
            unordered({{"done", 1}, {"pending", 1}, {"cancelled", 2}, {"picked_up", 1}}));
  EXPECT_EQ(unordered(r["process_mode_counts"]), unordered({{"self", 4}, {"outsource", 1}}));

  const Json a = analysis();
  EXPECT_EQ(a["rx_count"], 3);
  // rx1 once with its two live orders; the cancelled ones nowhere.
  EXPECT_EQ(a["converted_rx"], 1);
  // The deals are rx1's done 500 and pending 300, so the amount is 800. The picked_up 50 on
  // prescription 0 is not among them.
  EXPECT_EQ(a["deal_orders"], 2);
  EXPECT_EQ(a["deal_amount"], 800.0);
  // Prescriptions group by optometrist. The named one has rx1 and the third prescription (2 rx)
  // and rx1's 2 deals. rx2's empty name lists as 未记录, and its only order is cancelled, so it has
  // no deal.
  EXPECT_EQ(a["optometrists"],
            Json::array({
                {{"optometrist", "王医生"}, {"rx_count", 2}, {"deal_count", 2}, {"deal_amount", 800.0}},
                {{"optometrist", "未记录"}, {"rx_count", 1}, {"deal_count", 0}, {"deal_amount", 0.0}},
            }));
}

TEST_F(EyewearReport, RangesAreInclusiveAndAnEmptyBoundIsNone) {
  const auto rx1 = prescription("2026-12-01");
  const auto rx2 = prescription("2026-12-05");
  processing(rx1, "2026-12-01", "done", 100);
  processing(rx2, "2026-12-05", "done", 10);
  struct Case {
    const char* from;
    const char* to;
    int rx_count;
    int order_count;
    double deal_amount;
  };
  // A from of 12-02 with no to keeps only rx2 of 12-05 and its 10. A to of 12-04 keeps rx1 and its
  // 100. 12-05..12-05 shows that both ends count. A from after the to (12-06 > 12-01) matches
  // nothing. deal_amount follows the same range as the counts.
  const Case cases[] = {
      {"", "", 2, 2, 110},           {"2026-12-01", "2026-12-05", 2, 2, 110}, {"2026-12-02", "", 1, 1, 10},
      {"", "2026-12-04", 1, 1, 100}, {"2026-12-05", "2026-12-05", 1, 1, 10},  {"2026-12-06", "2026-12-01", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Json range = {{"date_from", c.from}, {"date_to", c.to}};
    const Json r = report(range);
    EXPECT_EQ(r["rx_count"], c.rx_count) << range;
    EXPECT_EQ(r["order_count"], c.order_count) << range;
    EXPECT_EQ(analysis(range)["deal_amount"], c.deal_amount) << range;
  }
  // Text that does not decode, or bounds of another type, is no range.
  for (const char* params : {"", "not json", R"({"date_from":20261206,"date_to":null})"}) {
    // These params reach the action as raw text. Each one still answers with both prescriptions,
    // as when no range is given.
    EXPECT_EQ(Json(call_text("GetEyewearReport", params)).at("data").at("rx_count"), 2) << params;
  }
}

TEST_F(EyewearReport, AnInvertedRangeEmptiesOnlyTheRangedFigures) {
  add_member(7, "张三");
  add_member(8, "李四", "", "", 0);
  // Member 7 recharges 100 and 20.5, so card_total_recharged is 120.5; the consume row does not
  // add to it.
  exec(
      "INSERT INTO vip_balance_log (member_id, biz_type, amount, balance_after) VALUES (7, 'recharge', 100, 100), "
      "(7, 'consume', -30, 70), (7, 'recharge', 20.5, 90.5)");
  exec("INSERT INTO product (id, code, name) VALUES (1001, 'T1001', '镜片A')");
  exec("INSERT INTO product_sku (id, product_id, attr1_value, attr2_value) VALUES (1, 1001, '-1.00', '-0.50')");
  // One SKU holds 4 and 3 in two warehouses and lists once with quantity 7.
  exec("INSERT INTO stock_sku (product_id, sku_id, warehouse_id, quantity) VALUES (1001, 1, 1, 4), (1001, 1, 2, 3)");
  // A prescription dated today lands in rx_trend, whose window is not the requested range.
  const auto rx = prescription(text_of("SELECT date('now')"));
  processing(rx, "2026-12-01", "done", 100);
  exec("INSERT INTO customer_eyewear (customer_id, next_review_date) VALUES (7, '2026-12-01')");
  exec("INSERT INTO member_visit (member_id, visit_date, next_visit_date) VALUES (7, '2026-12-01', '2026-12-01')");

  const Json all = report();
  const Json inverted = report({{"date_from", "9999-12-31"}, {"date_to", "0000-01-01"}});
  // These five figures ignore date_from and date_to. A range that matches nothing therefore leaves
  // them equal to the unranged report.
  for (const char* key : {"active_cards", "card_balance", "card_total_recharged", "top_stock_skus", "rx_trend"}) {
    EXPECT_EQ(inverted[key], all[key]) << key;
  }
  EXPECT_EQ(all["active_cards"], 1);
  EXPECT_EQ(all["card_balance"], 12.5);
  EXPECT_EQ(all["card_total_recharged"], 120.5);
  EXPECT_EQ(all["top_stock_skus"],
            Json::array({{{"product_name", "镜片A"}, {"sph", "-1.00"}, {"cyl", "-0.50"}, {"quantity", 7.0}}}));
  EXPECT_EQ(all["rx_trend"].size(), 1u);
  // The ranged figures fall to zero or empty objects; their keys stay present.
  EXPECT_EQ(inverted["rx_count"], 0);
  EXPECT_EQ(inverted["order_count"], 0);
  EXPECT_EQ(inverted["order_total"], 0.0);
  EXPECT_EQ(inverted["order_status_counts"], Json::object());
  EXPECT_EQ(inverted["process_mode_counts"], Json::object());

  // All ten analysis keys read zero or empty arrays. The order, review and visit rows of
  // 2026-12-01 count for nothing under this range.
  const Json a = analysis({{"date_from", "9999-12-31"}, {"date_to", "0000-01-01"}});
  EXPECT_EQ(a, Json({{"rx_count", 0},
                     {"converted_rx", 0},
                     {"deal_orders", 0},
                     {"deal_amount", 0.0},
                     {"categories", Json::array()},
                     {"optometrists", Json::array()},
                     {"due_reviews", 0},
                     {"visited_reviews", 0},
                     {"planned_visits", 0},
                     {"completed_visits", 0}}));
}

TEST_F(EyewearReport, CategoriesCostTheBaseQuantityAtTodaysCost) {
  // Category 902 has an empty name, product 1002 uses category 0 and 1004 a category id with no
  // row. All three end up under 未分类 below.
  exec("INSERT INTO product_category (id, name) VALUES (901, '隐形眼镜'), (902, '')");
  exec(
      "INSERT INTO product (id, code, name, category_id) VALUES (1001, 'T1', '日抛', 901), (1002, 'T2', '镜布', 0), "
      "(1003, 'T3', '镜盒', 902), (1004, 'T4', '旧品', 999)");
  // Today's cost per piece in warehouse 1; none for 1003, another in warehouse 2.
  exec(
      "INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (1001, 1, 100, 5), (1002, 1, 9, 1), "
      "(1001, 2, 1, 50)");
  exec(
      "INSERT INTO sales_order (id, order_no, warehouse_id, order_date, status) VALUES "
      "(1, 'XS1', 1, '2026-12-01', 1), (2, 'XS2', 1, '2026-12-02', 1), (3, 'XS3', 1, '2026-12-02', 0), "
      "(4, 'XS4', 1, '2026-11-30', 1)");
  struct Line {
    std::int64_t order;
    std::int64_t product;
    double quantity;
    double unit_factor;
    double amount;
  };
  const Line lines[] = {
      {1, 1001, 2, 12, 300},    // 2 boxes of 12 pieces at 5: cost 120
      {2, 1001, -1, 12, -150},  // a returned box reduces every sum
      {1, 1002, 3, 0, 30},      // a factor of 0 counts as 1
      {1, 1003, 1, 1, 20},      // no stock row: no cost
      {2, 1004, 2, 1, 8},       // a missing category
      {3, 1001, 5, 1, 999},     // voided order
      {4, 1001, 5, 1, 999},     // outside the range
  };
  for (const auto& l : lines) {
    exec("INSERT INTO sales_order_item (order_id, product_id, quantity, unit_factor, amount) VALUES (?, ?, ?, ?, ?)",
         {l.order, l.product, l.quantity, l.unit_factor, l.amount});
  }
  // 隐形眼镜 costs 2 × 12 = 24 and −1 × 12 = −12 pieces at 5, giving cost 120 − 60 = 60 and amount 300
  // − 150 = 150. Its qty is 2 − 1 = 1 in sale units. 未分类 sums amount 30 + 20 + 8 = 58 and qty 3 +
  // 1 + 2 = 6. Its only cost is 1002's 3 × 1 × 1 = 3. Warehouse 2's cost of 50 never applies,
  // since every order is in warehouse 1.
  EXPECT_EQ(analysis({{"date_from", "2026-12-01"}, {"date_to", "2026-12-31"}})["categories"],
            Json::array({
                {{"category", "隐形眼镜"}, {"amount", 150.0}, {"cost", 60.0}, {"profit", 90.0}, {"qty", 1.0}},
                {{"category", "未分类"}, {"amount", 58.0}, {"cost", 3.0}, {"profit", 55.0}, {"qty", 6.0}},
            }));
  // Keeps only order 1's line of 1001. The unranged analysis then has one category, because order
  // 4's line is deleted too.
  exec("DELETE FROM sales_order_item WHERE order_id <> 1 OR product_id <> 1001");
  EXPECT_EQ(
      analysis()["categories"],
      Json::array({{{"category", "隐形眼镜"}, {"amount", 300.0}, {"cost", 120.0}, {"profit", 180.0}, {"qty", 2.0}}}));
}

TEST_F(EyewearReport, TheTrendRunsFromTheUtcDateSevenDaysBack) {
  const std::string first = text_of("SELECT date('now', '-7 days')");
  const std::string future = text_of("SELECT date('now', '+30 days')");
  prescription(text_of("SELECT date('now', '-8 days')"));
  prescription(first);
  prescription(future);
  prescription(future);
  // rx_trend ignores the requested 2000 range and starts at SQLite's UTC date('now', '-7 days').
  // The day eight back drops out, future dates stay, and two prescriptions on one day count 2.
  EXPECT_EQ(report({{"date_from", "2000-01-01"}, {"date_to", "2000-01-02"}})["rx_trend"],
            Json::array({{{"day", first}, {"count", 1}}, {{"day", future}, {"count", 2}}}));
}

TEST_F(EyewearReport, ReviewsAndVisitsDueInTheRange) {
  exec(
      "INSERT INTO customer_eyewear (customer_id, next_review_date, review_status) VALUES "
      "(1, '2026-12-10', 'visited'), (2, '2026-12-11', 'pending'), (3, '', 'visited'), (4, '2027-01-10', 'visited')");
  // Member 7 planned a visit on 12-10 and came back (any later record counts);
  // member 8's plan has no later record of member 8, only one of member 7.
  exec(
      "INSERT INTO member_visit (id, member_id, visit_date, next_visit_date) VALUES "
      "(1, 7, '2026-11-01', '2026-12-10'), (2, 8, '2026-11-02', '2026-12-12'), (3, 7, '2026-10-01', ''), "
      "(4, 7, '2026-11-05', '2027-03-01')");
  const Json a = analysis({{"date_from", "2026-12-01"}, {"date_to", "2026-12-31"}});
  // December holds the reviews due 12-10 and 12-11, and only the first is visited.
  EXPECT_EQ(a["due_reviews"], 2);
  EXPECT_EQ(a["visited_reviews"], 1);
  // The planned visits are record 1 (12-10) and record 2 (12-12). Only record 1 has a later record
  // of its own member (record 4), so 1 visit is completed.
  EXPECT_EQ(a["planned_visits"], 2);
  EXPECT_EQ(a["completed_visits"], 1);
  const Json all = analysis();
  // Unranged, the empty review date is still not due. That gives 3 due, and 2 visited counting
  // 2027-01-10.
  EXPECT_EQ(all["due_reviews"], 3);
  EXPECT_EQ(all["visited_reviews"], 2);
  // Unranged adds record 4's plan for 2027-03-01, which no later record of member 7 follows.
  // Record 3's empty next date plans nothing.
  EXPECT_EQ(all["planned_visits"], 3);
  EXPECT_EQ(all["completed_visits"], 1);
}

TEST_F(EyewearReport, TopStockListsTenActiveSkusByTheirStock) {
  exec("INSERT INTO product (id, code, name) VALUES (1001, 'T1', '镜片A')");
  // SKU i holds i pieces in warehouse 1. SKU 12 points at product 4242, which has no row, and SKU
  // 11 has status 0.
  for (int i = 1; i <= 12; ++i) {
    exec("INSERT INTO product_sku (id, product_id, attr1_value, attr2_value, status) VALUES (?, ?, ?, '', ?)",
         {i, i == 12 ? 4242 : 1001, "-" + std::to_string(i) + ".00", i == 11 ? 0 : 1});
    exec("INSERT INTO stock_sku (product_id, sku_id, warehouse_id, quantity) VALUES (1001, ?, 1, ?)", {i, i});
  }
  exec("INSERT INTO product_sku (id, product_id, attr1_value) VALUES (13, 1001, '-13.00')");  // no stock rows
  const Json top = report()["top_stock_skus"];
  // At most ten rows are listed: 12, then 10 down to 2. SKU 1, with the least stock, and SKU 13,
  // with no stock rows, drop out.
  ASSERT_EQ(top.size(), 10u);
  // 12 (its product gone) first, 11 inactive left out, then 10 down to 2.
  EXPECT_EQ(top[0], Json({{"product_name", ""}, {"sph", "-12.00"}, {"cyl", ""}, {"quantity", 12.0}}));
  EXPECT_EQ(top[1]["sph"], "-10.00");
  EXPECT_EQ(top[9]["sph"], "-2.00");
}

TEST_F(EyewearReport, AFailingFigureReadsAsZeroOrEmpty) {
  add_member(7, "张三");
  prescription("2026-12-01");
  // Dropping two tables makes the queries of their figures fail. report() and analysis() still
  // succeed with an empty message, and only the figures over those tables read 0 or empty.
  exec("DROP TABLE vip_balance_log");
  exec("DROP TABLE processing_order");
  const Json r = report();
  EXPECT_EQ(r["rx_count"], 1);
  EXPECT_EQ(r["active_cards"], 1);
  // active_cards still reads 1, while the recharged total over the dropped log reads 0.
  EXPECT_EQ(r["card_total_recharged"], 0.0);
  EXPECT_EQ(r["order_count"], 0);
  EXPECT_EQ(r["order_total"], 0.0);
  EXPECT_EQ(r["order_status_counts"], Json::object());
  const Json a = analysis();
  EXPECT_EQ(a["rx_count"], 1);
  EXPECT_EQ(a["converted_rx"], 0);
  // The list empties once processing_order is gone, although one prescription exists.
  EXPECT_EQ(a["optometrists"], Json::array());
}

}  // namespace
}  // namespace orlu::industry::eyewear
