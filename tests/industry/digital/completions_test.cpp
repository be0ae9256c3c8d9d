// Exchange and trade-in completions against the stock ledger and the serial
// register: goods that come back are journaled at price 0 and keep the cost,
// a serial number leaves only from stock (also when many completions race for
// it), and quantities and prices out of bounds are refused before any save.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

constexpr std::int64_t kReturned = 1;   // the goods that come back (R)
constexpr std::int64_t kHandedOut = 2;  // the goods handed out

// Every test starts with both products and one customer in the book; stock is added test by test.
class DigitalCompletions : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(kReturned, "手机 R");
    product(kHandedOut, "手机 N");
    customer_ = customer("客户");
  }
  // Stock of a product in warehouse 1 with the purchase journal that explains it.
  void bought(std::int64_t product_id, double quantity, double cost) {
    // The purchase journal row matches the stock row, so replaying the journal rebuilds the same
    // quantity and cost.
    stock_row(product_id, 1, quantity, cost);
    exec(
        "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
        "VALUES ('purchase', 1, ?, 1, 1, ?, ?)",
        {product_id, quantity, cost});
  }
  // One R comes back at 100 and one phone goes out at 150; `extra` overrides or adds fields
  // through update.
  Json exchange(Json extra = Json::object()) const {
    Json o{{"customer_id", customer_}, {"return_product_id", kReturned}, {"return_qty", 1},
           {"return_price", 100},      {"new_product_id", kHandedOut},   {"new_qty", 1},
           {"new_price", 150}};
    o.update(extra);
    return o;
  }
  // R is appraised at 300 and the new phone sold at 900, paid in cash; `extra` overrides or adds
  // fields.
  Json trade_in(Json extra = Json::object()) const {
    Json o{{"customer_id", customer_}, {"old_product_id", kReturned},
           {"appraisal_price", 300},   {"new_product_id", kHandedOut},
           {"new_price", 900},         {"pay_method", "cash"}};
    o.update(extra);
    return o;
  }
  // Saves a document of `kind` ("exchange" or "trade_in"); answers its id.
  std::int64_t save(const std::string& kind, const Json& params) {
    auto saved = call(kind == "exchange" ? "SaveExchangeOrder" : "SaveTradeInOrder", params);
    EXPECT_TRUE(saved.success) << saved.message;
    // Answers 0 after a failed save, so the test goes on.
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  PsiResult complete(const std::string& kind, std::int64_t id) {
    return call(kind == "exchange" ? "CompleteExchange" : "CompleteTradeIn", Json{{"id", id}});
  }
  std::int64_t status_of(const std::string& kind, std::int64_t id) {
    // The table is named after the kind, exchange_order or trade_in_order; the tests expect 1 for
    // a saved draft and 2 for a completed document.
    return scalar(fmt::format("SELECT status FROM {}_order WHERE id = ?", kind), {id}).as_int();
  }

  // Set in SetUp; every document is saved for this customer.
  std::int64_t customer_ = 0;
};

