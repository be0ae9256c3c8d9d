// The member wallet's bound operations against the local fake of the cloud
// service: signed out, members without a cloud id, the till's booking with
// its points, the summary and its cache, the replies of the service, the
// checks made before anything is sent, and the request keys.
#include "pos/vip_wallet_ops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "cloud/session.h"
#include "core/orders/sales_orders.h"
#include "pos/vip_wallet.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::FakeReply;
using testing::FakeRequest;
using testing::json_of;
using testing::sales_line;
using testing::succeeded;

// The cloud id paired with member_ in SetUp. The fake wallet for it starts at a balance of 100 and
// 50 points.
constexpr std::int64_t kCloudMember = 501;
constexpr const char* kSignedOut = "储值/积分为联网功能，请先登录云端账号";
constexpr const char* kNotSynced = "会员尚未同步到云端，请先执行基础数据同步";

class VipWalletOps : public testing::OrderCloudTest {
 protected:
  // The stock of 100 lets orders be saved. member_ is paired with kCloudMember in master_map, and
  // the fake service's wallet for that id is reset to 100 and 50.
  void SetUp() override {
    OrderCloudTest::SetUp();
    warehouse_ = add_warehouse("门店", 1);
    product_ = add_product("X");
    set_stock(product_, warehouse_, 100, 1);
    member_ = add_member("会员甲");
    map_member(member_, kCloudMember);
    cloud_.set_vip_wallet(kCloudMember, {100, 50});
  }
  // A master_map row is the pairing from which wallet operations take a member's cloud id. A
  // member without one is pushed first, as the push test shows.
  void map_member(std::int64_t member, std::int64_t cloud_id) {
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', ?, ?)", {cloud_id, member});
  }
  // A saved sales order of the member; answers its id and sets `number_`.
  std::int64_t order_of(std::int64_t member) {
    auto order = testing::sales_order(warehouse_, {sales_line(product_, 1, 30)});
    order.vip_member_id = member;
    auto saved = core::save_sales_order(db(), order);
    // number_ is cleared on a failed save, so an earlier order's number never survives into a
    // later check.
    number_ = saved ? saved->row.order_no : std::string();
    return saved_id(saved);
  }
  // The requests of the member wallet, "/api/vip/…".
  std::vector<FakeRequest> wallet_requests() const {
    std::vector<FakeRequest> out;
    // Only requests under "/api/vip/" are kept, leaving out sync pushes and any other path.
    for (auto& r : cloud_.received()) {
      if (r.path.starts_with("/api/vip/")) out.push_back(r);
    }
    return out;
  }
  // The cached balance and points columns of vip_member, which readable successful wallet replies
  // overwrite.
  double cached_balance(std::int64_t member) {
    return scalar("SELECT balance FROM vip_member WHERE id = ?", {member}).as_double();
  }
  std::int64_t cached_points(std::int64_t member) {
    return scalar("SELECT points FROM vip_member WHERE id = ?", {member}).as_int();
  }

  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
  std::int64_t member_ = 0;
  std::string number_;
};

