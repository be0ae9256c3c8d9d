// Price history merged from recorded prices and order lines, and the alerts on
// purchase prices.
#include "industry/digital/price_history.h"
#include "app/module_action_answer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "db/tx_helpers.h"
#include "industry/digital/actions.h"
#include "industry/digital/digital_fixture.h"

namespace orlu::industry::digital {
namespace {

using namespace std::chrono;

// 15 March 2026, 04:00 UTC: noon in a time zone 8 hours east of UTC.
SystemTime march_15_noon() { return sys_days{year{2026} / 3 / 15} + hours{4}; }

// Tests the price actions end to end through handle_action. RecordPrice stores a manual price,
// recordPriceTx writes one inside a caller's transaction, GetPriceHistory merges price_history
// rows with counted purchase and sales order lines, and GetPriceAlerts checks each latest purchase
// price. The fixture fixes the zone at UTC+8 and the clock at 12:00 local on 15 March 2026, so
// every stamp and every day window is known in advance. Helpers insert products, one-line orders
// and history rows with plain SQL. The tests then call an action and flatten its JSON answer into
// strings for comparison.
class DigitalPrices : public orlu::testing::DigitalBookTest {
 protected:
  // Sends the action to the fixture's book and turns the answer into a PsiResult with success,
  // message and data.
  PsiResult call(const std::string& action, const std::string& params) {
    return module_action_answer(handle_action(db(), action, params));
  }
  // Uses the name as both code and name, and returns what exec gives back, which the tests use as
  // the product id.
  std::int64_t product(const std::string& name) {
    return exec("INSERT INTO product (code, name) VALUES (?, ?)", {name, name});
  }
  // An order with one line; `table` is "purchase_order" or "sales_order".
  void order(const std::string& table, const std::string& no, const std::string& date, std::int64_t product_id,
             double price, int status = 1) {
    // The table name is pasted into the SQL, so only purchase_order and sales_order fit. The new
    // header's id becomes the line's order_id. Status 1 is the default; the tests treat 2 as an
    // order that is not counted.
    const auto id =
        exec("INSERT INTO " + table + " (order_no, order_date, status) VALUES (?, ?, ?)", {no, date, status});
    // The quantity is always 1, so the line price is the whole order's price for that product.
    exec("INSERT INTO " + table + "_item (order_id, product_id, quantity, price) VALUES (?, ?, 1, ?)",
         {id, product_id, price});
  }
  // A purchase with the default status 1, so it counts in history and alerts.
  void bought(const std::string& no, const std::string& date, std::int64_t product_id, double price) {
    order("purchase_order", no, date, product_id, price);
  }
  // The source defaults to empty, which shows as two spaces in a history line, as in "manual 81
  // 2025-12-15 00:00:00".
  void recorded(std::int64_t product_id, const std::string& type, double price, const std::string& at,
                const std::string& source = "") {
    exec("INSERT INTO price_history (product_id, price_type, price, source, recorded_at) VALUES (?, ?, ?, ?, ?)",
         {product_id, type, price, source, at});
  }
  // The history as "type price source at" lines.
  std::vector<std::string> history(const std::string& params) {
    // {:g} prints 150.0 as 150 and 88.5 as 88.5, so the expected lines write whole prices without
    // decimals.
    auto answer = call("GetPriceHistory", params);
    EXPECT_TRUE(answer.success) << answer.message;
    std::vector<std::string> out;
    for (const auto& p : answer.data) {
      out.push_back(fmt::format("{} {:g} {} {}", p["price_type"].get<std::string>(), p["price"].get<double>(),
                                p["source"].get<std::string>(), p["recorded_at"].get<std::string>()));
    }
    return out;
  }
  // Runs body in a transaction on the fixture's book and returns body's failing Status as the
  // result.
  Status in_tx(const std::function<Status(db::Tx&)>& body) { return db::in_transaction(db(), body); }

