// Stored-value cards against the local fake of the cloud service: the till's
// payment with its compensation, the reversal of a till payment, the
// printing lists, the checks made before anything is sent, the request ids
// and the shape of what is sent, and PINs kept out of the log.
#include "pos/vip_cards.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_dir.h"
#include "cloud/session.h"
#include "core/orders/sales_orders.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::FakeCloud;
using testing::FakeReply;
using testing::FakeRequest;
using testing::json_of;
using testing::sales_line;
using testing::succeeded;

// The signed-out refusal of the card operations; the till's payment puts it after its own "card …
// failed" prefix.
constexpr const char* kSignedOut = "储值卡为联网功能，请先登录云端账号";
// The prefix the printing lists' CSV text is expected to start with, ahead of the header row.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Every test starts with one warehouse and one product stocked at 100, enough for new_order to
// save a one-unit sale at 90 as often as a test needs.
class VipCards : public testing::OrderCloudTest {
 protected:
  void SetUp() override {
    OrderCloudTest::SetUp();
    warehouse_ = add_warehouse("门店", 1);
    product_ = add_product("X");
    set_stock(product_, warehouse_, 100, 1);
  }
  // An active card of the fake with its PIN and balance.
  void active_card(const std::string& no, const std::string& pin, double balance) {
    FakeCloud::VipCard card;
    card.card_no = no;
    card.pin = pin;
    card.batch_no = "B-T";
    card.status = "active";
    card.face_value = balance;
    card.balance = balance;
    cloud_.set_vip_card(card);
  }
  // Reads the fake's card without checking that it exists, so the number must be one the test set
  // up or issued.
  double balance_of(const std::string& no) const { return cloud_.vip_card(no)->balance; }
  // A saved sales order; answers its id and sets `number_`.
  std::int64_t new_order() {
    auto saved = core::save_sales_order(db(), testing::sales_order(warehouse_, {sales_line(product_, 1, 90)}));
    number_ = saved ? saved->row.order_no : std::string();
    return saved_id(saved);
  }
  // The requests of the cards, "/api/vip/card/…".
  std::vector<FakeRequest> card_requests() const {
    std::vector<FakeRequest> out;
    for (auto& r : cloud_.received()) {
      if (r.path.starts_with("/api/vip/card/")) out.push_back(r);
    }
    return out;
  }
  // Whether any card request names the card.
  bool sent_for(const std::string& card) const {
    for (const auto& r : card_requests()) {
      Json body = r.json();
      if (body.is_object() && body.value("card_no", std::string()) == card) return true;
    }
    return false;
  }
  static PsiVipCardPayLine line(std::string card, std::string pin, double amount) {
    return {std::move(card), std::move(pin), amount};
  }
  // A key made at call time is the prefix followed by at least 18 digits and nothing else, e.g.
  // "issue-" plus 18 digits passes, while "issue-12a" fails; the tests cannot predict the digits,
  // so only their shape is checked.
  static bool is_key(const std::string& id, const std::string& prefix) {
    if (!id.starts_with(prefix)) return false;
    const std::string digits = id.substr(prefix.size());
    return digits.size() >= 18 && digits.find_first_not_of("0123456789") == std::string::npos;
  }

  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
  std::string number_;
};