TEST_F(VipWalletOps, SignedOutTheSummaryShowsTheCacheAndEveryMovementIsRefused) {
  exec("UPDATE vip_member SET balance = 12.5, points = 7 WHERE id = ?", {member_});
  // Two balance logs for member_, with cloud ids 3 and 9, and below one for another member, which
  // the summary must leave out.
  for (int cloud_id : {3, 9}) {
    exec(
        "INSERT INTO vip_balance_log (cloud_id, member_id, biz_type, amount, balance_after) "
        "VALUES (?, ?, 'recharge', 10, 12.5)",
        {cloud_id, member_});
  }
  exec("INSERT INTO vip_point_log (cloud_id, member_id, biz_type, points, points_after) VALUES (4, ?, 'earn', 7, 7)",
       {member_});
  const std::int64_t other = add_member("会员乙");
  exec("INSERT INTO vip_balance_log (cloud_id, member_id, biz_type, amount, balance_after) VALUES (5, ?, 'x', 1, 1)",
       {other});

  const Json r = json_of(vip_summary(member_));
  EXPECT_EQ(r["online"], false);
  EXPECT_EQ(r["balance"], 12.5);
  EXPECT_EQ(r["points"], 7);
  ASSERT_EQ(r["balance_logs"].size(), 2u);
  const Json& first = r["balance_logs"][0];
  // Logs are listed by cloud_id descending, so 9 comes before 3. order_no was never set and reads
  // as an empty string.
  EXPECT_EQ(first["cloud_id"], 9);
  EXPECT_EQ(first["member_id"], member_);
  EXPECT_EQ(first["biz_type"], "recharge");
  EXPECT_EQ(first["amount"], 10.0);
  EXPECT_EQ(first["order_no"], "");
  EXPECT_EQ(first.size(), 13u) << "every column of the cache table: " << first.dump();
  ASSERT_EQ(r["point_logs"].size(), 1u);
  EXPECT_EQ(r["point_logs"][0]["points_after"], 7);

  // An unknown member gets zeros and empty lists, not an error.
  EXPECT_EQ(json_of(vip_summary(9999)), (Json{{"online", false},
                                              {"balance", 0.0},
                                              {"points", 0},
                                              {"balance_logs", Json::array()},
                                              {"point_logs", Json::array()}}));

  const std::int64_t order = order_of(member_);
  const std::vector<std::string> movements = {
      error_text(vip_recharge(member_, 100, 0, "cash", "")),
      error_text(vip_deduct(member_, 5, "")),
      error_text(vip_adjust(member_, 1, 1, "")),
      error_text(vip_reversal(member_, "balance", 1)),
      error_text(vip_pos_pay(member_, order, 10, 0, 10)),
  };
  // Every movement is refused with the same text before any request. The fake received nothing,
  // not even a push.
  for (const auto& m : movements) EXPECT_EQ(m, kSignedOut);
  EXPECT_TRUE(cloud_.received().empty());
}

TEST_F(VipWalletOps, AMemberNeverSynchronisedIsPushedOnceFirst) {
  sign_in_owner();
  // Inserted directly, so the member has no master_map row and no cloud id.
  const std::int64_t fresh = exec("INSERT INTO vip_member (member_no, name) VALUES ('T1765000000', '新会员')");

  auto r = vip_recharge(fresh, 50, 5, "cash", "首充");
  ASSERT_TRUE(succeeded(r));
  // The recharge first pushes the member once. The reply pairs it in master_map, and the local
  // member_no is rewritten to "V" followed by the cloud id.
  ASSERT_EQ(cloud_.received("/api/sync/vip/push").size(), 1u);
  const std::int64_t cloud_id =
      scalar("SELECT cloud_id FROM master_map WHERE table_name = 'vip_member' AND local_id = ?", {fresh}).as_int();
  EXPECT_GT(cloud_id, 0);
  EXPECT_EQ(scalar("SELECT member_no FROM vip_member WHERE id = ?", {fresh}).as_text(), "V" + std::to_string(cloud_id));
  auto sent = cloud_.last("/api/vip/recharge");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->json()["member_cloud_id"], cloud_id);
  // 50 recharged plus 5 gifted gives 55, which is also written to the cache.
  EXPECT_EQ(json_of(r), (Json{{"member_cloud_id", cloud_id}, {"balance", 55.0}, {"points", 0}, {"duplicate", false}}));
  EXPECT_EQ(cached_balance(fresh), 55);

  // Paired now: the next movement sends no push.
  ASSERT_TRUE(succeeded(vip_deduct(fresh, 5, "")));
  EXPECT_EQ(cloud_.received("/api/sync/vip/push").size(), 1u);

  // A push that gives the member no id: nothing else is sent.
  cloud_.set_vip_push_assigns(false);
  const std::int64_t stranger = add_member("会员乙");
  // The push is sent but yields no id, so the deduction is refused. Only fresh's earlier deduction
  // ever reached "/api/vip/deduct".
  EXPECT_EQ(error_text(vip_deduct(stranger, 5, "")), kNotSynced);
  EXPECT_EQ(cloud_.received("/api/sync/vip/push").size(), 2u);
  EXPECT_EQ(cloud_.received("/api/vip/deduct").size(), 1u);
}