TEST_F(DigitalCompletions, GoodsThatComeBackAreJournaledAtPriceZeroAndKeepTheCost) {
  struct Case {
    std::string kind;
    std::string biz_type;
  };
  const std::vector<Case> cases = {{"exchange", "exchange_return"}, {"trade_in", "trade_in_old"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each case clears stock and journal, so the second kind does not see the first kind's rows.
    exec("DELETE FROM stock");
    exec("DELETE FROM stock_log");
    // R bought: 4 at 80; the phone handed out: 2 at 200.
    bought(kReturned, 4, 80);
    bought(kHandedOut, 2, 200);
    const std::int64_t id = save(c.kind, c.kind == "exchange" ? exchange() : trade_in());
    ASSERT_TRUE(complete(c.kind, id).success);

    auto returned = db().QueryRow("SELECT direction, quantity, price FROM stock_log WHERE biz_type = ? AND biz_id = ?",
                                  {c.biz_type, id});
    ASSERT_TRUE(returned && *returned);
    EXPECT_EQ((*returned)->get_int(0), 1);
    EXPECT_EQ((*returned)->get_double(1), 1);
    EXPECT_EQ((*returned)->get_double(2), 0);
    // One R came back, so 4 at 80 becomes 5, and the cost stays 80 because the price-0 row is not
    // averaged in: (4 × 80 + 1 × 0) / 5 would give 64.
    EXPECT_EQ(stock_of(kReturned, 1), "5@80.00");

    // Replaying the journal, as a later reversal of any document of the pair
    // does, keeps the cost: the price-0 row does not average it down.
    ASSERT_TRUE(db::in_transaction(db(), [&](db::Tx& tx) -> Status {
      // psiRecalcCost takes a Tx, so it runs inside a transaction here.
      core::psiRecalcCost(tx, kReturned, 1);
      return {};
    }));
    EXPECT_EQ(stock_of(kReturned, 1), "5@80.00");
  }
}

// The number handed out must be in stock or not registered at all; any other state refuses the
// completion with the state's label and leaves everything as it was.
TEST_F(DigitalCompletions, ASerialNumberLeavesOnlyFromStock) {
  struct Case {
    std::string kind;
    std::string state;  // of the number before the completion; "" = not registered
    bool completes;
  };
  const std::vector<Case> cases = {
      {"exchange", "in_stock", true},   {"exchange", "sold", false},
      {"exchange", "assembled", false}, {"exchange", "repairing", false},
      {"exchange", "", true},           {"trade_in", "in_stock", true},
      {"trade_in", "sold", false},      {"trade_in", "transferred_out", false},
      {"trade_in", "", true},
  };
  // The labels the refusal shows for each state; transferred_out has none of its own and appears
  // as it is.
  const std::map<std::string, std::string> labels = {
      {"sold", "已售"}, {"assembled", "已组装"}, {"repairing", "维修中"}, {"transferred_out", "transferred_out"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.state);
    // A fresh number per case, so no earlier case's state leaks in; stock is reset each time.
    const std::string sn = fmt::format("SN-{}", ++n);
    if (!c.state.empty()) serial(sn, kHandedOut, c.state, 1);
    exec("DELETE FROM stock");
    stock_row(kHandedOut, 1, 1, 200);
    stock_row(kReturned, 1, 4, 80);
    // The number that comes back is R- plus the one handed out; after a refusal it must not be
    // registered.
    const std::int64_t id = save(c.kind, c.kind == "exchange" ? exchange({{"new_sn", sn}, {"return_sn", "R-" + sn}})
                                                              : trade_in({{"new_sn", sn}, {"old_sn", "R-" + sn}}));
    const std::size_t journal_before = journal().size();

    auto done = complete(c.kind, id);
    EXPECT_EQ(done.success, c.completes) << done.message;
    if (c.completes) {
      // The one phone in stock leaves at cost 200, and a registered number becomes sold.
      EXPECT_EQ(stock_of(kHandedOut, 1), "0@200.00");
      if (!c.state.empty()) {
        EXPECT_EQ(serial_of(sn), "sold|1|0|0");
      }
      EXPECT_EQ(status_of(c.kind, id), 2);
      continue;
    }
    // The refusal names the number and the label of its state.
    EXPECT_EQ(done.message, fmt::format("序列号 {} 当前状态为「{}」，不在库，不能售出", sn, labels.at(c.state)));
    // Nothing of the document is applied.
    EXPECT_EQ(stock_of(kHandedOut, 1), "1@200.00");
    EXPECT_EQ(stock_of(kReturned, 1), "4@80.00");
    // No journal row is written, stock is unchanged, the returned number stays unregistered and
    // the document stays a draft.
    EXPECT_EQ(journal().size(), journal_before);
    EXPECT_EQ(serial_of(sn), c.state + "|1|0|0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sn_tracking WHERE sn = ?", {"R-" + sn}).as_int(), 0);
    EXPECT_EQ(status_of(c.kind, id), 1);
  }
}

