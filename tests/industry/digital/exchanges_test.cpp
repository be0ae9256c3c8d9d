// Exchange orders: every save a new pending order with its price difference,
// and the completion that takes the returned goods back at their cost, sends
// the new goods out and moves both serial numbers.
#include "industry/digital/exchanges.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

// Drives the exchange actions through the digital action handler, with the fixture clock at local
// noon of 15 March 2026.
class DigitalExchanges : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(1, "手机 A");
    product(2, "手机 B");
    // Products 1 and 2 are the returned phone and the new phone; the customer's id is kept for the
    // expectations.
    customer_ = customer("换货客户");
  }
  // One phone A at 100 handed back against one phone B at 150.
  Json exchange(Json extra = Json::object()) const {
    Json o{{"customer_id", customer_}, {"sales_order_id", 12}, {"reason", "质量问题"}, {"return_product_id", 1},
           {"return_sn", "R-1"},       {"return_qty", 1},      {"return_price", 100},  {"new_product_id", 2},
           {"new_sn", "N-1"},          {"new_qty", 1},         {"new_price", 150},     {"remark", "备注"}};
    // Keys in extra replace those of the default order.
    o.update(extra);
    return o;
  }
  std::int64_t save(const Json& params) {
    auto saved = call("SaveExchangeOrder", params);
    EXPECT_TRUE(saved.success) << saved.message;
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  std::int64_t status_of(std::int64_t id) {
    return scalar("SELECT status FROM exchange_order WHERE id = ?", {id}).as_int();
  }
  // "status|warehouse|customer|sale date|warranty start|warranty end" of a registered number.
  std::string sale_of(const std::string& sn) {
    return scalar(
               "SELECT status || '|' || warehouse_id || '|' || customer_id || '|' || sale_date || '|' || "
               "warranty_start || '|' || warranty_end FROM sn_tracking WHERE sn = ?",
               {sn})
        .as_text();
  }

  std::int64_t customer_ = 0;
};

TEST_F(DigitalExchanges, EverySaveIsANewPendingOrderWithItsPriceDifference) {
  struct Case {
    double return_qty, return_price, new_qty, new_price, diff;
  };
  // The difference is the new quantity × price less the returned quantity × price: 150 − 100 = 50,
  // 150 − 2 × 100 = −50, and 0 when all are 0.
  const std::vector<Case> cases = {{1, 100, 1, 150, 50}, {2, 100, 1, 150, -50}, {0, 0, 0, 0, 0}};
  int n = 0;
  for (const auto& c : cases) {
    // The id, status and price difference sent are ignored: each save inserts order n with status
    // 1 and the computed difference.
    auto saved = call("SaveExchangeOrder", exchange({{"return_qty", c.return_qty},
                                                     {"return_price", c.return_price},
                                                     {"new_qty", c.new_qty},
                                                     {"new_price", c.new_price},
                                                     {"id", 1},
                                                     {"status", 2},
                                                     {"price_diff", 999}}));
    ASSERT_TRUE(saved.success) << saved.message;
    EXPECT_EQ(saved.message, "保存成功");
    ++n;
    EXPECT_EQ(saved.data, (Json{{"id", n}, {"order_no", fmt::format("HH20260315{:03d}", n)}, {"price_diff", c.diff}}));
    // Real columns concatenate as text with one decimal, so 50 shows as 50.0; the date defaults to
    // the clock's day.
    EXPECT_EQ(scalar("SELECT status || '|' || price_diff || '|' || exchange_date || '|' || return_qty || '|' || "
                     "new_price FROM exchange_order WHERE id = ?",
                     {n})
                  .as_text(),
              fmt::format("1|{:.1f}|2026-03-15|{:.1f}|{:.1f}", c.diff, c.return_qty, c.new_price));
  }
  // Absent quantities and prices are stored as 0, a given date stays.
  const std::int64_t bare = save(Json{{"exchange_date", "2026-03-02"}});
  EXPECT_EQ(scalar("SELECT return_qty || '|' || new_qty || '|' || price_diff || '|' || exchange_date "
                   "FROM exchange_order WHERE id = ?",
                   {bare})
                .as_text(),
            "0.0|0.0|0.0|2026-03-02");

  // Unparseable text, or a quantity sent as text, is refused with only success and message and
  // stores nothing: the count is the three cases plus the bare order.
  for (const std::string& params : {std::string("not json"), std::string(R"({"new_qty":"1"})")}) {
    EXPECT_EQ(Json(call("SaveExchangeOrder", params)), (Json{{"success", false}, {"message", "参数解析失败"}}));
  }
  EXPECT_EQ(count("exchange_order"), 4);
}

TEST_F(DigitalExchanges, TheListGivesEveryOrderNewestFirstWhateverIsSent) {
  // With no orders the list is an empty array, also for unparseable parameters.
  EXPECT_EQ(call("ListExchangeOrders", "not json").data, Json::array());
  const std::int64_t first = save(exchange());
  const std::int64_t second = save(exchange({{"new_qty", 2}}));
  auto listed = call("ListExchangeOrders", "not json");
  ASSERT_TRUE(listed.success) << listed.message;
  ASSERT_EQ(listed.data.size(), 2u);
  EXPECT_EQ(listed.data[0]["id"], second);
  // The second order's difference is 2 × 150 − 100 = 200.
  EXPECT_EQ(listed.data[0]["price_diff"], 200.0);
  const Json& o = listed.data[1];
  EXPECT_EQ(o["id"], first);
  EXPECT_EQ(o["order_no"], "HH20260315001");
  EXPECT_EQ(o["customer_id"], customer_);
  EXPECT_EQ(o["sales_order_id"], 12);
  EXPECT_EQ(o["return_sn"], "R-1");
  EXPECT_EQ(o["new_price"], 150.0);
  EXPECT_EQ(o["status"], 1);
  EXPECT_EQ(o["reason"], "质量问题");
  EXPECT_FALSE(o["created_at"].get<std::string>().empty());
}