TEST_F(VipWalletOps, TheTillsBookingCarriesTheOrdersKeyAndEarnsPointsByTheLevelsRate) {
  sign_in_owner();
  const std::int64_t level = exec("INSERT INTO vip_level (name, point_rate) VALUES ('铂金', 1.5)");
  // Locking keeps the member at 铂金, with rate 1.5, whatever its total.
  exec("UPDATE vip_member SET level_id = ?, level_locked = 1 WHERE id = ?", {level, member_});
  const std::int64_t order = order_of(member_);

  // Trace: 20 of stored value and 10 points are used on an earning base of 12.5. 12.5 × 1.5 =
  // 18.75 earns 18 points. The balance becomes 100 − 20 = 80 and points 50 − 10 + 18 = 58.
  auto r = vip_pos_pay(member_, order, 20, 10, 12.5);
  ASSERT_TRUE(succeeded(r));
  ASSERT_TRUE(r->has_value()) << "booked";
  EXPECT_EQ(json_of(r)["points_earned"], 18);
  EXPECT_EQ(json_of(r)["state"],
            (Json{{"member_cloud_id", kCloudMember}, {"balance", 80.0}, {"points", 58}, {"duplicate", false}}));
  auto sent = cloud_.last("/api/vip/consume");
  ASSERT_TRUE(sent);
  Json body = sent->json();
  // The key is "so-" plus the order number, so the same order always sends the same key.
  EXPECT_EQ(body["request_id"], "so-" + number_);
  EXPECT_EQ(body["order_no"], number_);
  EXPECT_EQ(body["balance_amount"], 20.0);
  EXPECT_EQ(body["points_used"], 10);
  EXPECT_EQ(body["points_earned"], 18);
  EXPECT_EQ(body["remark"], "POS 消费 " + number_);
  EXPECT_EQ(body["member_cloud_id"], kCloudMember);
  EXPECT_EQ(cached_balance(member_), 80);
  EXPECT_EQ(cached_points(member_), 58);

  // Sent again: the same key; the service's replayed state is reported as a success.
  auto again = vip_pos_pay(member_, order, 20, 10, 12.5);
  ASSERT_TRUE(succeeded(again));
  ASSERT_TRUE(again->has_value()) << "booked";
  EXPECT_EQ((*again)->state.duplicate, true);
  EXPECT_EQ((*again)->state.balance, 80.0);
  EXPECT_EQ(cloud_.last("/api/vip/consume")->json()["request_id"], "so-" + number_);
  // The replay left the fake's wallet unchanged at 80 and 58.
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 80);
  EXPECT_EQ(cloud_.vip_wallet(kCloudMember).points, 58);

  // 99999 names no order.
  EXPECT_EQ(error_text(vip_pos_pay(member_, 99999, 20, 0, 20)), "订单不存在");

  // Nothing used and nothing earned: no request, signed in or not.
  const std::int64_t plain = add_member("会员乙");
  const std::int64_t small = order_of(plain);
  const std::size_t before = wallet_requests().size();
  for (bool signed_in : {true, false}) {
    if (!signed_in) cloud::clearSessionLocal();
    // Nothing is used, and a base of 0.5 earns 0 points at one point per yuan. The answer is an
    // empty optional and the service is not asked, even when signed out.
    auto none = vip_pos_pay(plain, small, 0, 0, 0.5);
    ASSERT_TRUE(succeeded(none));
    EXPECT_FALSE(none->has_value());
  }
  EXPECT_EQ(wallet_requests().size(), before);
}