// The card number and PIN are trimmed before sending; lines are charged in their given order and
// each answer gives the card, the amount and the balance left, e.g. 100 - 30 = 70 for card 6001.
TEST_F(VipCards, TheTillChargesCardsInOrderAndAnswersTheirBalances) {
  sign_in_owner("13800000000", "收银台");
  active_card("6001", "111111", 100);
  active_card("6002", "222222", 50);
  const std::int64_t order = new_order();

  auto r = vip_card_pos_pay(order, {line(" 6001 ", " 111111 ", 30), line("6002", "222222", 50)});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(json_of(r), (Json::array({{{"card_no", "6001"}, {"amount", 30.0}, {"balance", 70.0}},
                                      {{"card_no", "6002"}, {"amount", 50.0}, {"balance", 0.0}}})));
  // Each charge carries the key "so-<order no>-<card no>", so the same order and card make the
  // same key on a second attempt.
  auto consumes = cloud_.received("/api/vip/card/consume");
  ASSERT_EQ(consumes.size(), 2u);
  Json first = consumes[0].json();
  EXPECT_EQ(first["card_no"], "6001");
  EXPECT_EQ(first["pin"], "111111");
  EXPECT_EQ(first["amount"], 30.0);
  EXPECT_EQ(first["order_no"], number_);
  EXPECT_EQ(first["request_id"], "so-" + number_ + "-6001");
  EXPECT_EQ(first["remark"], "POS 储值卡支付 " + number_);
  EXPECT_EQ(first["operator_name"], "收银台");
  EXPECT_EQ(first["device_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(consumes[0].bearer().empty(), false);
  EXPECT_EQ(consumes[1].json()["request_id"], "so-" + number_ + "-6002");
  EXPECT_DOUBLE_EQ(balance_of("6001"), 70);
  EXPECT_DOUBLE_EQ(balance_of("6002"), 0);

  // The same payment sent again carries the same keys; the service books
  // nothing again, and the till is told so instead of a charge.
  auto again = vip_card_pos_pay(order, {line("6001", "111111", 30), line("6002", "222222", 50)});
  // Only one more consume request goes out (3 in all): the replay of 6001's key stops the payment
  // before 6002 is charged again, and the message reports both the earlier 30 and the 30 not taken
  // now.
  EXPECT_FALSE(again);
  EXPECT_EQ(error_text(again), "卡 6001 已为单号 " + number_ + " 扣款 ¥30.00，云端按重复请求处理，本次 ¥30.00 未扣款");
  consumes = cloud_.received("/api/vip/card/consume");
  ASSERT_EQ(consumes.size(), 3u);
  EXPECT_EQ(consumes[2].json()["request_id"], "so-" + number_ + "-6001");
  EXPECT_DOUBLE_EQ(balance_of("6001"), 70);

  // No card at all: nothing to charge.
  auto none = vip_card_pos_pay(order, {});
  EXPECT_TRUE(succeeded(none));
  EXPECT_EQ(json_of(none), Json::array());
}

// Card 7002 is refused, so 7003 is never sent and 7001's 30 is given back with a recharge keyed
// "rev-so-<order no>-7001".
TEST_F(VipCards, ARefusedCardStopsThePaymentAndTheCardsChargedBeforeAreRestored) {
  sign_in_owner();
  active_card("7001", "a1", 100);
  active_card("7002", "a2", 100);
  active_card("7003", "a3", 100);
  cloud_.refuse_vip_card("consume", "7002", "该卡已冻结");
  const std::int64_t order = new_order();

  auto r = vip_card_pos_pay(order, {line("7001", "a1", 30), line("7002", "a2", 20), line("7003", "a3", 10)});
  EXPECT_FALSE(r);
  EXPECT_EQ(error_text(r), "卡 7002 扣款失败：该卡已冻结");
  EXPECT_EQ(cloud_.received("/api/vip/card/consume").size(), 2u);
  EXPECT_FALSE(sent_for("7003"));
  auto recharges = cloud_.received("/api/vip/card/recharge");
  ASSERT_EQ(recharges.size(), 1u);
  Json back = recharges[0].json();
  EXPECT_EQ(back["card_no"], "7001");
  EXPECT_EQ(back["amount"], 30.0);
  EXPECT_EQ(back["request_id"], "rev-so-" + number_ + "-7001");
  EXPECT_EQ(back["remark"], "POS 支付失败冲正 " + number_);
  EXPECT_DOUBLE_EQ(balance_of("7001"), 100);
  EXPECT_DOUBLE_EQ(balance_of("7003"), 100);

  // The compensation refused too: the answer says which card keeps its loss.
  cloud_.refuse_vip_card("recharge", "7001", "云端繁忙");
  const std::int64_t second = new_order();
  auto lost = vip_card_pos_pay(second, {line("7001", "a1", 30), line("7002", "a2", 20)});
  EXPECT_EQ(error_text(lost), "卡 7002 扣款失败：该卡已冻结；冲正失败：卡 7001 ¥30.00，请手工充值");
  EXPECT_DOUBLE_EQ(balance_of("7001"), 70);
}

// Each case pays order 10 from card 9001 (10 → 0) and then sends the lines in `again` for the same
// order; the answer reads the earlier charge from the card's ledger and adds the amount not taken
// this time.
TEST_F(VipCards, AReplayedChargeIsToldAsWhatTheServiceBooked) {
  struct Case {
    const char* what;
    std::vector<PsiVipCardPayLine> again;  // sent for the order paid 10 by card 9001
    bool summary_readable;
    std::string answer;
    double card_9001, card_9002;  // balances afterwards
  };
  const Case cases[] = {
      {"the same card, another amount",
       {line("9001", "p1", 55)},
       true,
       "卡 9001 已为单号 {} 扣款 ¥10.00，云端按重复请求处理，本次 ¥55.00 未扣款",
       0,
       100},
      {"the same payment again",
       {line("9001", "p1", 10)},
       true,
       "卡 9001 已为单号 {} 扣款 ¥10.00，云端按重复请求处理，本次 ¥10.00 未扣款",
       0,
       100},
      {"a new card charged first is given back",
       {line("9002", "p2", 20), line("9001", "p1", 10)},
       true,
       "卡 9001 已为单号 {} 扣款 ¥10.00，云端按重复请求处理，本次 ¥10.00 未扣款",
       0,
       100},
      {"the card's ledger cannot be read",
       {line("9001", "p1", 55)},
       false,
       "卡 9001 已为单号 {} 提交过扣款，云端按重复请求处理，本次 ¥55.00 未扣款",
       0,
       100},
  };
  sign_in_owner();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    active_card("9001", "p1", 10);
    active_card("9002", "p2", 100);
    const std::int64_t order = new_order();
    auto paid = vip_card_pos_pay(order, {line("9001", "p1", 10)});
    ASSERT_TRUE(succeeded(paid));
    EXPECT_DOUBLE_EQ(balance_of("9001"), 0);
    // With the summary refused, the earlier amount cannot be read, so the message only says a
    // charge was submitted before.
    if (!c.summary_readable) cloud_.script("/api/vip/card/summary", FakeReply::refuse("暂不可用"));

    // In the third case 9002 is charged 20 before 9001's replay is found, and is then given back,
    // so it ends at 100.
    auto again = vip_card_pos_pay(order, c.again);
    EXPECT_FALSE(again);
    EXPECT_EQ(error_text(again), fmt::format(fmt::runtime(c.answer), number_));
    EXPECT_DOUBLE_EQ(balance_of("9001"), c.card_9001);
    EXPECT_DOUBLE_EQ(balance_of("9002"), c.card_9002);
    // Scripts are cleared so the refused summary does not leak into the next case.
    cloud_.clear_scripts();
  }
}

// Every call below runs while the array is built, before the checks, and none of them may reach
// the service.
TEST_F(VipCards, CardAmountsBeyondTheBoundAreRefusedBeforeAnythingIsSent) {
  sign_in_owner();
  active_card("5001", "p", 100);
  const double huge = 1e308;
  struct Case {
    const char* what;
    std::string error;
    const char* message;
  };
  // A negative face value gets its own message in the batch issue; the other calls answer the
  // out-of-range message for both signs of 1e308.
  const Case cases[] = {
      {"issue at 1e308", error_text(vip_card_batch_issue(1, huge, 0, 0, "", "")), "金额超出允许范围"},
      {"issue at -1e308", error_text(vip_card_batch_issue(1, -huge, 0, 0, "", "")), "面额不能为负"},
      {"issue at -1", error_text(vip_card_batch_issue(1, -1, 0, 0, "", "")), "面额不能为负"},
      {"sale at 1e308", error_text(vip_card_sell("5001", huge, "", "cash", "")), "金额超出允许范围"},
      {"sale at -1e308", error_text(vip_card_sell("5001", -huge, "", "cash", "")), "金额超出允许范围"},
      {"batch sale at 1e308", error_text(vip_card_batch_sell({"5001"}, huge, "", "cash", "")), "金额超出允许范围"},
      {"recharge of 1e308", error_text(vip_card_recharge("5001", huge, 0, "cash", "")), "金额超出允许范围"},
      {"gift of 1e308", error_text(vip_card_recharge("5001", 10, huge, "cash", "")), "金额超出允许范围"},
      {"till payment of 1e308", error_text(vip_card_pos_pay(new_order(), {line("5001", "p", huge)})),
       "金额超出允许范围"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error, c.message) << c.what;
  }
  EXPECT_TRUE(card_requests().empty());
  EXPECT_DOUBLE_EQ(balance_of("5001"), 100);
}

// Each list is checked in full before any charge: a valid first line does not get 8001 charged
// when a later line is bad, and the same answers come from the reversal.
TEST_F(VipCards, TheTillsChecksComeBeforeAnyCharge) {
  sign_in_owner();
  active_card("8001", "p", 100);
  const std::int64_t order = new_order();
  struct Case {
    const char* what;
    std::int64_t order;
    std::vector<PsiVipCardPayLine> lines;
    std::string answer;
  };
  const std::string incomplete = "储值卡支付需填写卡号且金额大于 0";
  // An unknown order is reported ahead of a bad line, and card numbers are compared after
  // trimming, so " 8001" on a third line counts as a duplicate of 8001.
  const Case cases[] = {
      {"an empty card number after others", order, {line("8001", "p", 10), line("  ", "p", 10)}, incomplete},
      {"amount 0", order, {line("8001", "p", 10), line("8001", "p", 0)}, incomplete},
      {"a negative amount", order, {line("8001", "p", -5)}, incomplete},
      {"an amount of 1e308", order, {line("8001", "p", 10), line("8002", "q", 1e308)}, "金额超出允许范围"},
      {"an amount above the bound", order, {line("8001", "p", 1e12 + 1)}, "金额超出允许范围"},
      {"an unknown order", 99999, {line("8001", "p", 10)}, "订单不存在"},
      {"an unknown order with a bad line", 99999, {line("", "p", 0)}, "订单不存在"},
      {"one card on two lines",
       order,
       {line("8001", "p", 10), line("8002", "q", 5), line(" 8001", "p", 10)},
       "卡 8001 在多行中重复，请合并为一行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_text(vip_card_pos_pay(c.order, c.lines)), c.answer);
    EXPECT_EQ(error_text(vip_card_pos_reverse(c.order, c.lines)), c.answer);
  }
  EXPECT_TRUE(card_requests().empty());

  // Signed out, the first line's card is named, trimmed, with the signed-out refusal, and nothing
  // is sent.
  cloud::clearSessionLocal();
  EXPECT_EQ(error_text(vip_card_pos_pay(order, {line(" 8001", "p", 10), line("8002", "q", 10)})),
            std::string("卡 8001 扣款失败：") + kSignedOut);
  EXPECT_TRUE(card_requests().empty());
  EXPECT_DOUBLE_EQ(balance_of("8001"), 100);
}

// Reversal recharges each line's amount under a "rev-so-<order no>-<card no>" key with the same
// remark as the give-back after a failed payment.
TEST_F(VipCards, TheReversalGivesBackAPaidSaleAndNamesWhatItCouldNot) {
  sign_in_owner();
  active_card("9001", "p1", 100);
  active_card("9002", "p2", 100);
  const std::int64_t order = new_order();
  const std::vector<PsiVipCardPayLine> lines = {line("9001", "p1", 40), line(" 9002 ", "p2", 25.5)};
  ASSERT_TRUE(succeeded(vip_card_pos_pay(order, lines)));

  auto r = vip_card_pos_reverse(order, lines);
  EXPECT_TRUE(succeeded(r));
  auto recharges = cloud_.received("/api/vip/card/recharge");
  ASSERT_EQ(recharges.size(), 2u);
  EXPECT_EQ(recharges[1].json()["card_no"], "9002");
  EXPECT_EQ(recharges[1].json()["amount"], 25.5);
  EXPECT_EQ(recharges[1].json()["request_id"], "rev-so-" + number_ + "-9002");
  EXPECT_EQ(recharges[1].json()["remark"], "POS 支付失败冲正 " + number_);
  EXPECT_DOUBLE_EQ(balance_of("9001"), 100);
  EXPECT_DOUBLE_EQ(balance_of("9002"), 100);

  // Sent again: the same keys, replayed by the service, nothing given twice.
  EXPECT_TRUE(succeeded(vip_card_pos_reverse(order, lines)));
  EXPECT_DOUBLE_EQ(balance_of("9001"), 100);

  const std::int64_t next = new_order();
  ASSERT_TRUE(succeeded(vip_card_pos_pay(next, lines)));
  cloud_.refuse_vip_card("recharge", "9001", "云端繁忙");
  cloud_.refuse_vip_card("recharge", "9002", "云端繁忙");
  // Each card whose recharge fails is named with its amount to two decimals (25.5 → 25.50), and
  // the parts are joined with "；".
  EXPECT_EQ(error_text(vip_card_pos_reverse(next, lines)),
            "冲正失败：卡 9001 ¥40.00，请手工充值；冲正失败：卡 9002 ¥25.50，请手工充值");
  // Signed out, only the card of the one line given is named as not recharged.
  cloud::clearSessionLocal();
  EXPECT_EQ(error_text(vip_card_pos_reverse(next, {lines[0]})), "冲正失败：卡 9001 ¥40.00，请手工充值");
}

// The answer carries the batch number, each card with its PIN and balance, and a CSV that starts
// with kBom, then a header row and one row per card with the face value to two decimals.
TEST_F(VipCards, IssuingABatchAnswersItsPrintingList) {
  sign_in_owner();
  auto r = vip_card_batch_issue(1, 50, 0, 0, "", " 首批 ");
  ASSERT_TRUE(succeeded(r));
  const FakeCloud::VipCard card = cloud_.vip_cards().at(0);
  EXPECT_EQ(json_of(r)["batch_no"], card.batch_no);
  EXPECT_EQ(json_of(r)["cards"], (Json::array({{{"card_no", card.card_no}, {"pin", card.pin}, {"balance", 50.0}}})));
  EXPECT_EQ(json_of(r)["csv"], std::string(kBom) + "批次,卡号,卡密,面额\n" + card.batch_no + "," + card.card_no + "," +
                                   card.pin + ",50.00\n");
  // The remark goes out untrimmed, while start_no is trimmed (" 0099 " → "0099" below).
  Json sent = cloud_.last("/api/vip/card/batch-issue")->json();
  EXPECT_EQ(sent["count"], 1);
  EXPECT_EQ(sent["amount"], 50.0);
  EXPECT_EQ(sent["valid_days"], 0);
  EXPECT_EQ(sent["card_len"], 0);
  EXPECT_EQ(sent["start_no"], "");
  EXPECT_EQ(sent["remark"], " 首批 ");
  EXPECT_TRUE(is_key(sent["request_id"], "issue-")) << sent["request_id"];

  // Numbered from a start number: trimmed before it is sent.
  auto numbered = vip_card_batch_issue(3, 100.5, 30, 8, " 0099 ", "");
  ASSERT_TRUE(succeeded(numbered));
  EXPECT_EQ(cloud_.last("/api/vip/card/batch-issue")->json()["start_no"], "0099");
  const std::string batch = json_of(numbered)["batch_no"];
  EXPECT_EQ(json_of(numbered)["csv"].get<std::string>().substr(0, 3), kBom);
  std::istringstream lines(json_of(numbered)["csv"].get<std::string>().substr(3));
  std::vector<std::string> rows;
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], batch + ",00000101," + cloud_.vip_card("00000101")->pin + ",100.50");

  // A count of 0 or below is refused locally: only the two successful issues reached the service.
  EXPECT_EQ(error_text(vip_card_batch_issue(0, 50, 0, 0, "", "")), "发卡数量必须大于 0");
  EXPECT_EQ(error_text(vip_card_batch_issue(-3, 50, 0, 0, "", "")), "发卡数量必须大于 0");
  EXPECT_EQ(cloud_.received("/api/vip/card/batch-issue").size(), 2u);
  EXPECT_EQ(error_text(vip_card_batch_issue(1, 5000, 0, 0, "", "")),
            "面额须在 0-1000 元之间（不记名卡单卡上限 1000 元）");

  // A reply that is not an object, a batch_no that is not text, or cards that are not a list of
  // cards all end in the parse-failure message.
  for (const Json& data : {Json("已发放"), Json{{"batch_no", 7}}, Json{{"batch_no", "B"}, {"cards", "x"}},
                           Json{{"batch_no", "B"}, {"cards", {1, 2}}}}) {
    cloud_.script("/api/vip/card/batch-issue", FakeReply::ok(data));
    EXPECT_EQ(error_text(vip_card_batch_issue(1, 50, 0, 0, "", "")), "云端返回解析失败") << data.dump();
  }
}

