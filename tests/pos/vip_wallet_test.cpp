/*
 * Tests that unapproving or deleting a member's approved sales order asks the fake cloud service
 * to reverse that order's wallet movements, and that a failed reversal only adds a warning while
 * the operation still succeeds. The fixture seeds a warehouse, a product with stock and a local
 * member mapped to cloud id 501 through master_map, and the fake service holds that member's
 * wallet at balance 100 and points 50. approved_order saves and approves one order and keeps its
 * number, which warning() puts into the expected text. Each test signs in first, except
 * RefundRoutine, which checks the signed-out answers.
 */
#include "pos/vip_wallet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/documents/document_hooks.h"
#include "core/orders/sales_orders.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::pos {
namespace {

using testing::error_text;
using testing::FakeReply;
using testing::sales_line;
using testing::succeeded;

constexpr std::int64_t kCloudMember = 501;

class VipWallet : public testing::OrderCloudTest {
 protected:
  void SetUp() override {
    OrderCloudTest::SetUp();
    warehouse_ = add_warehouse("门店", 1);
    product_ = add_product("X");
    set_stock(product_, warehouse_, 100, 1);
    member_ = add_member("会员甲");
    // This master_map row is what lets the refund name the member to the service; the stranger in
    // FailedReversalsOnlyExtendTheMessage has none and gets the unsynced warning instead.
    exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', ?, ?)",
         {kCloudMember, member_});
    cloud_.set_vip_wallet(kCloudMember, {100, 50});
  }

  // An approved order of the member; answers its id and sets `number_`.
  std::int64_t approved_order(std::int64_t member) {
    auto order = testing::sales_order(warehouse_, {sales_line(product_, 1, 30)});
    order.vip_member_id = member;
    auto saved = core::save_sales_order(db(), order);
    const std::int64_t id = saved_id(saved);
    // number_ changes only when the save succeeded; the booked movements and warning() both depend
    // on it.
    if (saved) number_ = saved->row.order_no;
    EXPECT_TRUE(succeeded(core::approve_sales_order(db(), id)));
    return id;
  }
  std::string warning(const std::string& error) const {
    // The error is placed between fixed text and the order number; the tests expect it after the
    // "；" separator.
    return "会员储值/积分回冲失败：" + error + "（单号 " + number_ + "，请在会员详情手工调整）";
  }

  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
  std::int64_t member_ = 0;
  std::string number_;
};

TEST_F(VipWallet, UnapprovalReversesTheOrdersMovementsAtTheService) {
  sign_in_owner();
  const std::int64_t id = approved_order(member_);
  // Books a movement of -30 and 20 against this order number, which the reversal must undo,
  // leaving the seeded 100 and 50.
  cloud_.add_vip_order_movement(kCloudMember, number_, -30, 20);

  auto r = core::unapprove_sales_order(db(), id);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(r->warnings, "");
  EXPECT_DOUBLE_EQ(cloud_.vip_wallet(kCloudMember).balance, 100);
  EXPECT_EQ(cloud_.vip_wallet(kCloudMember).points, 50);
  // The local member row is checked as well: it must show the same balance and points as the
  // service.
  EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM vip_member WHERE id = ?", {member_}).as_double(), 100);
  EXPECT_EQ(scalar("SELECT points FROM vip_member WHERE id = ?", {member_}).as_int(), 50);

  auto sent = cloud_.last("/api/vip/refund-order");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  Json body = sent->json();
  EXPECT_EQ(body["order_no"], number_);
  // The request id is the order number with an "rf-" prefix, e.g. order SO1 gives "rf-SO1".
  EXPECT_EQ(body["request_id"], "rf-" + number_);
  EXPECT_EQ(body["member_cloud_id"], kCloudMember);
  EXPECT_EQ(body["operator_name"], "小店");
  // Only the length of the device id is fixed, 32 characters; its content is not checked.
  EXPECT_EQ(body["device_id"].get<std::string>().size(), 32u);
  EXPECT_FALSE(sent->bearer().empty());

  // Nothing booked for an order: no warning.
  const std::int64_t unused = approved_order(member_);
  auto quiet = core::unapprove_sales_order(db(), unused);
  ASSERT_TRUE(succeeded(quiet));
  EXPECT_EQ(quiet->warnings, "");
}