TEST_F(VipWalletOps, DeletingTheTillsOrderGivesTheMemberBackWhatItBooked) {
  sign_in_owner();
  const std::int64_t order = order_of(member_);
  // 500 exceeds the balance of 100, and 60 exceeds the 50 points.
  EXPECT_EQ(error_text(vip_pos_pay(member_, order, 500, 0, 30)), "余额不足");
  EXPECT_EQ(error_text(vip_pos_pay(member_, order, 0, 60, 30)), "积分不足");
  // 30 of stored value and 20 points are used on a base of 30 at one point per yuan. The balance
  // becomes 100 − 30 = 70 and points 50 − 20 + 30 = 60.
  ASSERT_TRUE(succeeded(vip_pos_pay(member_, order, 30, 20, 30)));
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 70);
  EXPECT_EQ(cloud_.vip_wallet(kCloudMember).points, 60);

  // Deleting the order sends "/api/vip/refund-order" with "rf-" plus its number. The used value
  // comes back and the earned points are taken off, returning both service and cache to 100 and
  // 50.
  auto deleted = core::delete_sales_order(db(), order);
  ASSERT_TRUE(succeeded(deleted));
  EXPECT_EQ(deleted->warnings, "");
  EXPECT_EQ(cloud_.last("/api/vip/refund-order")->json()["request_id"], "rf-" + number_);
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 100);
  EXPECT_EQ(cloud_.vip_wallet(kCloudMember).points, 50);
  EXPECT_EQ(cached_balance(member_), 100);
  EXPECT_EQ(cached_points(member_), 50);

  // The next sale gets a number of its own, so its booking is not taken for
  // a replay of the deleted one's.
  const std::string deleted_number = number_;
  const std::int64_t next = order_of(member_);
  EXPECT_NE(number_, deleted_number);
  auto booked = vip_pos_pay(member_, next, 30, 0, 30);
  ASSERT_TRUE(succeeded(booked));
  ASSERT_TRUE(booked->has_value()) << "booked";
  EXPECT_EQ((*booked)->state.duplicate, false);
  EXPECT_EQ(cloud_.last("/api/vip/consume")->json()["request_id"], "so-" + number_);
  // 100 − 30 = 70 again, so the new booking was applied rather than replayed.
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 70);
}