  // "CST-8" is the POSIX form of UTC+8, so local noon on the 15th is 04:00 UTC.
  orlu::testing::ScopedTimeZone tz_{"CST-8"};
  ScopedClock clock_{march_15_noon};
};

// The recorded_at that is sent is ignored; the row is stamped with local now. Type and source
// default to manual and 手动记录.
TEST_F(DigitalPrices, RecordPriceStoresAManualPriceStampedNow) {
  auto answer = call("RecordPrice", R"({"product_id":5,"price":99,"recorded_at":"2020-01-01"})");
  EXPECT_EQ(Json(answer), (Json{{"success", true}, {"message", "已记录"}}));
  EXPECT_EQ(scalar("SELECT product_id || '|' || price_type || '|' || price || '|' || source || '|' || recorded_at "
                   "FROM price_history")
                .as_text(),
            "5|manual|99.0|手动记录|2026-03-15 12:00:00");

  // A price_type and source that are sent are stored exactly as given, even a type nothing else
  // uses.
  ASSERT_TRUE(
      call("RecordPrice", R"({"product_id":5,"price":88.5,"price_type":"anything","source":"报价单"})").success);
  EXPECT_EQ(scalar("SELECT price_type || '|' || source FROM price_history WHERE price = 88.5").as_text(),
            "anything|报价单");

  // A price of zero or below and a missing or zero product id all get the same refusal and write
  // nothing.
  for (const std::string params : {R"({"product_id":5,"price":0})", R"({"product_id":5,"price":-1})",
                                   R"({"product_id":0,"price":10})", R"({"price":10})", "{}"}) {
    EXPECT_EQ(Json(call("RecordPrice", params)), (Json{{"success", false}, {"message", "商品ID和价格不能为空"}}))
        << params;
  }
  // Unreadable JSON and a price sent as a string are parse failures. The parser's detail follows
  // the prefix, and the next check requires it to be non-empty.
  for (const std::string params : {"not json", R"({"product_id":5,"price":"99"})"}) {
    auto refused = call("RecordPrice", params);
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.message.starts_with("参数解析失败: ")) << refused.message;
    EXPECT_GT(refused.message.size(), std::string("参数解析失败: ").size());
  }
  // Only the two accepted calls wrote rows.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM price_history").as_int(), 2);
}

// recordPriceTx returns success without writing when the price is zero or negative or the product
// id is 0. Here only the 12.5 call stores a row.
TEST_F(DigitalPrices, RecordingInATransactionSkipsNoProductAndNoPriceAndFailsWithIt) {
  ASSERT_TRUE(in_tx([](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(recordPriceTx(tx, 5, "peer", "同行调货DH20260315001", 0));
    ORLU_RETURN_IF_ERROR(recordPriceTx(tx, 5, "peer", "同行调货DH20260315001", -3));
    ORLU_RETURN_IF_ERROR(recordPriceTx(tx, 0, "peer", "同行调货DH20260315001", 10));
    return recordPriceTx(tx, 5, "peer", "同行调货DH20260315001", 12.5);
  }));
  EXPECT_EQ(scalar("SELECT group_concat(product_id || '|' || price_type || '|' || price || '|' || source || '|' || "
                   "recorded_at) FROM price_history")
                .as_text(),
            "5|peer|12.5|同行调货DH20260315001|2026-03-15 12:00:00");

  // From here on, every insert into price_history aborts with "no price".
  exec("CREATE TRIGGER refuse_price BEFORE INSERT ON price_history BEGIN SELECT RAISE(ABORT, 'no price'); END");
  auto done = in_tx([](db::Tx& tx) -> Status {
    // This write succeeds first, so the failure comes in a transaction that has already done work.
    ORLU_RETURN_IF_ERROR(db::run(tx, "UPDATE product SET name = name"));
    return recordPriceTx(tx, 5, "peer", "x", 10);
  });
  // The trigger's message comes back as the transaction's error, so recordPriceTx passes a write
  // failure through instead of skipping it.
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "no price");
}

