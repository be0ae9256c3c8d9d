// Trade-in orders: the difference and the pay method at the save, what an
// update keeps (its status above all), the search, and the completion that
// takes the old device in and hands the new one out with their serial
// numbers.
#include "industry/digital/trade_ins.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

class DigitalTradeIns : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(5, "旧机 X");
    product(6, "新机 Y");
    customer_ = customer("回收客户");
    // Emptying pay_method leaves no active method, and with none the save takes any code. Tests
    // that check refusals insert their own methods.
    exec("DELETE FROM pay_method");
  }
  // An old phone appraised at 300 against a new one at 900.
  Json trade_in(Json extra = Json::object()) const {
    // price_diff 1 and status 1 are sent only to be overridden, because the save works out the
    // difference from the two prices and sets the status itself.
    Json o{{"customer_id", customer_},
           {"customer_name", "孙七"},
           {"customer_phone", "13900000000"},
           {"old_product_id", 5},
           {"old_product_name", "旧机 X"},
           {"old_sn", "OLD-1"},
           {"old_imei", "IMEI2-1"},
           {"old_condition", "good"},
           {"appraisal_price", 300},
           {"new_product_id", 6},
           {"new_product_name", "新机 Y"},
           {"new_sn", "NEW-1"},
           {"new_price", 900},
           {"price_diff", 1},
           {"pay_method", "cash"},
           {"status", 1},
           {"remark", "以旧换新"}};
    // Keys in extra replace the defaults of the same name, so each test changes only what it
    // names.
    o.update(extra);
    return o;
  }
  // Answers 0 on failure so the caller can go on. EXPECT is used because an ASSERT cannot return
  // from a function that has a value.
  std::int64_t save(const Json& params) {
    auto saved = call("SaveTradeInOrder", params);
    EXPECT_TRUE(saved.success) << saved.message;
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  void pay_method(const std::string& code, int sort_order, int status = 1) {
    // The code doubles as the name. A status of 0 makes a method inactive, as the pay-method test
    // shows when it refuses "retired".
    exec("INSERT INTO pay_method (code, name, sort_order, status) VALUES (?, ?, ?, ?)",
         {code, code, sort_order, status});
  }
  std::int64_t status_of(std::int64_t id) {
    return scalar("SELECT status FROM trade_in_order WHERE id = ?", {id}).as_int();
  }
  // "product|imei2|status|warehouse|customer|sale date|warranty end" of a registered number.
  std::string register_of(const std::string& sn) {
    // In SQLite a NULL anywhere in a || chain makes the whole text NULL. So an expected string
    // with empty fields shows that those columns hold empty text.
    return scalar(
               "SELECT product_id || '|' || imei2 || '|' || status || '|' || warehouse_id || '|' || customer_id || "
               "'|' || sale_date || '|' || warranty_end FROM sn_tracking WHERE sn = ?",
               {sn})
        .as_text();
  }

  // Id of the fixture's customer. It is compared with the customer the order stores and the one a
  // completed sale writes to the serial register.
  std::int64_t customer_ = 0;
};

TEST_F(DigitalTradeIns, ANewOrderIsPendingWithTheDifferenceTheCustomerPays) {
  // status 2 is sent to show that a new order always starts pending.
  auto saved = call("SaveTradeInOrder", trade_in({{"status", 2}}));
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  // The number is JH, today's date and a three-digit daily sequence; the expected date of today
  // here is 2026-03-15.
  EXPECT_EQ(saved.data["order_no"], "JH20260315001");
  EXPECT_EQ(saved.data["order_date"], "2026-03-15");
  // The new price 900 minus the appraisal 300 gives 600, not the 1 that was sent.
  EXPECT_EQ(saved.data["price_diff"], 600.0);
  EXPECT_EQ(saved.data["status"], 1);
  EXPECT_EQ(status_of(saved.data["id"].get<std::int64_t>()), 1);

  // An appraisal above the new price gives a negative difference: 900 - 1000 = -100, owed to the
  // customer.
  auto paid_back = call("SaveTradeInOrder", trade_in({{"appraisal_price", 1000}, {"order_date", "2026-03-01"}}));
  ASSERT_TRUE(paid_back.success) << paid_back.message;
  EXPECT_EQ(paid_back.data["price_diff"], -100.0);
  // The number keeps today's date even though order_date is 2026-03-01, and the sequence moves on
  // to 002.
  EXPECT_EQ(paid_back.data["order_no"], "JH20260315002");
  EXPECT_EQ(paid_back.data["order_date"], "2026-03-01");

  // Text that is not JSON and numbers sent as strings are both refused as parse failures. None of
  // them is saved, so the table still holds 2 orders.
  for (const std::string& params :
       {std::string("not json"), std::string(R"({"status":"2"})"), std::string(R"({"new_price":"900"})")}) {
    EXPECT_EQ(Json(call("SaveTradeInOrder", params)), (Json{{"success", false}, {"message", "参数解析失败"}}))
        << params;
  }
  EXPECT_EQ(count("trade_in_order"), 2);
}