TEST_F(VipWalletOps, PointsEarnedFollowTheLevelsRateRoundedDown) {
  const std::int64_t zero = exec("INSERT INTO vip_level (name, point_rate) VALUES ('零', 0)");
  const std::int64_t half = exec("INSERT INTO vip_level (name, point_rate) VALUES ('半', 1.5)");
  const std::int64_t gone = exec("INSERT INTO vip_level (name, point_rate) VALUES ('已删', 3)");
  exec("DELETE FROM vip_level WHERE id = ?", {gone});
  const std::int64_t rate_115 = exec("INSERT INTO vip_level (name, point_rate) VALUES ('1.15', 1.15)");
  const std::int64_t rate_057 = exec("INSERT INTO vip_level (name, point_rate) VALUES ('0.57', 0.57)");
  struct Case {
    const char* what;
    std::int64_t level_id;  // -1: an unknown member
    double amount;
    int points;
  };
  // Without a level, with a deleted level, and for an unknown member, the rate is one point per
  // yuan. Points are rounded down, and zero or negative amounts earn 0. For 12.666, rounding to
  // 12.67 first decides the case: 12.67 × 1.5 = 19.005 gives 19, while 12.666 × 1.5 = 18.999 would
  // give 18.
  const Case cases[] = {
      {"no level, one yuan a point", 0, 1.99, 1},
      {"below one yuan", 0, 0.99, 0},
      {"rate 1.5", half, 12.5, 18},
      {"rate 0", zero, 500, 0},
      {"a level that is gone", gone, 2.5, 2},
      {"an unknown member", -1, 3, 3},
      {"amount 0", 0, 0, 0},
      {"a negative amount", half, -10, 0},
      // Exact products earn all their points, whatever their binary form.
      {"rate 1.15 on 100 yuan", rate_115, 100, 115},
      {"rate 0.57 on 100 yuan", rate_057, 100, 57},
      {"dispensing's earn base 128.20 - 0.20", 0, 128.20 - 0.20, 128},
      {"rate 1.15 on 0.2 yuan", rate_115, 0.2, 0},
      {"rate 1.5 on 12.666 yuan, counted as 12.67", half, 12.666, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // 999999 has no member row. Every other case inserts a member with its level, using the case's
    // text to keep member_no distinct.
    std::int64_t member = 999999;
    if (c.level_id >= 0) {
      member = exec("INSERT INTO vip_member (member_no, name, level_id) VALUES (?, 'x', ?)",
                    {std::string("P-") + c.what, c.level_id});
    }
    EXPECT_EQ(vipCalcEarnPoints(db(), member, c.amount), c.points);
  }
}

TEST_F(VipWalletOps, TheSummaryReplacesTheCacheAndAnswersTheHundredNewest) {
  sign_in_owner();
  Json balance_rows = Json::array();
  // Ids (i × 7) mod 150 + 1 cover 1 to 150 once each in a scrambled order, since 7 and 150 share
  // no factor.
  for (int i = 0; i < 150; ++i) {
    balance_rows.push_back({{"id", (i * 7) % 150 + 1}, {"biz_type", "recharge"}, {"amount", 1}, {"balance_after", i}});
  }
  // A malformed row: id 0, amount as text, remark a number, pay_method a boolean and order_no
  // null, with request_id and created_at missing.
  balance_rows.push_back(
      {{"id", 0}, {"biz_type", "x"}, {"amount", "很多"}, {"remark", 12}, {"pay_method", true}, {"order_no", nullptr}});
  // points 3.9 and points_after as the text "5" show how integer columns read a fraction and a
  // string.
  Json point_rows = Json::array({{{"id", 7}, {"biz_type", "earn"}, {"points", 3.9}, {"points_after", "5"}}});
  const Json data = {{"state", {{"member_cloud_id", kCloudMember}, {"balance", 300.5}, {"points", 9}}},
                     {"balance_logs", balance_rows},
                     {"point_logs", point_rows}};
  // Read also with a status other than 200.
  cloud_.script("/api/vip/summary", FakeReply::json({{"success", true}, {"data", data}}, 400));

  const Json r = json_of(vip_summary(member_));
  EXPECT_EQ(r["online"], true);
  EXPECT_EQ(r["balance"], 300.5);
  EXPECT_EQ(r["points"], 9);
  ASSERT_EQ(r["balance_logs"].size(), 100u);
  // All 151 rows are cached, but only the 100 with the highest cloud_id are answered: 150 down to
  // 51.
  EXPECT_EQ(r["balance_logs"][0]["cloud_id"], 150);
  EXPECT_EQ(r["balance_logs"][99]["cloud_id"], 51);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_balance_log WHERE member_id = ?", {member_}), 151);
  // The member is named to the service by its cloud id in the query string.
  EXPECT_EQ(cloud_.last("/api/vip/summary")->target, "/api/vip/summary?member_cloud_id=501");
  // Keys read by their column's kind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_balance_log WHERE cloud_id = 0 AND amount = 0 AND remark = '12' "
                  "AND pay_method = 'true' AND order_no = '' AND request_id = '' AND created_at = ''"),
            1);
  ASSERT_EQ(r["point_logs"].size(), 1u);
  EXPECT_EQ(r["point_logs"][0]["points"], 3);
  // The fraction 3.9 is cut to 3, and text in an integer column reads as 0.
  EXPECT_EQ(r["point_logs"][0]["points_after"], 0);

  // Replies that cannot be taken over leave the summary offline and the cache as it was.
  const FakeReply unusable[] = {
      FakeReply::refuse("会员不存在"),
      FakeReply::ok(),
      FakeReply::ok(Json{{"balance_logs", Json::array()}}),
      FakeReply::ok(Json{{"state", {{"balance", "很多"}}}}),
      FakeReply::ok(Json{{"state", Json::object()}, {"balance_logs", "x"}}),
      FakeReply::ok(Json{{"state", Json::object()}, {"point_logs", Json::array({1})}}),
      FakeReply::html(502),
  };
  // Each reply is a refusal, lacks a state, carries a state or list of the wrong kind, or is not
  // JSON. The earlier 300.5 and 100 rows must survive each one.
  for (const auto& reply : unusable) {
    cloud_.script("/api/vip/summary", reply);
    const Json offline = json_of(vip_summary(member_));
    EXPECT_EQ(offline["online"], false) << reply.body;
    EXPECT_EQ(offline["balance"], 300.5);
    EXPECT_EQ(offline["balance_logs"].size(), 100u);
  }

  // The service's own summary: the cache holds exactly its rows.
  cloud_.clear_scripts();
  // The fake's own wallet answers 100 + 10 = 110, and its own summary holds one balance log and no
  // point logs.
  ASSERT_TRUE(succeeded(vip_recharge(member_, 10, 0, "cash", "")));
  const Json fresh = json_of(vip_summary(member_));
  EXPECT_EQ(fresh["online"], true);
  EXPECT_EQ(fresh["balance"], 110.0);
  ASSERT_EQ(fresh["balance_logs"].size(), 1u);
  EXPECT_EQ(fresh["balance_logs"][0]["biz_type"], "recharge");
  EXPECT_EQ(fresh["balance_logs"][0]["request_id"].get<std::string>().rfind("rc-", 0), 0u);
  // The 151 earlier rows are gone, so the cache is replaced rather than merged.
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_balance_log"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vip_point_log"), 0);
}