// Two cards of length 6 from 500 give 000500 and 000501; the expiry set on the second shows in the
// last CSV column, and the first's is left empty.
TEST_F(VipCards, ExportingABatchAnswersEveryCardWithItsPin) {
  sign_in_owner();
  ASSERT_TRUE(succeeded(vip_card_batch_issue(2, 80, 0, 6, "500", "")));
  const std::string batch = cloud_.vip_cards().at(0).batch_no;
  ASSERT_TRUE(succeeded(vip_card_sell("000500", 60, "", "cash", "")));
  cloud_.set_vip_card([&] {
    auto card = *cloud_.vip_card("000501");
    card.expire_at = "2027-01-31";
    return card;
  }());

  // The batch number is trimmed and sent as the batch_no query parameter.
  auto r = vip_card_export_batch(" " + batch + " ");
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(cloud_.last("/api/vip/card/export")->target, "/api/vip/card/export?batch_no=" + batch);
  EXPECT_EQ(json_of(r)["batch_no"], batch);
  EXPECT_EQ(json_of(r)["cards"].size(), 2u);
  const std::string pin0 = cloud_.vip_card("000500")->pin;
  const std::string pin1 = cloud_.vip_card("000501")->pin;
  EXPECT_EQ(json_of(r)["csv"], std::string(kBom) + "批次,卡号,卡密,面额,余额,状态,有效期至\n" + batch + ",000500," +
                                   pin0 + ",80.00,80.00,active,\n" + batch + ",000501," + pin1 +
                                   ",80.00,80.00,unsold,2027-01-31\n");

  for (const char* blank : {"", "  \t"}) EXPECT_EQ(error_text(vip_card_export_batch(blank)), "缺少批次号");
  // The query is escaped: non-ASCII bytes and "&" are percent-encoded and the space becomes "+".
  EXPECT_EQ(error_text(vip_card_export_batch("无 此&批")), "批次不存在");
  EXPECT_EQ(cloud_.last("/api/vip/card/export")->target,
            "/api/vip/card/export?batch_no=%E6%97%A0+%E6%AD%A4%26%E6%89%B9");
  cloud_.script("/api/vip/card/export", FakeReply::ok(Json::array()));
  EXPECT_EQ(error_text(vip_card_export_batch(batch)), "云端返回解析失败");
}