TEST_F(DigitalTradeIns, ThePayMethodDefaultsToTheFirstActiveOneAndUnknownCodesAreRefused) {
  // No active pay method: any code goes, an empty one becomes "cash".
  pay_method("retired", 0, 0);
  // With no active method an unknown code is stored as sent.
  EXPECT_EQ(call("SaveTradeInOrder", trade_in({{"pay_method", "whatever"}})).data["pay_method"], "whatever");
  EXPECT_EQ(call("SaveTradeInOrder", trade_in({{"pay_method", ""}})).data["pay_method"], "cash");

  // bank sorts after wechat, so wechat becomes the default for an empty code.
  pay_method("bank", 2);
  pay_method("wechat", 1);
  struct Case {
    std::string sent;
    std::string stored;  // empty: refused
  };
  // An empty code takes wechat, the active method with the lowest sort_order. Once methods exist,
  // cash is refused as unknown, and retired is refused because its status is 0.
  for (const auto& c : std::vector<Case>{{"", "wechat"}, {"bank", "bank"}, {"cash", ""}, {"retired", ""}}) {
    auto answer = call("SaveTradeInOrder", trade_in({{"pay_method", c.sent}}));
    if (c.stored.empty()) {
      EXPECT_EQ(Json(answer), (Json{{"success", false}, {"message", "无效的支付方式，请在基础数据→支付方式中维护"}}))
          << c.sent;
    } else {
      EXPECT_TRUE(answer.success) << answer.message;
      EXPECT_EQ(answer.data["pay_method"], c.stored) << c.sent;
    }
  }
  // Two orders from the first phase plus the wechat and bank ones.
  EXPECT_EQ(count("trade_in_order"), 4);

  // An update is checked the same way and changes nothing when refused.
  const std::int64_t id = scalar("SELECT MAX(id) FROM trade_in_order").as_int();
  // The newest order is the bank one. The refused update leaves both its pay method and its remark
  // as they were.
  auto refused = call("SaveTradeInOrder", trade_in({{"id", id}, {"pay_method", "cash"}, {"remark", "改"}}));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(scalar("SELECT pay_method || '|' || remark FROM trade_in_order WHERE id = ?", {id}).as_text(),
            "bank|以旧换新");
}