TEST_F(VipWalletOps, TheServicesRepliesReachTheCallerAsTheyAre) {
  sign_in_owner();
  // The state a successful reply carries. Its balance of 95 tells a cache update apart from the
  // unchanged 7.
  const Json state = {{"member_cloud_id", kCloudMember}, {"balance", 95.0}, {"points", 50}};
  struct Case {
    const char* what;
    FakeReply reply;
    bool ok;
    std::string error;
  };
  // A refusal's message is passed on whatever the status, and a success with status 400 is still
  // taken. A reply without a readable state gives 云端返回解析失败, and an HTML page gives an empty error
  // text. Only the success writes 95 into the cache.
  const Case cases[] = {
      {"a refusal", FakeReply::refuse("会员已冻结"), false, "会员已冻结"},
      {"a refusal with status 400", FakeReply::json({{"success", false}, {"message", "参数错误"}}, 400), false,
       "参数错误"},
      {"a success with status 400", FakeReply::json({{"success", true}, {"data", state}}, 400), true, ""},
      {"a success without data", FakeReply::ok(), false, "云端返回解析失败"},
      {"a state that does not read", FakeReply::ok(Json{{"points", 1.5}}), false, "云端返回解析失败"},
      {"a list for a state", FakeReply::ok(Json::array()), false, "云端返回解析失败"},
      {"an HTML page", FakeReply::html(502), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("UPDATE vip_member SET balance = 7, points = 7 WHERE id = ?", {member_});
    cloud_.script("/api/vip/deduct", c.reply);
    auto r = vip_deduct(member_, 5, "");
    EXPECT_EQ(r.has_value(), c.ok);
    EXPECT_EQ(error_text(r), c.error);
    EXPECT_EQ(cached_balance(member_), c.ok ? 95 : 7);
  }
  cloud_.clear_scripts();

  // The fake's own ledger refuses beyond the balance.
  EXPECT_EQ(error_text(vip_deduct(member_, 500, "")), "余额不足");

  // Booked, but answered unreadably: the error, and the cache waits for the next summary.
  cloud_.set_vip_unreadable_after_booking(true);
  // The fake books the recharge, 100 + 10 = 110, because the scripted replies above left its
  // ledger at 100. It then answers unreadably, so the cache stays at 7.
  EXPECT_EQ(error_text(vip_recharge(member_, 10, 0, "cash", "")), "云端返回解析失败");
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 110);
  EXPECT_EQ(cached_balance(member_), 7);
  cloud_.set_vip_unreadable_after_booking(false);

  {
    // Port 1 on the loopback address is expected to refuse the connection, giving the network
    // error.
    testing::ScopedCloudAddress nowhere("http://127.0.0.1:1");
    EXPECT_EQ(error_text(vip_deduct(member_, 5, "")), "网络连接失败，请检查网络");
  }
}