// Card numbers and the password are trimmed; the remark is sent as given, and the key is
// "sell-<card no>-" plus digits.
TEST_F(VipCards, SellingAndBatchSellingSendTrimmedNumbers) {
  sign_in_owner();
  ASSERT_TRUE(succeeded(vip_card_batch_issue(3, 100, 0, 4, "1000", "")));

  auto one = vip_card_sell(" 1000 ", 90, " 8888 ", "wechat", " 备注 ");
  ASSERT_TRUE(succeeded(one));
  EXPECT_EQ(json_of(one), (Json{{"card_no", "1000"}, {"balance", 100.0}, {"status", "active"}}));
  Json sold = cloud_.last("/api/vip/card/sell")->json();
  EXPECT_EQ(sold["card_no"], "1000");
  EXPECT_EQ(sold["password"], "8888");
  EXPECT_EQ(sold["pay_method"], "wechat");
  EXPECT_EQ(sold["remark"], " 备注 ");
  EXPECT_TRUE(is_key(sold["request_id"], "sell-1000-")) << sold["request_id"];
  EXPECT_EQ(error_text(vip_card_sell("1000", 90, "", "cash", "")), "卡 1000 不是未售出状态");

  // One card of the batch cannot be sold: none is.
  auto refused = vip_card_batch_sell({"1001", "1000"}, -1, "", "cash", "");
  EXPECT_EQ(error_text(refused), "卡 1000 不是未售出状态");
  EXPECT_EQ(cloud_.vip_card("1001")->status, "unsold");

  // Blank entries are dropped and the rest trimmed, so four entries send two card numbers; the
  // amount -1 is passed through unchanged.
  auto batch = vip_card_batch_sell({" 1001", "", "  ", "1002 "}, -1, " ", "cash", "批量");
  ASSERT_TRUE(succeeded(batch));
  EXPECT_EQ(json_of(batch)["duplicate"], false);
  EXPECT_EQ(json_of(batch)["cards"].size(), 2u);
  Json sent = cloud_.last("/api/vip/card/batch-sell")->json();
  EXPECT_EQ(sent["card_nos"], Json::array({"1001", "1002"}));
  EXPECT_EQ(sent["amount"], -1.0);
  EXPECT_EQ(sent["password"], "");
  EXPECT_TRUE(is_key(sent["request_id"], "bsell-")) << sent["request_id"];
  EXPECT_EQ(cloud_.vip_card("1002")->status, "active");

  const std::size_t before = card_requests().size();
  // A list with no number left after trimming is refused before anything is sent.
  for (const auto& blanks : {std::vector<std::string>{}, std::vector<std::string>{"", " \t "}}) {
    EXPECT_EQ(error_text(vip_card_batch_sell(blanks, 10, "", "cash", "")), "请选择要售出的卡");
  }
  EXPECT_EQ(card_requests().size(), before);

  for (const Json& data : {Json("ok"), Json{{"cards", {1}}}, Json{{"cards", Json::array()}, {"duplicate", "no"}}}) {
    cloud_.script("/api/vip/card/batch-sell", FakeReply::ok(data));
    EXPECT_EQ(error_text(vip_card_batch_sell({"1001"}, 10, "", "cash", "")), "云端返回解析失败") << data.dump();
  }
  // A reply flagged duplicate is a success, with the flag passed on to the caller.
  cloud_.script("/api/vip/card/batch-sell",
                FakeReply::ok({{"cards", Json::array({{{"card_no", "1001"}}})}, {"duplicate", true}}));
  auto replayed = vip_card_batch_sell({"1001"}, 10, "", "cash", "");
  EXPECT_TRUE(succeeded(replayed));
  EXPECT_EQ(json_of(replayed)["cards"].size(), 1u);
  EXPECT_EQ(json_of(replayed)["duplicate"], true);
}