TEST_F(DigitalTradeIns, AnUpdateKeepsNumberCustomerProductsDateAndStatus) {
  const std::int64_t id = save(trade_in({{"order_date", "2026-03-10"}}));
  // The update sends a forged number, other customer and product ids, an earlier date and status
  // 2. Only the name, the appraisal, the new serial and the remark may change.
  auto updated = call("SaveTradeInOrder", trade_in({{"id", id},
                                                    {"order_no", "JH-FORGED"},
                                                    {"customer_id", 99},
                                                    {"old_product_id", 98},
                                                    {"new_product_id", 97},
                                                    {"order_date", "2026-01-01"},
                                                    {"status", 2},
                                                    {"customer_name", "周八"},
                                                    {"appraisal_price", 350},
                                                    {"new_sn", "NEW-2"},
                                                    {"remark", "已完成?"}}));
  ASSERT_TRUE(updated.success) << updated.message;
  // price_diff is worked out again from the new appraisal: 900 - 350 = 550.
  EXPECT_EQ(scalar("SELECT order_no || '|' || customer_id || '|' || old_product_id || '|' || new_product_id || '|' "
                   "|| order_date || '|' || status || '|' || customer_name || '|' || price_diff || '|' || new_sn "
                   "|| '|' || remark FROM trade_in_order WHERE id = ?",
                   {id})
                .as_text(),
            fmt::format("JH20260315001|{}|5|6|2026-03-10|1|周八|550.0|NEW-2|已完成?", customer_));
  // The answer is the order as it now stands.
  EXPECT_EQ(updated.data["order_no"], "JH20260315001");
  EXPECT_EQ(updated.data["order_date"], "2026-03-10");
  EXPECT_EQ(updated.data["status"], 1);
  EXPECT_EQ(updated.data["customer_id"], customer_);

  // Still pending, so the completion still moves the devices.
  stock_row(6, 1, 3, 800);
  // Completion takes one new device out of warehouse 1, so 3 at 800 becomes 2 at 800, and the
  // order is marked done.
  ASSERT_TRUE(call("CompleteTradeIn", Json{{"id", id}}).success);
  EXPECT_EQ(stock_of(6, 1), "2@800.00");
  EXPECT_EQ(status_of(id), 2);

  // An id with no order is refused, and no order is added.
  auto missing = call("SaveTradeInOrder", trade_in({{"id", id + 5}}));
  EXPECT_EQ(Json(missing), (Json{{"success", false}, {"message", "以旧换新单不存在"}}));
  EXPECT_EQ(count("trade_in_order"), 1);
}

TEST_F(DigitalTradeIns, TheListSearchesNumberCustomerOldSerialAndSecondImei) {
  EXPECT_EQ(call("ListTradeInOrders", "{}").data, Json::array());
  save(trade_in());
  // The old serial and second IMEI hold _ and %, which a LIKE pattern would read as wildcards.
  save(trade_in({{"customer_name", "吴九"}, {"old_sn", "A_B"}, {"old_imei", "8600%"}}));
  // Text that is not JSON lists every order, newest first.
  auto all = call("ListTradeInOrders", "not json");
  ASSERT_TRUE(all.success) << all.message;
  ASSERT_EQ(all.data.size(), 2u);
  EXPECT_EQ(all.data[0]["order_no"], "JH20260315002");
  EXPECT_EQ(all.data[1]["old_condition"], "good");
  EXPECT_EQ(all.data[1]["pay_method"], "cash");

  struct Case {
    std::string search;
    std::vector<std::string> numbers;
  };
  // The number, customer name, old serial and old second IMEI are searched. The new serial is not,
  // so NEW-1 finds nothing, and % and _ match only themselves, which hits just the second order.
  for (const auto& c : std::vector<Case>{{"JH20260315001", {"JH20260315001"}},
                                         {"孙", {"JH20260315001"}},
                                         {"OLD-", {"JH20260315001"}},
                                         {"IMEI2", {"JH20260315001"}},
                                         {"%", {"JH20260315002"}},
                                         {"_", {"JH20260315002"}},
                                         {"NEW-1", {}}}) {
    auto found = call("ListTradeInOrders", Json{{"search", c.search}});
    ASSERT_TRUE(found.success) << found.message;
    std::vector<std::string> numbers;
    for (const auto& o : found.data) numbers.push_back(o["order_no"]);
    EXPECT_EQ(numbers, c.numbers) << c.search;
  }
}