TEST_F(VipWalletOps, ValuesAreCheckedBeforeAnythingIsSent) {
  sign_in_owner();
  const std::int64_t order = order_of(member_);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::string error;
    const char* message;
  };
  // The error texts are computed while the array is built, so every call has run before the check
  // that no wallet request was sent. Infinite, NaN and 1e308 amounts fail with 金额超出允许范围, and 2^62
  // points with 积分超出允许范围.
  const Case cases[] = {
      {"recharge of 0", error_text(vip_recharge(member_, 0, 5, "cash", "")), "充值金额必须大于 0"},
      {"negative recharge", error_text(vip_recharge(member_, -10, 0, "cash", "")), "充值金额必须大于 0"},
      {"negative gift", error_text(vip_recharge(member_, 10, -1, "cash", "")), "赠送金额不能为负"},
      {"deduction of 0", error_text(vip_deduct(member_, 0, "")), "扣款金额必须大于 0"},
      {"negative deduction", error_text(vip_deduct(member_, -5, "")), "扣款金额必须大于 0"},
      {"negative stored value at the till", error_text(vip_pos_pay(member_, order, -20, 0, 30)),
       "储值或积分抵扣不能为负数"},
      {"negative points at the till", error_text(vip_pos_pay(member_, order, 0, -10, 30)), "储值或积分抵扣不能为负数"},
      {"infinite stored value at the till", error_text(vip_pos_pay(member_, order, inf, 0, 30)), "金额超出允许范围"},
      {"earning base not a number", error_text(vip_pos_pay(member_, order, 5, 0, std::nan(""))), "金额超出允许范围"},
      {"recharge of 1e308", error_text(vip_recharge(member_, 1e308, 0, "cash", "")), "金额超出允许范围"},
      {"gift of 1e308", error_text(vip_recharge(member_, 10, 1e308, "cash", "")), "金额超出允许范围"},
      {"deduction of 1e308", error_text(vip_deduct(member_, 1e308, "")), "金额超出允许范围"},
      {"adjustment of 1e308", error_text(vip_adjust(member_, 1e308, 0, "")), "金额超出允许范围"},
      {"adjustment of -1e308", error_text(vip_adjust(member_, -1e308, 0, "")), "金额超出允许范围"},
      {"adjustment not a number", error_text(vip_adjust(member_, std::nan(""), 0, "")), "金额超出允许范围"},
      {"points adjustment of 2^62", error_text(vip_adjust(member_, 0, std::int64_t{1} << 62, "")), "积分超出允许范围"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, c.message) << c.what;
  EXPECT_TRUE(wallet_requests().empty());
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 100);

  // Adjustments stay signed.
  auto adjusted = vip_adjust(member_, -30.5, -5, "盘点");
  ASSERT_TRUE(succeeded(adjusted));
  Json body = cloud_.last("/api/vip/adjust")->json();
  EXPECT_EQ(body["balance_delta"], -30.5);
  EXPECT_EQ(body["points_delta"], -5);
  EXPECT_EQ(body["remark"], "盘点");
  EXPECT_EQ(adjusted->balance, 69.5);
  EXPECT_EQ(cached_points(member_), 45);

  // A reversal names the movement and carries no key.
  const Json logs = cloud_.vip_balance_logs(kCloudMember);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(succeeded(vip_reversal(member_, "balance", logs[0]["id"].get<std::int64_t>())));
  body = cloud_.last("/api/vip/reversal")->json();
  EXPECT_EQ(body["log_kind"], "balance");
  EXPECT_EQ(body["log_id"], logs[0]["id"]);
  EXPECT_FALSE(body.contains("request_id"));
  EXPECT_EQ(cached_balance(member_), 100);
}