// Sixteen exchanges all name the one in-stock number and are completed from separate threads;
// exactly one may sell it, so checking the state and selling must not interleave between
// completions.
TEST_F(DigitalCompletions, SixteenCompletionsRacingForOneSerialNumberSellItOnce) {
  constexpr int kRacers = 16;
  stock_row(kHandedOut, 1, 1, 200);
  serial("RACE-1", kHandedOut, "in_stock", 1);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < kRacers; ++i) ids.push_back(save("exchange", exchange({{"new_sn", "RACE-1"}})));

  std::atomic<int> succeeded{0};
  // Each thread writes only its own slot of refusals, while the shared count of successes is
  // atomic.
  std::vector<std::string> refusals(kRacers);
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) {
    racers.emplace_back([&, i] {
      auto done = complete("exchange", ids[i]);
      if (done.success) ++succeeded;
      else refusals[i] = done.message;
    });
  }
  // All threads are joined before any result is read.
  for (auto& t : racers) t.join();

  EXPECT_EQ(succeeded.load(), 1);
  for (const auto& refusal : refusals) {
    // The winner's slot stays empty; every other thread must be refused because the number is
    // already sold.
    if (!refusal.empty()) {
      EXPECT_EQ(refusal, "序列号 RACE-1 当前状态为「已售」，不在库，不能售出");
    }
  }
  // One decrement of stock, one completed document and one outgoing journal row: the losers
  // applied nothing.
  EXPECT_EQ(stock_of(kHandedOut, 1), "0@200.00");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM exchange_order WHERE status = 2").as_int(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'exchange_out'").as_int(), 1);
  EXPECT_EQ(serial_of("RACE-1"), "sold|1|0|0");
}

// A refused case answers only success false and its message, with no data, and adds no row to its
// table.
TEST_F(DigitalCompletions, QuantitiesAndPricesOutOfBoundsAreRefusedBeforeTheSave) {
  struct Case {
    std::string kind;
    Json fields;
    std::string message;  // "" = saved
  };
  // 1e308 lies far past any bound; two_63 is 2^63, one past the largest int64.
  const double huge = 1e308;
  const double two_63 = 9223372036854775808.0;
  // A negative value gets the "cannot be negative" message even when huge. A quantity of 1e7 at
  // price 1e7 makes an amount of 1e14 and is refused, while 1e12 at price 1 makes 1e12 and is
  // saved. Zero quantity and price are allowed.
  const std::vector<Case> cases = {
      {"exchange", {{"return_qty", huge}}, "退回数量超出允许范围"},
      {"exchange", {{"return_qty", -1}}, "退回数量不能为负"},
      {"exchange", {{"return_price", -huge}}, "退回单价不能为负"},
      {"exchange", {{"new_qty", two_63}}, "换出数量超出允许范围"},
      {"exchange", {{"new_qty", -1}}, "换出数量不能为负"},
      {"exchange", {{"new_price", huge}}, "换出单价超出允许范围"},
      {"exchange", {{"new_qty", 1e7}, {"new_price", 1e7}}, "换出金额超出允许范围"},
      {"exchange", {{"new_qty", 1e12}, {"new_price", 1}}, ""},
      {"exchange", {{"return_qty", 0}, {"return_price", 0}}, ""},
      {"trade_in", {{"appraisal_price", huge}}, "旧机估价超出允许范围"},
      {"trade_in", {{"appraisal_price", -1}}, "旧机估价不能为负"},
      {"trade_in", {{"new_price", two_63}}, "新机价格超出允许范围"},
      {"trade_in", {{"new_price", -huge}}, "新机价格不能为负"},
      {"trade_in", {{"new_price", 1e12}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.fields.dump());
    const std::string table = c.kind + "_order";
    const std::int64_t before = count(table);
    auto saved = call(c.kind == "exchange" ? "SaveExchangeOrder" : "SaveTradeInOrder",
                      c.kind == "exchange" ? exchange(c.fields) : trade_in(c.fields));
    if (c.message.empty()) {
      EXPECT_TRUE(saved.success) << saved.message;
      EXPECT_EQ(count(table), before + 1);
    } else {
      EXPECT_EQ(Json(saved), (Json{{"success", false}, {"message", c.message}}));
      EXPECT_EQ(count(table), before);
    }
  }
  // Saving alone never touches stock, whatever was saved.
  EXPECT_EQ(count("stock"), 0);
}

}  // namespace
}  // namespace orlu::industry::digital
