// Stock alert settings (saved once per product, strict about their
// parameters) and the evaluation of the active ones into current alerts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "base/clock.h"
#include "lens_fixture.h"
#include "test_support.h"

namespace orlu::industry::eyewear {
namespace {

class StockAlerts : public LensBookTest {
 protected:
  // UTC0 pins local time to UTC, so the fixed clock below falls on the same calendar day wherever
  // the test runs.
  orlu::testing::ScopedTimeZone utc_{"UTC0"};
  // Noon on 2026-03-10; expiry cut-offs and days_left are counted from this instant.
  ScopedClock clock_{[] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours{12}; }};

  // Fails the test unless the whole answer is success with the message 已保存.
  void save(const Json& setting) {
    auto out = call("SaveStockAlertConfig", to_text(setting));
    EXPECT_EQ(Json(out), Json({{"success", true}, {"message", "已保存"}})) << setting;
  }
};

TEST_F(StockAlerts, SaveKeepsOneRowPerProductWithDefaultsForWhatIsOff) {
  // A product id without product row: the name reads empty.
  const std::int64_t kGone = 9007;
  // The unknown alert_mode "x" saves as "series". Every field left out takes its default:
  // thresholds 0, expiry_warn_days 90 and is_active 0.
  save({{"product_id", kGone}, {"alert_mode", "x"}});
  auto listed = data_of("ListStockAlertConfigs", Json::object());
  ASSERT_EQ(listed.size(), 1u);
  const auto first_id = listed[0]["id"];
  const auto created = listed[0]["created_at"];
  EXPECT_EQ(listed[0], Json({{"id", first_id},
                             {"product_id", kGone},
                             {"product_name", ""},
                             {"alert_mode", "series"},
                             {"series_min_total", 0},
                             {"series_min_variety", 0},
                             {"sku_min_qty", 0},
                             {"expiry_warn_days", 90},
                             {"is_active", 0},
                             {"created_at", created}}));

  // Saving the product again replaces the values of the same row.
  save({{"product_id", kGone},
        {"id", 555},
        {"alert_mode", "sku"},
        {"series_min_total", 5},
        {"series_min_variety", 2},
        {"sku_min_qty", 3},
        {"expiry_warn_days", -4},
        {"is_active", 1}});
  auto p = product("月抛隐形");
  save({{"product_id", p}, {"alert_mode", "series"}, {"expiry_warn_days", 30}});
  listed = data_of("ListStockAlertConfigs", Json::object());
  ASSERT_EQ(listed.size(), 2u);
  // p's row, added after kGone's, lists first.
  EXPECT_EQ(listed[0]["product_id"], p);
  EXPECT_EQ(listed[0]["product_name"], "月抛隐形");
  EXPECT_EQ(listed[0]["expiry_warn_days"], 30);
  // The save with id 555 kept this row's id and created_at. Its expiry_warn_days of −4 reads back
  // as 90.
  EXPECT_EQ(listed[1], Json({{"id", first_id},
                             {"product_id", kGone},
                             {"product_name", ""},
                             {"alert_mode", "sku"},
                             {"series_min_total", 5},
                             {"series_min_variety", 2},
                             {"sku_min_qty", 3},
                             {"expiry_warn_days", 90},
                             {"is_active", 1},
                             {"created_at", created}}));
}

TEST_F(StockAlerts, SaveAndDeleteRefuseWhatTheyCannotRead) {
  // Text that is not an object with a positive integer product_id is refused. So is a field of the
  // wrong type: a string, 7.5, or even 7e0 and 1.0, or a boolean is_active. Each case gets the
  // same message, and no row is written.
  for (const char* text :
       {"not json", "", "[]", R"({"product_id":0})", R"({"product_id":-3})", "{}", R"({"product_id":"7"})",
        R"({"product_id":7.5})", R"({"product_id":7,"sku_min_qty":"3"})", R"({"product_id":7,"alert_mode":1})",
        R"({"product_id":7,"is_active":true})", R"({"product_id":7,"is_active":1.0})", R"({"product_id":7e0})"}) {
    EXPECT_EQ(Json(call("SaveStockAlertConfig", text)),
              Json({{"success", false}, {"message", "参数错误：需要 product_id"}}))
        << text;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_alert_config").as_int(), 0);

  save({{"product_id", 7}});
  auto id = scalar("SELECT id FROM stock_alert_config").as_int();
  // Delete takes only a positive integer id.
  for (const char* text : {"{}", "", R"({"id":0})", R"({"id":-1})", R"({"id":"1"})"}) {
    EXPECT_EQ(Json(call("DeleteStockAlertConfig", text)), Json({{"success", false}, {"message", "参数错误：需要 id"}}))
        << text;
  }
  // An id with no row still answers success and deletes nothing.
  EXPECT_EQ(Json(call("DeleteStockAlertConfig", to_text(Json{{"id", id + 100}}))),
            Json({{"success", true}, {"message", "已删除"}}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_alert_config").as_int(), 1);
  EXPECT_EQ(Json(call("DeleteStockAlertConfig", to_text(Json{{"id", id}}))),
            Json({{"success", true}, {"message", "已删除"}}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_alert_config").as_int(), 0);
}

TEST_F(StockAlerts, SeriesSettingsJudgeTotalAndVariety) {
  // The series empty has no SKUs. lens has a with 2 + 3 = 5 across two warehouses, −2.00 with no
  // stock, and a status-0 SKU holding 50.
  auto empty = product("空系列");
  auto lens = product("单光镜片");
  auto a = sku(lens, "-1.00", "0.00");
  sku(lens, "-2.00", "0.00");
  auto unused = sku(lens, "-3.00", "0.00", 0);
  stock(a, 1, 2);
  stock(a, 2, 3);
  stock(unused, 1, 50);
  save({{"product_id", empty}, {"alert_mode", "series"}, {"series_min_total", 10}, {"is_active", 1}});
  save({{"product_id", lens},
        {"alert_mode", "series"},
        {"series_min_total", 6},
        {"series_min_variety", 3},
        {"is_active", 1}});
  auto alerts = data_of("GetStockAlerts", Json::object());
  // Totals: empty has 0 < 10, and lens has 5 < 6 without the status-0 SKU's 50. Variety counts
  // only a, giving 1 < 3. empty's variety minimum of 0 raises nothing. current is a double for the
  // total and an integer for the variety.
  EXPECT_EQ(alerts, Json::parse(R"([
    {"type":"series_total","product_id":)" +
                                std::to_string(empty) + R"(,"product_name":"空系列","current":0.0,"threshold":10},
    {"type":"series_total","product_id":)" +
                                std::to_string(lens) + R"(,"product_name":"单光镜片","current":5.0,"threshold":6},
    {"type":"series_variety","product_id":)" +
                                std::to_string(lens) + R"(,"product_name":"单光镜片","current":1,"threshold":3}
  ])"));

  // Thresholds of 0 switch the checks off; inactive settings say nothing.
  save({{"product_id", lens}, {"alert_mode", "series"}, {"is_active", 1}});
  save({{"product_id", empty}, {"alert_mode", "series"}, {"series_min_total", 10}, {"is_active", 0}});
  EXPECT_EQ(data_of("GetStockAlerts", Json::object()), Json::array());
}

TEST_F(StockAlerts, SkuSettingsJudgeEachSkuInUse) {
  auto lens = product("单光镜片");
  auto low = sku(lens, "-2.00", "-0.50");
  auto enough = sku(lens, "-1.00", "0.00");
  auto negative = sku(lens, "0.00", "0.00");
  sku(lens, "1.00", "0.00", 0);
  // Quantities of 0.5, 1 and −1 face a minimum of 1; the status-0 SKU at 1.00 has no stock row.
  stock(low, 1, 0.5);
  stock(enough, 1, 1);
  stock(negative, 1, -1);
  save({{"product_id", lens}, {"alert_mode", "sku"}, {"sku_min_qty", 1}, {"is_active", 1}});
  auto alerts = data_of("GetStockAlerts", Json::object());
  // A quantity equal to the minimum (enough, at 1) raises nothing. low and negative do, with
  // sku_attrs being the two powers joined by a space.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], Json({{"type", "sku_low"},
                             {"product_id", lens},
                             {"product_name", "单光镜片"},
                             {"sku_id", low},
                             {"sku_attrs", "-2.00 -0.50"},
                             {"current", 0.5},
                             {"threshold", 1}}));
  EXPECT_EQ(alerts[1]["sku_id"], negative);
  // With a minimum of 0 only negative quantities are short.
  save({{"product_id", lens}, {"alert_mode", "sku"}, {"is_active", 1}});
  alerts = data_of("GetStockAlerts", Json::object());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["sku_id"], negative);
}

TEST_F(StockAlerts, ExpiryAlertsFlagStockedSkusUpToTheCutOff) {
  auto lens = product("月抛隐形");
  // The arguments after the powers are status, expiry date and batch number. With the clock on
  // 03-10 and 30 warn days, the last flagged expiry is 2026-04-09.
  auto expired = sku(lens, "-2.00", "", 1, "2026-03-09", "B9");
  auto soon = sku(lens, "-2.25", "", 1, "2026-04-09", "B10");
  auto later = sku(lens, "-2.50", "", 1, "2026-04-10");
  auto none = sku(lens, "-2.75", "", 1, "2026-03-20");
  stock(expired, 1, 3);
  stock(soon, 2, 1);
  stock(later, 1, 1);
  // Flagged SKUs must hold stock: none expires inside the window but has no stock, and later on
  // 04-10 falls past the cut-off. soon counts although its stock is in warehouse 2.
  save({{"product_id", lens}, {"alert_mode", "series"}, {"expiry_warn_days", 30}, {"is_active", 1}});
  (void)none;
  auto alerts = data_of("GetStockAlerts", Json::object());
  ASSERT_EQ(alerts.size(), 2u);
  // An SKU already expired is flagged with a negative days_left: 03-09 reads −1.
  EXPECT_EQ(alerts[0], Json({{"type", "expiry"},
                             {"product_id", lens},
                             {"product_name", "月抛隐形"},
                             {"sku_id", expired},
                             {"sku_attrs", "-2.00"},
                             {"batch_no", "B9"},
                             {"days_left", -1},
                             {"expiry_date", "2026-03-09"},
                             {"current", 3.0}}));
  EXPECT_EQ(alerts[1]["sku_id"], soon);
  // 2026-04-09 lies 30 calendar days after 03-10, yet it reads 29.
  EXPECT_EQ(alerts[1]["days_left"], 29);
}

TEST_F(StockAlerts, AFailingReadOfTheSettingsAnswersItsText) {
  // With the table gone, the same query run directly gives the error whose message both actions
  // must repeat after kDatabaseFailure.
  exec("DROP TABLE stock_alert_config");
  auto expected = db().Query("SELECT id FROM stock_alert_config");
  ASSERT_FALSE(expected);
  // Each action answers failure with exactly that text instead of an empty list.
  for (const char* action : {"GetStockAlerts", "ListStockAlertConfigs"}) {
    EXPECT_EQ(Json(call(action, "{}")),
              Json({{"success", false}, {"message", std::string(kDatabaseFailure) + expected.error().message}}))
        << action;
  }
}

}  // namespace
}  // namespace orlu::industry::eyewear