TEST_F(DigitalTradeIns, CompletionTakesTheOldDeviceInAndSellsTheNewOneOnce) {
  // Two old devices at 500 and three new ones at 800, all in warehouse 1.
  stock_row(5, 1, 2, 500);
  stock_row(6, 1, 3, 800);
  // The old phone was sold by the shop before, from another warehouse.
  exec(
      "INSERT INTO sn_tracking (product_id, sn, imei2, status, warehouse_id, customer_id) "
      "VALUES (4, 'OLD-1', 'FIRST-IMEI2', 'sold', 3, 2)");
  // NEW-1 carries warranty_months 6, so a sale on 2026-03-15 gives a warranty end of 2026-09-15.
  exec(
      "INSERT INTO sn_tracking (product_id, sn, status, warehouse_id, warranty_months) "
      "VALUES (6, 'NEW-1', 'in_stock', 1, 6)");
  const std::int64_t id = save(trade_in());

  auto done = call("CompleteTradeIn", Json{{"id", id}});
  EXPECT_EQ(Json(done), (Json{{"success", true}, {"message", "以旧换新完成，库存已更新"}}));
  // The old device adds one unit at the unchanged cost 500, and the new one removes one unit at
  // 800.
  EXPECT_EQ(stock_of(5, 1), "3@500.00");
  EXPECT_EQ(stock_of(6, 1), "2@800.00");
  // One journal line for each move, the old device's first.
  EXPECT_EQ(journal(), (std::vector<std::string>{fmt::format("trade_in_old {} 5/1 1/1/0", id),
                                                 fmt::format("trade_in_new {} 6/1 -1/1/0", id)}));
  // Back in stock in warehouse 1, keeping its product and second IMEI.
  EXPECT_EQ(register_of("OLD-1"), "4|FIRST-IMEI2|in_stock|1|2||");
  // Sold on today's date without a time, its warranty running from it.
  EXPECT_EQ(register_of("NEW-1"), fmt::format("6||sold|1|{}|2026-03-15|2026-09-15", customer_));
  EXPECT_EQ(status_of(id), 2);

  // A second completion is refused because the order is no longer pending, and stock stays as it
  // was.
  EXPECT_EQ(Json(call("CompleteTradeIn", Json{{"id", id}})),
            (Json{{"success", false}, {"message", "只有待处理的订单可以完成"}}));
  EXPECT_EQ(stock_of(5, 1), "3@500.00");
  // An id with no order gets the same refusal.
  EXPECT_EQ(Json(call("CompleteTradeIn", Json{{"id", id + 3}})),
            (Json{{"success", false}, {"message", "只有待处理的订单可以完成"}}));
  // A parameter that is not JSON carries no id.
  EXPECT_EQ(Json(call("CompleteTradeIn", "x")), (Json{{"success", false}, {"message", "无效ID"}}));
}

TEST_F(DigitalTradeIns, AnUnregisteredOldSerialIsEnteredAndProductZeroMovesNothing) {
  // Product 0 on both sides and an empty new serial.
  const std::int64_t id = save(trade_in({{"old_product_id", 0}, {"new_product_id", 0}, {"new_sn", ""}}));
  ASSERT_TRUE(call("CompleteTradeIn", Json{{"id", id}}).success);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(count("stock"), 0);
  // No stock moves, but the unknown old serial is still registered: product 0, the order's second
  // IMEI, in stock in warehouse 1, with no customer.
  EXPECT_EQ(register_of("OLD-1"), "0|IMEI2-1|in_stock|1|0||");
  EXPECT_EQ(status_of(id), 2);

  // Without warehouse 1 the shop's default warehouse takes the device.
  exec("DELETE FROM warehouse WHERE id = 1");
  // exec answers the new warehouse's id, which is where the old device must land.
  const std::int64_t other = exec("INSERT INTO warehouse (name, is_default) VALUES ('门店', 1)");
  const std::int64_t second = save(trade_in({{"old_sn", "OLD-2"}}));
  ASSERT_TRUE(call("CompleteTradeIn", Json{{"id", second}}).success);
  // The fresh stock row holds 1 unit at cost 0.00.
  EXPECT_EQ(stock_of(5, other), "1@0.00");
  EXPECT_EQ(register_of("OLD-2"), fmt::format("5|IMEI2-1|in_stock|{}|0||", other));
}

TEST_F(DigitalTradeIns, AFailingMoveLeavesTheOrderPendingAndNothingMoved) {
  const std::int64_t id = save(trade_in());
  // The journal line of the new device's move is refused, so the completion fails partway through.
  refuse_inserts("stock_log", "biz_type", "trade_in_new");
  auto refused = call("CompleteTradeIn", Json{{"id", id}});
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.contains("refused by test")) << refused.message;
  // Everything rolls back: the order stays pending, and neither stock rows nor the old device's
  // register entry remain.
  EXPECT_EQ(status_of(id), 1);
  EXPECT_EQ(count("stock"), 0);
  EXPECT_EQ(count("sn_tracking"), 0);
}

}  // namespace
}  // namespace orlu::industry::digital