// Recharge 200 with a gift of 20 on a balance of 100 gives 320; the fake reports 300 as
// refundable.
TEST_F(VipCards, RechargeStatusAndRefundCarryTheirKeys) {
  sign_in_owner();
  active_card("3001", "p", 100);

  auto recharged = vip_card_recharge(" 3001 ", 200, 20, "cash", "");
  ASSERT_TRUE(succeeded(recharged));
  EXPECT_EQ(json_of(recharged), (Json{{"balance", 320.0}, {"refundable", 300.0}}));
  Json sent = cloud_.last("/api/vip/card/recharge")->json();
  EXPECT_EQ(sent["card_no"], "3001");
  EXPECT_EQ(sent["gift"], 20.0);
  EXPECT_TRUE(is_key(sent["request_id"], "cr-3001-")) << sent["request_id"];
  // The service's refusal is answered unchanged.
  EXPECT_EQ(error_text(vip_card_recharge("3001", 700, 0, "cash", "")), "超出不记名卡单卡上限 1000 元");

  const std::size_t before = card_requests().size();
  // A zero or negative amount, a negative gift and a blank refund reason are refused before
  // anything is sent.
  for (double amount : {0.0, -5.0})
    EXPECT_EQ(error_text(vip_card_recharge("3001", amount, 0, "cash", "")), "充值金额必须大于 0");
  EXPECT_EQ(error_text(vip_card_recharge("3001", 10, -1, "cash", "")), "赠送金额不能为负");
  for (const char* blank : {"", " \n "}) EXPECT_EQ(error_text(vip_card_refund("3001", blank)), "请填写退卡原因");
  EXPECT_EQ(card_requests().size(), before);

  // The card number is trimmed but the remark is not; the key starts "st-3001-".
  auto frozen = vip_card_set_status(" 3001", "frozen", " 挂失 ");
  ASSERT_TRUE(succeeded(frozen));
  sent = cloud_.last("/api/vip/card/status")->json();
  EXPECT_EQ(sent["status"], "frozen");
  EXPECT_EQ(sent["remark"], " 挂失 ");
  EXPECT_TRUE(is_key(sent["request_id"], "st-3001-")) << sent["request_id"];
  // While the card is frozen the refund is refused, so it is set back to active first.
  EXPECT_EQ(error_text(vip_card_refund("3001", "顾客要求")), "该卡当前状态不可退卡");
  ASSERT_TRUE(succeeded(vip_card_set_status("3001", "active", "")));

  auto refunded = vip_card_refund("3001 ", " 顾客要求 ");
  ASSERT_TRUE(succeeded(refunded));
  EXPECT_EQ(json_of(refunded), (Json{{"refund_amount", 300.0}}));
  sent = cloud_.last("/api/vip/card/refund")->json();
  EXPECT_EQ(sent["remark"], " 顾客要求 ");
  EXPECT_TRUE(is_key(sent["request_id"], "rf-3001-")) << sent["request_id"];

  // Data that is not an object is left out.
  cloud_.script("/api/vip/card/status", FakeReply::ok("已更新"));
  // A success whose data is not an object answers null.
  auto plain = vip_card_set_status("3001", "frozen", "");
  EXPECT_TRUE(succeeded(plain));
  EXPECT_TRUE(json_of(plain).is_null());
}