// With no days given, the window is 90 days back from 2026-03-15, which is 2025-12-15. So the 80
// row at 23:59:59 on the 14th is out and the 81 row at 00:00:00 on the 15th is in.
TEST_F(DigitalPrices, HistoryMergesRecordedPricesAndCountedOrderLinesInTheWindow) {
  const auto p = product("内存条");
  const auto other = product("硬盘");
  recorded(p, "manual", 99, "2026-03-15 09:00:00", "手动记录");
  recorded(p, "peer", 95, "2026-03-14 18:00:00", "同行调货DH20260314001");
  recorded(p, "manual", 80, "2025-12-14 23:59:59");  // before the window
  recorded(p, "manual", 81, "2025-12-15 00:00:00");  // its first day
  // A recorded_at that is not a date is never listed.
  recorded(p, "manual", 82, "not a date");
  recorded(other, "manual", 70, "2026-03-15 09:00:00");
  bought("PO1", "2026-03-15", p, 120);
  // PO2 (price 0), PO3 (status 2) and SO2 (price 0) are all left out. Products other than p never
  // appear.
  bought("PO2", "2026-03-15", p, 0);                        // no price: not counted
  order("purchase_order", "PO3", "2026-03-15", p, 130, 2);  // not a valid order
  order("sales_order", "SO1", "2026-03-10", p, 150);
  order("sales_order", "SO2", "2026-03-11", p, 0);

  // Ordered by time, oldest first. Order lines use the order date with no time, the type purchase
  // or sale, and the source 采购单 or 销售单 followed by the order number.
  const std::vector<std::string> all = {
      "manual 81  2025-12-15 00:00:00",
      "sale 150 销售单SO1 2026-03-10",
      "peer 95 同行调货DH20260314001 2026-03-14 18:00:00",
      "purchase 120 采购单PO1 2026-03-15",
      "manual 99 手动记录 2026-03-15 09:00:00",
  };
  EXPECT_EQ(history(fmt::format(R"({{"product_id":{}}})", p)), all);
  // A days value of -1 falls back to the same 90-day window.
  EXPECT_EQ(history(fmt::format(R"({{"product_id":{},"days":-1}})", p)), all);
  // The price_type filter keeps only order lines and rows of that type.
  EXPECT_EQ(history(fmt::format(R"({{"product_id":{},"days":90,"price_type":"purchase"}})", p)),
            std::vector<std::string>{"purchase 120 采购单PO1 2026-03-15"});
  // Five days back from the 15th is 2026-03-10, so SO1 on that day stays and the 2025 row drops.
  EXPECT_EQ(
      history(fmt::format(R"({{"product_id":{},"days":5}})", p)),
      (std::vector<std::string>{"sale 150 销售单SO1 2026-03-10", "peer 95 同行调货DH20260314001 2026-03-14 18:00:00",
                                "purchase 120 采购单PO1 2026-03-15", "manual 99 手动记录 2026-03-15 09:00:00"}));
  // One day back is 2026-03-14, which keeps the peer price from 18:00 that day and drops SO1.
  EXPECT_EQ(history(fmt::format(R"({{"product_id":{},"days":1}})", p)),
            (std::vector<std::string>{"peer 95 同行调货DH20260314001 2026-03-14 18:00:00",
                                      "purchase 120 采购单PO1 2026-03-15", "manual 99 手动记录 2026-03-15 09:00:00"}));

  // The window counts from the UTC date: at 02:00 local on the 16th it is
  // still the 15th in UTC.
  {
    // 18:00 UTC on the 15th is 02:00 local on the 16th. Counting from the local date would start
    // the window on 2025-12-16 and drop the 81 row at the front.
    ScopedClock early([] { return sys_days{year{2026} / 3 / 15} + hours{18}; });
    EXPECT_EQ(history(fmt::format(R"({{"product_id":{}}})", p)).front(), "manual 81  2025-12-15 00:00:00");
  }

  // Unreadable JSON gets the same 请选择商品 answer as a missing or zero product, not a parse error.
  for (const std::string params : {R"({"product_id":0})", "{}", "not json"}) {
    EXPECT_EQ(Json(call("GetPriceHistory", params)), (Json{{"success", false}, {"message", "请选择商品"}})) << params;
  }
  // A product with no prices still succeeds, with an empty list.
  EXPECT_EQ(history(R"({"product_id":999})"), std::vector<std::string>{});
}