TEST_F(VipWalletOps, TheCacheEndsAtTheServicesLastBalanceUnderSixteenConcurrentCharges) {
  constexpr int kTills = 16;
  sign_in_owner();
  // Each round resets the wallet to 100 and saves 16 new orders, so every till has its own order
  // and key.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    cloud_.set_vip_wallet(kCloudMember, {100, 50});
    std::vector<std::int64_t> orders;
    for (int i = 0; i < kTills; ++i) orders.push_back(order_of(member_));
    std::atomic<int> booked{0};
    std::vector<std::thread> tills;
    for (int i = 0; i < kTills; ++i) {
      tills.emplace_back([&, i] {
        // Each till uses 10 of stored value with an earning base of 0, so points stay at 50.
        if (vip_pos_pay(member_, orders[i], 10, 0, 0)) ++booked;
      });
    }
    for (auto& t : tills) t.join();
    // Ten charges of 10 empty the wallet; the other six are refused.
    EXPECT_EQ(booked.load(), 10);
    EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 0);
    // The cache matches the service's final balance of 0.
    EXPECT_EQ(cached_balance(member_), 0);
    EXPECT_EQ(cached_points(member_), 50);
  }

  // A repeated request is answered with the state of its first booking; the
  // cache keeps the later state.
  cloud_.set_vip_wallet(kCloudMember, {100, 50});
  const std::int64_t first = order_of(member_);
  // 100 − 10 = 90, then the deduction of 30 leaves 60.
  ASSERT_TRUE(succeeded(vip_pos_pay(member_, first, 10, 0, 0)));
  ASSERT_TRUE(succeeded(vip_deduct(member_, 30, "")));
  EXPECT_EQ(cached_balance(member_), 60);
  auto again = vip_pos_pay(member_, first, 10, 0, 0);
  ASSERT_TRUE(succeeded(again));
  ASSERT_TRUE(again->has_value()) << "booked";
  EXPECT_EQ((*again)->state.duplicate, true);
  // The replay answers 90, its first booking's state, while the cache stays at 60.
  EXPECT_EQ((*again)->state.balance, 90.0);
  EXPECT_EQ(cached_balance(member_), 60);
}

TEST_F(VipWalletOps, RequestKeysAndCommonKeys) {
  sign_in_owner();
  // Far ahead of any key drawn before in this process.
  const SystemTime at = std::chrono::sys_days{std::chrono::year{2099} / 1 / 2} + std::chrono::nanoseconds{123};
  ScopedClock fixed([at] { return at; });
  // ns is the fixed time in nanoseconds, the last part of each key.
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  const std::string id = std::to_string(member_);

  ASSERT_TRUE(succeeded(vip_recharge(member_, 10, 0, "wechat", "")));
  ASSERT_TRUE(succeeded(vip_deduct(member_, 1, "")));
  ASSERT_TRUE(succeeded(vip_adjust(member_, 0, 1, "")));
  // A key is a prefix per operation, the member's local id and the clock's nanoseconds. Keys drawn
  // at the same instant step up by one, so rc, dd, aj and imp get ns, ns + 1, ns + 2 and ns + 3.
  EXPECT_EQ(cloud_.last("/api/vip/recharge")->json()["request_id"], "rc-" + id + "-" + std::to_string(ns));
  EXPECT_EQ(cloud_.last("/api/vip/deduct")->json()["request_id"], "dd-" + id + "-" + std::to_string(ns + 1));
  EXPECT_EQ(cloud_.last("/api/vip/adjust")->json()["request_id"], "aj-" + id + "-" + std::to_string(ns + 2));
  EXPECT_EQ(vipRequestID("imp-3"), "imp-3-" + std::to_string(ns + 3));

  Json body = cloud_.last("/api/vip/recharge")->json();
  EXPECT_EQ(body["pay_method"], "wechat");
  // pay_method is passed as sent, and operator_name and a 32-character device_id are added to the
  // body.
  EXPECT_EQ(body["operator_name"], "小店");
  EXPECT_EQ(body["device_id"].get<std::string>().size(), 32u);

  // Keys the body already holds stay.
  ASSERT_TRUE(
      vipCloudOp(db(), member_, "adjust",
                 {{"points_delta", 1}, {"device_id", "D1"}, {"operator_name", "前台"}, {"member_cloud_id", 1}}));
  // The body sent by vipCloudOp keeps the caller's device_id and operator_name. member_cloud_id is
  // replaced by the member's paired cloud id, 501.
  body = cloud_.last("/api/vip/adjust")->json();
  EXPECT_EQ(body["device_id"], "D1");
  EXPECT_EQ(body["operator_name"], "前台");
  EXPECT_EQ(body["member_cloud_id"], kCloudMember);
}

}  // namespace
}  // namespace orlu::pos