TEST_F(DigitalExchanges, CompletionMovesTheGoodsAndSerialNumbersOnce) {
  // R-1 starts sold in warehouse 3, and N-1 starts in stock with a 12-month warranty.
  stock_row(1, 1, 4, 80);
  stock_row(2, 1, 5, 200);
  serial("R-1", 1, "sold", 3);
  exec(
      "INSERT INTO sn_tracking (product_id, sn, status, warehouse_id, warranty_months) "
      "VALUES (2, 'N-1', 'in_stock', 1, 12)");
  const std::int64_t id = save(exchange());

  auto done = call("CompleteExchange", Json{{"id", id}});
  // A successful completion answers no data.
  EXPECT_EQ(Json(done), (Json{{"success", true}, {"message", "换货完成，库存已更新"}}));
  // The returned phone comes back at the cost already on hand.
  EXPECT_EQ(stock_of(1, 1), "5@80.00");
  // Phone B leaves at its unchanged cost of 200; both moves journal price 0, with the return
  // before the out.
  EXPECT_EQ(stock_of(2, 1), "4@200.00");
  EXPECT_EQ(journal(), (std::vector<std::string>{fmt::format("exchange_return {} 1/1 1/1/0", id),
                                                 fmt::format("exchange_out {} 2/1 -1/1/0", id)}));
  // R-1 is back in stock but keeps warehouse 3, while its stock entered warehouse 1.
  EXPECT_EQ(serial_of("R-1"), "in_stock|3|0|0");
  // Sold to the customer with the time of day, the warranty running from the sale.
  EXPECT_EQ(sale_of("N-1"), fmt::format("sold|1|{}|2026-03-15 12:00:00|2026-03-15|2027-03-15", customer_));
  EXPECT_EQ(status_of(id), 2);

  // A completed order is refused and nothing moves a second time; a missing order gets the same
  // message, and a missing id gets the invalid-id one.
  auto again = call("CompleteExchange", Json{{"id", id}});
  EXPECT_EQ(Json(again), (Json{{"success", false}, {"message", "只有待处理的换货单可以完成"}}));
  EXPECT_EQ(stock_of(1, 1), "5@80.00");
  EXPECT_EQ(journal().size(), 2u);

  EXPECT_EQ(Json(call("CompleteExchange", Json{{"id", id + 7}})),
            (Json{{"success", false}, {"message", "只有待处理的换货单可以完成"}}));
  EXPECT_EQ(Json(call("CompleteExchange", "{}")), (Json{{"success", false}, {"message", "无效ID"}}));
}

TEST_F(DigitalExchanges, AReturnWithoutStockStartsAtCostZeroAndProductZeroMovesNothing) {
  // Two returned phones with no stock row come in at cost 0, and the new phone goes out to −1.
  const std::int64_t id = save(exchange({{"return_qty", 2}}));
  ASSERT_TRUE(call("CompleteExchange", Json{{"id", id}}).success);
  EXPECT_EQ(stock_of(1, 1), "2@0.00");
  EXPECT_EQ(stock_of(2, 1), "-1@0.00");

  // Without products only the serial numbers and the status change.
  serial("R-2", 1, "sold", 1);
  serial("N-2", 2, "in_stock", 1);
  const std::int64_t bare = save(Json{{"return_sn", "R-2"}, {"new_sn", "N-2"}, {"return_qty", 1}, {"new_qty", 1}});
  const auto before = journal();
  ASSERT_TRUE(call("CompleteExchange", Json{{"id", bare}}).success);
  // The journal is unchanged, so product 0 wrote no move.
  EXPECT_EQ(journal(), before);
  EXPECT_EQ(stock_of(1, 1), "2@0.00");
  // R-2 returns to stock in its registered warehouse 1.
  EXPECT_EQ(serial_of("R-2"), "in_stock|1|0|0");
  EXPECT_EQ(scalar("SELECT status FROM sn_tracking WHERE sn = 'N-2'").as_text(), "sold");
  EXPECT_EQ(status_of(bare), 2);
}

TEST_F(DigitalExchanges, AFailingMoveLeavesTheOrderPendingAndNothingMoved) {
  stock_row(1, 1, 4, 80);
  serial("R-1", 1, "sold", 1);
  const std::int64_t id = save(exchange());
  // Only the new phone's out is refused, which is the second of the two moves.
  refuse_inserts("stock_log", "biz_type", "exchange_out");
  auto refused = call("CompleteExchange", Json{{"id", id}});
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.contains("refused by test")) << refused.message;
  // The return written before it is undone too: the status is still pending, stock is 4@80, R-1 is
  // still sold and the journal is empty.
  EXPECT_EQ(status_of(id), 1);
  EXPECT_EQ(stock_of(1, 1), "4@80.00");
  EXPECT_EQ(serial_of("R-1"), "sold|1|0|0");
  EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace orlu::industry::digital