// "days":0 uses a 90-day window, as the messages show. steady averages (100+100+130)/3 = 110, and
// 130 is not above 110 × 1.2 = 132. rising averages (100+100+140)/3 = 113.33, and 140 is above
// 136. both averages (100+100+150+200)/4 = 137.5, and 200 is above 165.
TEST_F(DigitalPrices, AlertsCompareTheLatestPurchaseWithTheAverageAndTheLastSale) {
  const auto steady = product("稳定");
  const auto rising = product("显卡");
  const auto single = product("单次");
  const auto both = product("两者");
  const auto old_sale = product("旧销");
  // 100, 100, 130: 130 is not above 110 × 1.2.
  bought("A1", "2026-03-01", steady, 100);
  // steady has no sale, so only the average test applies to it.
  bought("A2", "2026-03-02", steady, 100);
  bought("A3", "2026-03-03", steady, 130);
  // 100, 100, 140: 140 is above 113.33 × 1.2; a price outside the window does not count.
  bought("B0", "2025-01-01", rising, 10);
  bought("B1", "2026-03-01", rising, 100);
  recorded(rising, "purchase", 100, "2026-03-02 10:00:00");
  bought("B3", "2026-03-03", rising, 140);
  // One purchase above the last sale.
  bought("C1", "2026-03-05", single, 150);
  // The last sale is chosen by date: CS1 on 2026-03-01 at 120, not the earlier CS0 at 200.
  // single's own average is 150, so it gets no above_avg alert.
  order("sales_order", "CS1", "2026-03-01", single, 120);
  order("sales_order", "CS0", "2026-02-01", single, 200);
  // Both alerts: the latest price is the recorded one of the order's day.
  bought("D1", "2026-03-01", both, 100);
  bought("D2", "2026-03-02", both, 100);
  bought("D3", "2026-03-10", both, 150);
  recorded(both, "purchase", 200, "2026-03-10 08:00:00");
  order("sales_order", "DS1", "2026-03-09", both, 150);
  // Last sold a year ago at 50 (a later voided sale does not count).
  bought("E1", "2026-03-05", old_sale, 60);
  order("sales_order", "ES0", "2025-03-01", old_sale, 50);
  order("sales_order", "ES1", "2025-06-01", old_sale, 10, 2);

  auto answer = call("GetPriceAlerts", R"({"days":0})");
  ASSERT_TRUE(answer.success) << answer.message;
  std::vector<std::string> alerts;
  for (const auto& a : answer.data) {
    // {:.2f} rounds ref_price for the comparison. The exact value is checked at the end.
    alerts.push_back(fmt::format("{} {} {} {:g} {:.2f} {}", a["product_id"].get<std::int64_t>(),
                                 a["product_name"].get<std::string>(), a["alert_type"].get<std::string>(),
                                 a["latest_price"].get<double>(), a["ref_price"].get<double>(),
                                 a["message"].get<std::string>()));
  }
  auto line = [](std::int64_t id, const std::string& rest) { return std::to_string(id) + " " + rest; };
  // Alerts come in product order, and for one product above_avg comes before above_sale. The
  // product name also starts each message.
  EXPECT_EQ(alerts,
            (std::vector<std::string>{
                line(rising, "显卡 above_avg 140 113.33 显卡 最新采购价 ¥140.00 高于近90天均价 ¥113.33 超20%"),
                line(single, "单次 above_sale 150 120.00 单次 最新采购价 ¥150.00 高于最近销售价 ¥120.00，可能亏本"),
                line(both, "两者 above_avg 200 137.50 两者 最新采购价 ¥200.00 高于近90天均价 ¥137.50 超20%"),
                line(both, "两者 above_sale 200 150.00 两者 最新采购价 ¥200.00 高于最近销售价 ¥150.00，可能亏本"),
                line(old_sale, "旧销 above_sale 60 50.00 旧销 最新采购价 ¥60.00 高于最近销售价 ¥50.00，可能亏本"),
            }));
  // ref_price is the unrounded 340/3; only the message shows it to two decimals.
  EXPECT_NEAR(answer.data[0]["ref_price"].get<double>(), 113.33, 0.005);

  // The window's length is in the message; a shorter one leaves fewer prices.
  auto week = call("GetPriceAlerts", R"({"days":7})");
  ASSERT_TRUE(week.success) << week.message;
  // From 2026-03-08, rising has only the 140 order in the window, so its average is 140 and it
  // gets no alert.
  for (const auto& a : week.data) EXPECT_NE(a["product_id"], rising) << a;

  // Alerts are still produced for a product whose row is gone. data[1] is single's above_sale
  // alert.
  exec("DELETE FROM product WHERE id = ?", {single});
  auto gone = call("GetPriceAlerts", "{}");
  ASSERT_TRUE(gone.success);
  // With no product row, the name comes back empty. The message then starts with the space that
  // normally follows the name.
  EXPECT_EQ(gone.data[1]["product_name"], "");
  EXPECT_EQ(gone.data[1]["message"], " 最新采购价 ¥150.00 高于最近销售价 ¥120.00，可能亏本");
}

}  // namespace
}  // namespace orlu::industry::digital
