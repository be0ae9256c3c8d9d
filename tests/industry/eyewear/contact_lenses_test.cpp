// Contact-lens stock by batch and expiry, the SKUs that expire soon with
// their days left, and the lens SKUs in stock that match a prescription.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "industry/eyewear/contact_lenses.h"
#include "lens_fixture.h"
#include "test_support.h"

namespace orlu::industry::eyewear {
namespace {

using std::chrono::hours;
using std::chrono::sys_days;

// 2026-03-10 at 12:00 UTC, plus `extra`.
SystemTime march_10_noon(std::chrono::microseconds extra = {}) {
  return sys_days{std::chrono::year{2026} / 3 / 10} + hours{12} + extra;
}

// Pins the zone to UTC and the clock to noon on 10 March 2026 for every test of the fixture; utc_
// is declared first, so it is set up before the clock and torn down after it.
class ContactLenses : public LensBookTest {
 protected:
  orlu::testing::ScopedTimeZone utc_{"UTC0"};
  ScopedClock clock_{[] { return march_10_noon(); }};

  // Pulls one integer column from each row in order, so comparing the result with a vector checks
  // both which rows came back and their order.
  std::vector<std::int64_t> ids_of(const Json& rows, const char* key = "sku_id") {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row[key]);
    return out;
  }
};

// Days run from the current instant to midnight UTC of the date and truncate toward zero: 12 March
// is 36 hours after noon on the 10th, so 1; 9 March is 36 hours before, so -1. A date that cannot
// be read, is not a real day or lacks zero padding counts as 0.
TEST(ContactLensDays, CountWholeDaysToMidnightUtc) {
  struct Case {
    const char* date;
    std::chrono::microseconds extra;
    int days;
  };
  using std::chrono::microseconds;
  const Case cases[] = {
      {"2026-03-09", {}, -1},
      {"2026-03-10", {}, 0},
      {"2026-03-11", {}, 0},
      {"2026-03-12", {}, 1},
      {"2026-03-03", {}, -7},
      {"2026-04-10", {}, 30},
      // Less than a day before or after midnight is 0.
      {"2026-03-11", hours{11} + microseconds{999'999}, 0},
      {"2026-03-11", hours{-12}, 1},
      {"2026-03-09", hours{11}, -1},
      {"2026-03-09", hours{12}, -2},
      {"9999-12-31", {}, 2912373},
      {"0001-01-01", {}, -739684},
      {"not a date", {}, 0},
      {"2026-02-30", {}, 0},
      {"2026-3-12", {}, 0},
      {"", {}, 0},
  };
  // Each case moves "now" by extra; noon minus 12 hours is midnight on the 10th, a whole 24 hours
  // before the 11th, which gives 1.
  for (const auto& c : cases) EXPECT_EQ(days_left(c.date, march_10_noon(c.extra)), c.days) << c.date;
}

// stock takes a SKU, a warehouse and a quantity. One row comes back per warehouse holding a SKU,
// ordered by expiry date, so both appears twice; a SKU with no stock still appears once with
// quantity 0 and warehouse 0, while glasses and unused never appear.
TEST_F(ContactLenses, StockListsBatchesByExpiryAndWarehouse) {
  auto p = product("月抛隐形");
  auto q = product("日抛隐形");
  auto unstocked = sku(p, "-2.00", "", 1, "2026-06-01", "B1");
  auto elsewhere = sku(p, "-2.50", "", 1, "2026-05-01", "B2");
  auto both = sku(q, "-3.00", "", 1, "2026-04-01", "B3");
  auto glasses = sku(p, "-1.00", "0.00");
  auto unused = sku(p, "-4.00", "", 0, "2026-04-01");
  stock(elsewhere, 3, 6);
  stock(both, 2, 5);
  stock(both, 1, 1);
  stock(glasses, 2, 9);
  stock(unused, 2, 9);

  auto all = data_of("ListContactLensStock", Json::object());
  EXPECT_EQ(ids_of(all), (std::vector<std::int64_t>{both, both, elsewhere, unstocked}));
  EXPECT_EQ(all[3], Json({{"sku_id", unstocked},
                          {"product_id", p},
                          {"sph", "-2.00"},
                          {"batch_no", "B1"},
                          {"expiry_date", "2026-06-01"},
                          {"sale_price", 100.0},
                          {"quantity", 0.0},
                          {"warehouse_id", 0}}));

  // The warehouse filter drops elsewhere, stocked only in warehouse 3, yet keeps unstocked, which
  // has no stock anywhere.
  auto in_two = data_of("ListContactLensStock", {{"warehouse_id", 2}});
  EXPECT_EQ(ids_of(in_two), (std::vector<std::int64_t>{both, unstocked}));
  EXPECT_EQ(in_two[0]["quantity"], 5.0);
  EXPECT_EQ(in_two[0]["warehouse_id"], 2);
  EXPECT_EQ(ids_of(data_of("ListContactLensStock", {{"product_id", p}})),
            (std::vector<std::int64_t>{elsewhere, unstocked}));
  EXPECT_EQ(ids_of(data_of("ListContactLensStock", {{"product_id", 999}})), std::vector<std::int64_t>{});
}

// At noon on 10 March a 30-day window ends on 9 April inclusive, so in_30 is listed and in_31 is
// not.
TEST_F(ContactLenses, ExpiringListCountsDaysLeft) {
  auto p = product("月抛隐形");
  auto expired = sku(p, "-1.00", "", 1, "2026-03-03", "OLD");
  auto yesterday = sku(p, "-1.25", "", 1, "2026-03-09");
  auto in_30 = sku(p, "-1.50", "", 1, "2026-04-09");
  auto in_31 = sku(p, "-1.75", "", 1, "2026-04-10");
  auto in_90 = sku(p, "-2.00", "", 1, "2026-06-08");
  auto in_91 = sku(p, "-2.25", "", 1, "2026-06-09");
  auto empty = sku(p, "-2.50", "", 1, "2026-03-20");
  auto no_date = sku(p, "-2.75", "0.00");
  for (auto id : {expired, yesterday, in_30, in_31, in_90, in_91, no_date}) stock(id, 1, 2);
  // A second warehouse for yesterday makes its listed quantity 1 + 2 = 3.
  stock(yesterday, 2, 1);
  stock(empty, 1, 3);
  // empty nets 3 - 3 = 0 over its warehouses and is left out, though its date falls inside the
  // window.
  stock(empty, 2, -3);

  auto thirty = data_of("ListExpiringContactLens", {{"days", 30}});
  EXPECT_EQ(ids_of(thirty), (std::vector<std::int64_t>{expired, yesterday, in_30}));
  EXPECT_EQ(thirty[0], Json({{"sku_id", expired},
                             {"product_id", p},
                             {"sph", "-1.00"},
                             {"batch_no", "OLD"},
                             {"expiry_date", "2026-03-03"},
                             {"quantity", 2.0},
                             {"days_left", -7}}));
  EXPECT_EQ(thirty[1]["quantity"], 3.0);
  EXPECT_EQ(thirty[1]["days_left"], -1);
  // Midnight on 9 April is 29.5 days after noon on 10 March, which truncates to 29.
  EXPECT_EQ(thirty[2]["days_left"], 29);
  // Missing, zero or negative days all fall back to 90: 10 March plus 90 days is 8 June, so in_90
  // is listed and in_91 is not.
  for (const Json& params : {Json{{"days", -5}}, Json{{"days", 0}}, Json::object()}) {
    EXPECT_EQ(ids_of(data_of("ListExpiringContactLens", params)),
              (std::vector<std::int64_t>{expired, yesterday, in_30, in_31, in_90}))
        << params;
  }
  // The cut-off is a local date: at 04:00 on the 11th in UTC+8 thirty days reach 10 April.
  {
    orlu::testing::ScopedTimeZone east{"CST-8"};
    ScopedClock evening{[] { return march_10_noon(hours{8}); }};
    EXPECT_EQ(ids_of(data_of("ListExpiringContactLens", {{"days", 30}})),
              (std::vector<std::int64_t>{expired, yesterday, in_30, in_31}));
  }
  // A far cut-off keeps comparing as a date.
  EXPECT_EQ(data_of("ListExpiringContactLens", {{"days", 9'000'000'000LL}}).size(), 6u);
  // A window of nine billion days is capped at 9999-12-31, so all six SKUs with a date and
  // non-zero stock come back; the negative call is checked only for a ten-character date.
  EXPECT_EQ(local_cutoff_date(9'000'000'000LL), "9999-12-31");
  EXPECT_EQ(local_cutoff_date(-9'000'000'000LL).size(), 10u);
}

// Matching compares the stored sph and cyl texts with the requested powers written to two
// decimals, so "+0.00" never matches a request for 0; the SKU made with 0 as its fourth argument
// is left out.
TEST_F(ContactLenses, PrescriptionMatchesComparePowerTexts) {
  auto p = product("B单光镜片");
  auto q = product("A单光镜片");
  auto od = sku(p, "-2.00", "-0.50");
  auto od_other = sku(q, "-2.00", "-0.50");
  auto zero = sku(p, "0.00", "0.00");
  auto signed_zero = sku(q, "+0.00", "0.00");
  auto out_of_use = sku(p, "-3.00", "0.00", 0);
  stock(od, 1, 2);
  stock(od, 2, 3);
  stock(od_other, 2, 1);
  stock(zero, 1, 1);
  stock(signed_zero, 1, 1);
  stock(out_of_use, 1, 5);

  auto out = data_of("MatchLensByRx", {{"od_sph", -2}, {"od_cyl", -0.5}, {"os_sph", 0}, {"os_cyl", 0}});
  EXPECT_EQ(out["od_rx"], "-2.00/-0.50");
  EXPECT_EQ(out["os_rx"], "0.00/0.00");
  // od_other is listed before od although its product was created later.
  EXPECT_EQ(ids_of(out["od_matches"]), (std::vector<std::int64_t>{od_other, od}));
  EXPECT_EQ(out["od_matches"][1], Json({{"product_id", p},
                                        {"product_name", "B单光镜片"},
                                        {"sku_id", od},
                                        {"sph", "-2.00"},
                                        {"cyl", "-0.50"},
                                        {"quantity", 5.0},
                                        {"sale_price", 100.0},
                                        {"location_id", 0},
                                        {"location", ""}}));
  EXPECT_EQ(ids_of(out["os_matches"]), std::vector<std::int64_t>{zero});

  // One warehouse; a value that rounds to zero; a bound box.
  auto zone = location("A区", "/");
  auto box = location("盒3", "/" + std::to_string(zone) + "/", od);
  // -2.001 and -0.499 round to -2.00 and -0.50, -0.001 is written 0.00 with no sign, and the
  // absent os_cyl reads as 0.
  out = data_of("MatchLensByRx", {{"od_sph", -2.001}, {"od_cyl", -0.499}, {"os_sph", -0.001}, {"warehouse_id", 2}});
  EXPECT_EQ(out["od_rx"], "-2.00/-0.50");
  EXPECT_EQ(out["os_rx"], "0.00/0.00");
  ASSERT_EQ(ids_of(out["od_matches"]), (std::vector<std::int64_t>{od_other, od}));
  // With warehouse 2 chosen, only its 3 units of od count, and the zero-power SKUs, stocked only
  // in warehouse 1, drop out of os_matches.
  EXPECT_EQ(out["od_matches"][1]["quantity"], 3.0);
  EXPECT_EQ(out["od_matches"][1]["location_id"], box);
  // The location text joins the names along the box's path, the zone first.
  EXPECT_EQ(out["od_matches"][1]["location"], "A区/盒3");
  EXPECT_EQ(out["os_matches"], Json::array());

  // Nothing in stock: empty lists, not null; a broken text reads as all zero.
  exec("DELETE FROM stock_sku");
  // Text that is not JSON reads every power as 0, and with no stock rows even the zero-power SKU
  // finds no match.
  auto none = call("MatchLensByRx", "not json");
  EXPECT_TRUE(none.success);
  EXPECT_EQ(none.data, Json({{"od_matches", Json::array()},
                             {"os_matches", Json::array()},
                             {"od_rx", "0.00/0.00"},
                             {"os_rx", "0.00/0.00"}}));
  // A failing read leaves the eye without matches.
  exec("DROP TABLE stock_sku");
  // Unlike the list actions below, a failed read here still answers success, with an empty match
  // list.
  none = call("MatchLensByRx", R"({"od_sph":-2,"od_cyl":-0.5})");
  EXPECT_TRUE(none.success);
  EXPECT_EQ(none.data["od_matches"], Json::array());
}

// Each list action answers kDatabaseFailure followed by the database's own error text; the
// expected text comes from running a query on the dropped table directly.
TEST_F(ContactLenses, FailingReadsAnswerTheDatabaseText) {
  exec("DROP TABLE stock_sku");
  auto expected = db().Query("SELECT id FROM stock_sku");
  ASSERT_FALSE(expected);
  for (const char* action : {"ListContactLensStock", "ListExpiringContactLens"}) {
    EXPECT_EQ(Json(call(action, "{}")),
              Json({{"success", false}, {"message", std::string(kDatabaseFailure) + expected.error().message}}))
        << action;
  }
}

}  // namespace
}  // namespace orlu::industry::eyewear