TEST_F(VipWallet, FailedReversalsOnlyExtendTheMessage) {
  sign_in_owner();
  struct Case {
    FakeReply reply;
    std::string error;
  };
  // A refusal passes its own message on. An ok reply with no body, or with a balance that is not a
  // number, reads as a parse failure. An HTML 502 page gives an empty message.
  const Case cases[] = {
      {FakeReply::refuse("服务维护中"), "服务维护中"},
      {FakeReply::ok(), "云端返回解析失败"},
      {FakeReply::ok(Json{{"balance", "很多"}}), "云端返回解析失败"},
      {FakeReply::html(502), ""},  // an HTML page reads as an empty refusal
  };
  for (const auto& c : cases) {
    // Each case needs a fresh approved order, because the previous unapproval has already turned
    // its order back into a draft.
    const std::int64_t id = approved_order(member_);
    cloud_.script("/api/vip/refund-order", c.reply);
    auto r = core::unapprove_sales_order(db(), id);
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(r->warnings, "；" + warning(c.error));
    // Whatever the reply, the order stays unapproved (status 0): the service's answer never rolls
    // back the local change.
    EXPECT_EQ(scalar("SELECT audit_status FROM sales_order WHERE id = ?", {id}).as_int(), 0);
  }
  // The scripted replies are dropped so that the stranger's case reaches the service's normal
  // routes.
  cloud_.clear_scripts();

  // A member the service does not know yet, and the push gives it no id.
  cloud_.set_vip_push_assigns(false);
  const std::int64_t stranger = add_member("会员乙");
  const std::int64_t id = approved_order(stranger);
  auto unsynced = core::unapprove_sales_order(db(), id);
  ASSERT_TRUE(succeeded(unsynced));
  EXPECT_EQ(unsynced->warnings, "；" + warning("会员尚未同步到云端，请先执行基础数据同步"));
}

TEST_F(VipWallet, DeletionReversesOnlyAfterItHasCommitted) {
  sign_in_owner();
  const std::int64_t id = approved_order(member_);
  cloud_.add_vip_order_movement(kCloudMember, number_, -30, 20);
  // The handler records what it saw: -1 means it was never called, -2 means its count query
  // failed, and 0 means the order row was already gone when the request arrived.
  std::atomic<int> order_rows_seen{-1};
  cloud_.route("POST", "/api/vip/refund-order", [&](const testing::FakeRequest&) {
    auto row = db().QueryRow("SELECT COUNT(*) FROM sales_order WHERE id = ?", {id});
    order_rows_seen = row && *row ? static_cast<int>((*row)->get_int(0)) : -2;
    return FakeReply::ok(Json{{"member_cloud_id", kCloudMember}, {"balance", 100.0}, {"points", 50}});
  });

  // A deletion that fails asks nothing of the service.
  core::BatchHooks failing;
  // Batch reversal is made to fail, so the deletion fails with "回滚批次失败：" followed by the hook's
  // message.
  failing.Reverse = [](db::Queryer&, std::string_view, std::int64_t) -> Status { return fail("锁定"); };
  {
    // The failing hooks apply only inside this block; the later deletion uses the normal ones.
    core::ScopedDocumentHooks installed(failing);
    EXPECT_EQ(error_text(core::delete_sales_order(db(), id)), "回滚批次失败：锁定");
  }
  EXPECT_TRUE(cloud_.received("/api/vip/refund-order").empty());

  auto r = core::delete_sales_order(db(), id);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(r->warnings, "");
  EXPECT_EQ(order_rows_seen.load(), 0);
  auto sent = cloud_.last("/api/vip/refund-order");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->json()["order_no"], number_);
  EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM vip_member WHERE id = ?", {member_}).as_double(), 100);
  // total_spent is 0 once the reversal is applied, which means the order's spending is no longer
  // counted for the member.
  EXPECT_DOUBLE_EQ(scalar("SELECT total_spent FROM vip_member WHERE id = ?", {member_}).as_double(), 0);

  // A failed reversal after the deletion extends its message.
  const std::int64_t second = approved_order(member_);
  cloud_.script("/api/vip/refund-order", FakeReply::refuse("余额不足"));
  auto deleted = core::delete_sales_order(db(), second);
  ASSERT_TRUE(succeeded(deleted));
  EXPECT_EQ(deleted->warnings, "；" + warning("余额不足"));
}

TEST_F(VipWallet, RefundRoutine) {
  // Nothing to reverse without member or number; signed out, the warning of the offline case.
  EXPECT_EQ(vip_refund_order(db(), 0, "SO1"), "");
  EXPECT_EQ(vip_refund_order(db(), member_, ""), "");
  // 999 is an id that has no member row; the answer is empty, as it is for member 0.
  EXPECT_EQ(vipRefundOrderCloud(db(), 999), "");
  EXPECT_EQ(vip_refund_order(db(), member_, "SO1"), "会员储值/积分回冲需联网，请联网后在会员详情手工调整（单号 SO1）");
  // None of the signed-out calls above reached the fake service.
  EXPECT_TRUE(cloud_.received().empty());

  auto op = vipCloudOp(db(), member_, "refund-order", {{"order_no", "SO1"}});
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error().message, "储值/积分为联网功能，请先登录云端账号");
}

}  // namespace
}  // namespace orlu::pos