// Trimmed-empty filters are left out of the query and the rest are escaped; with no filter the
// target still ends in "?".
TEST_F(VipCards, ListAndSummaryAskWithEscapedQueries) {
  sign_in_owner();
  ASSERT_TRUE(succeeded(vip_card_batch_issue(2, 100, 0, 4, "2000", "")));
  const std::string batch = cloud_.vip_cards().at(0).batch_no;
  ASSERT_TRUE(succeeded(vip_card_sell("2000", 100, "1234", "cash", "")));
  struct Case {
    std::string batch, status, target;
    std::size_t rows;
  };
  const Case cases[] = {
      {"B1", "", "/api/vip/card/list?batch_no=B1", 0},
      {" " + batch + " ", " ", "/api/vip/card/list?batch_no=" + batch, 2},
      {batch, "active", "/api/vip/card/list?batch_no=" + batch + "&status=active", 1},
      {"", "unsold", "/api/vip/card/list?status=unsold", 1},
      {"", "", "/api/vip/card/list?", 2},
      {"甲 &b", "", "/api/vip/card/list?batch_no=%E7%94%B2+%26b", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = vip_card_list(c.batch, c.status);
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(json_of(r).size(), c.rows);
    auto sent = cloud_.last("/api/vip/card/list");
    EXPECT_EQ(sent->target, c.target);
    // The list is asked without a body carrying a Content-Type.
    EXPECT_FALSE(sent->has_header("Content-Type") && !sent->body.empty());
  }
  EXPECT_EQ(json_of(vip_card_list("", "active"))[0]["has_password"], true);

  auto summary = vip_card_summary(" 2000 ");
  ASSERT_TRUE(succeeded(summary));
  EXPECT_EQ(cloud_.last("/api/vip/card/summary")->target, "/api/vip/card/summary?card_no=2000");
  EXPECT_EQ(json_of(summary)["state"]["balance"], 100.0);
  EXPECT_EQ(json_of(summary)["logs"][0]["biz_type"], "sell");
  EXPECT_EQ(error_text(vip_card_summary("0000")), "卡不存在");

  // A reply that is not a list succeeds with null data, while an HTML reply is a failure.
  cloud_.script("/api/vip/card/list", FakeReply::ok({{"not", "a list"}}));
  auto odd = vip_card_list("", "");
  EXPECT_TRUE(succeeded(odd));
  EXPECT_TRUE(json_of(odd).is_null());
  cloud_.script("/api/vip/card/list", FakeReply::html());
  EXPECT_FALSE((vip_card_list("", "")));
}

// No one is signed in here, so each operation must answer kSignedOut and the fake must receive no
// request at all.
TEST_F(VipCards, SignedOutEveryCardOperationIsRefusedBeforeAnythingIsSent) {
  const std::int64_t order = new_order();
  const std::vector<std::string> answers = {
      error_text(vip_card_batch_issue(1, 50, 0, 0, "", "")),
      error_text(vip_card_sell("1", 10, "", "cash", "")),
      error_text(vip_card_batch_sell({"1"}, 10, "", "cash", "")),
      error_text(vip_card_list("", "")),
      error_text(vip_card_summary("1")),
      error_text(vip_card_recharge("1", 10, 0, "cash", "")),
      error_text(vip_card_set_status("1", "frozen", "")),
      error_text(vip_card_export_batch("B1")),
      error_text(vip_card_refund("1", "原因")),
  };
  for (const auto& a : answers) EXPECT_EQ(a, kSignedOut);
  EXPECT_EQ(error_text(vip_card_pos_pay(order, {line("1", "", 5)})), std::string("卡 1 扣款失败：") + kSignedOut);
  EXPECT_TRUE(cloud_.received().empty());
}

// Issue, export, sale, summary and payment all run and write to the log, so a PIN could appear in
// it; the failed payment whose give-back also fails adds a line naming card 1 and its 12.50.
TEST_F(VipCards, NoLogLineCarriesAPin) {
  sign_in_owner();
  ASSERT_TRUE(succeeded(vip_card_batch_issue(3, 100, 0, 0, "", "")));
  const std::vector<FakeCloud::VipCard> cards = cloud_.vip_cards();
  const std::string batch = cards.at(0).batch_no;
  ASSERT_TRUE(succeeded(vip_card_export_batch(batch)));
  ASSERT_TRUE(
      succeeded(vip_card_batch_sell({cards[0].card_no, cards[1].card_no, cards[2].card_no}, -1, "", "cash", "")));
  ASSERT_TRUE(succeeded(vip_card_summary(cards[0].card_no)));
  const std::int64_t order = new_order();
  ASSERT_TRUE(succeeded(vip_card_pos_pay(order, {line(cards[0].card_no, cards[0].pin, 10)})));
  // A failed payment whose compensation fails too writes its own log line.
  cloud_.refuse_vip_card("consume", cards[2].card_no, "该卡已冻结");
  cloud_.refuse_vip_card("recharge", cards[1].card_no, "云端繁忙");
  const std::int64_t failing = new_order();
  EXPECT_FALSE((vip_card_pos_pay(
      failing, {line(cards[1].card_no, cards[1].pin, 12.5), line(cards[2].card_no, cards[2].pin, 1)})));

  std::string log;
  // Every file in psiLogDir() is read into one text, and each line is checked against each card's
  // PIN.
  for (const auto& entry : std::filesystem::directory_iterator(psiLogDir())) {
    std::ifstream in(entry.path());
    log += std::string(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_NE(log.find("/api/vip/card/consume"), std::string::npos) << "the requests are logged";
  ASSERT_NE(log.find(cards[1].card_no), std::string::npos);
  EXPECT_NE(log.find("12.50"), std::string::npos) << "the card left unrestored and its amount";
  std::istringstream lines(log);
  for (std::string l; std::getline(lines, l);) {
    for (const auto& card : cards) EXPECT_EQ(l.find(card.pin), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace orlu::pos
