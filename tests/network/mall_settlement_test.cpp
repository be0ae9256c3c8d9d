// Settlement of marketplace orders: the payment is recorded on the local
// document this book pairs with the order before the service is told;
// after-sales cases and notifications go to the service as they are.
#include "network/mall_settlement.h"

#include <gtest/gtest.h>

#include <string>

#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "network/mall_orders.h"
#include "support/mall_orders_fixture.h"
#include "support/order_fixture.h"

namespace orlu {
namespace {

using orlu::testing::FakeReply;

// Shared setup for the marketplace tests: one product per test, and helpers that build local
// documents, register service orders between this book's account and the other account, and count
// settle requests and payment rows.
class MallSettlement : public testing::MallOrdersTest {
 protected:
  void SetUp() override {
    MallOrdersTest::SetUp();
    // Every order line the helpers build uses this product, so it has to exist before any of them
    // runs.
    product_ = add_product("螺丝");
  }

  // A draft sales order of this book renumbered to `id`.
  std::int64_t sales_order_numbered(std::int64_t id, const std::string& remark = "散客") {
    auto order = testing::sales_order(wh_, {testing::sales_line(product_, 10, 10)});
    order.remark = remark;
    std::int64_t saved = saved_id(core::save_sales_order(db(), order));
    // The order is moved to the chosen id and its lines go with it, so a test can make the service
    // report a fixed id such as 12 that matches a real local order.
    exec("UPDATE sales_order SET id = ? WHERE id = ?", {id, saved});
    exec("UPDATE sales_order_item SET order_id = ? WHERE order_id = ?", {id, saved});
    return id;
  }
  // Unlike sales_order_numbered, this keeps whatever id the save assigns; tests pass that id to
  // the service order.
  std::int64_t purchase_order() {
    return saved_id(
        core::save_purchase_order(db(), testing::purchase_order(wh_, {testing::purchase_line(product_, 10, 4)})));
  }
  // An order between me and Bob on the side `role`, with the local ids the service reports.
  void order(const std::string& no, const std::string& role, std::int64_t so_id, std::int64_t po_id) {
    // Any role other than "seller" puts this book on the buyer side.
    const bool selling = role == "seller";
    // The ids given here are only what the service reports. Settlement then compares them with the
    // local link, so a test can make them agree or disagree.
    cloud_.add_mall_order({{"order_no", no},
                           {"buyer_id", selling ? bob_ : me_},
                           {"seller_id", selling ? me_ : bob_},
                           {"status", "received"},
                           {"seller_local_so_id", so_id},
                           {"buyer_local_po_id", po_id},
                           {"items", Json::array()}});
  }
  // Counts the requests the service received on this order's settle path; a refusal that happens
  // before the service is told leaves it at 0.
  std::size_t settles(const std::string& no) { return cloud_.received("/api/mall/orders/" + no + "/settle").size(); }
  std::int64_t payments() { return count("SELECT COUNT(*) FROM payment_record"); }

  std::int64_t product_ = 0;
};

// Zero and a negative amount get the same refusal, nothing reaches the service and no payment row
// is written, so the amount is checked before any local or remote step.
TEST_F(MallSettlement, AnAmountOfZeroOrLessSendsAndRecordsNothing) {
  std::int64_t so = sales_order_numbered(12);
  upsertOrderLink(db(), "MO1", "seller", so, "sales_order", "shipped");
  order("MO1", "seller", so, 0);
  // Clears the requests made while the order was registered, so the emptiness check below sees
  // only what the settle calls sent.
  cloud_.clear_received();
  for (double amount : {0.0, -5.0}) {
    PsiResult r = call("PsiMallSettleOrder", {"MO1", amount, "", ""});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "结算金额需大于 0");
  }
  EXPECT_TRUE(cloud_.received().empty());
  EXPECT_EQ(payments(), 0);
}

// The link and the service both give sales order 12, so the payment is booked on that order and
// its paid amount rises from 0 to 30.
TEST_F(MallSettlement, TheSellerPaysTheLinkedSalesOrderThenReports) {
  std::int64_t so = sales_order_numbered(12);
  upsertOrderLink(db(), "MO1", "seller", so, "sales_order", "shipped");
  order("MO1", "seller", 12, 0);

  PsiResult r = call("PsiMallSettleOrder", {"MO1", 30, "", ""});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "结算成功");
  auto row = db().QueryRow("SELECT biz_type, order_id, amount, pay_method, remark, pay_date FROM payment_record");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->get_text(0), "sales");
  EXPECT_EQ((*row)->get_int(1), 12);
  EXPECT_EQ((*row)->get_double(2), 30);
  EXPECT_EQ((*row)->get_text(3), "cash");  // the default pay method
  // With no note given, the remark is built from the order number, and the same text goes to the
  // service as the note.
  EXPECT_EQ((*row)->get_text(4), "商城订单 MO1 结算");
  EXPECT_FALSE((*row)->get_text(5).empty());
  EXPECT_EQ(scalar("SELECT paid_amount FROM sales_order WHERE id = 12").as_double(), 30);
  // The service is sent only the amount and the note; the payment's method and date stay local.
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO1/settle")->json(), Json({{"amount", 30}, {"note", "商城订单 MO1 结算"}}));
  // The service adds up what it was told: 30 after the first settle.
  EXPECT_EQ(cloud_.mall_order("MO1")->at("settled_amount"), 30);

  // A refused report leaves the payment; the given note is its remark.
  cloud_.script("/api/mall/orders/MO1/settle", FakeReply::refuse("服务繁忙"));
  r = call("PsiMallSettleOrder", {"MO1", 20, "bank", "尾款"});
  EXPECT_EQ(r.message, "服务繁忙");
  // Two rows: the payment is written before the service answers, so the service refusing the
  // second report does not remove it, and the service's own message is passed back.
  EXPECT_EQ(payments(), 2);
  EXPECT_EQ(scalar("SELECT remark FROM payment_record WHERE pay_method = 'bank'").as_text(), "尾款");
  EXPECT_EQ(cloud_.last("/api/mall/orders/MO1/settle")->json(), Json({{"amount", 20}, {"note", "尾款"}}));
}

// Buyer side: the payment is a 'purchase' row on the linked purchase order. The reported sales id
// 31 belongs to the other side and does not stop it.
TEST_F(MallSettlement, TheBuyerPaysTheLinkedPurchaseOrder) {
  std::int64_t po = purchase_order();
  upsertOrderLink(db(), "MO2", "buyer", po, "purchase_order", "received");
  order("MO2", "buyer", 31, po);
  PsiResult r = call("PsiMallSettleOrder", {"MO2", 40, "wechat", "货款"});
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM payment_record WHERE biz_type = 'purchase' AND order_id = ? AND amount = 40", {po}),
      1);
  EXPECT_EQ(scalar("SELECT paid_amount FROM purchase_order WHERE id = ?", {po}).as_double(), 40);
}

// Each case is refused before a settle request is sent. An unknown pay method fails while the
// payment is being recorded locally. MO3 reports sales order 13, which exists but which no link
// pairs with MO3. MO404 is unknown to the service.
TEST_F(MallSettlement, RefusalsBeforeTheServiceIsTold) {
  std::int64_t linked = sales_order_numbered(12);
  std::int64_t stranger = sales_order_numbered(13);
  upsertOrderLink(db(), "MO1", "seller", linked, "sales_order", "shipped");
  order("MO1", "seller", linked, 0);
  order("MO3", "seller", stranger, 0);  // reports an order this book does not pair with MO3
  struct Case {
    std::string no;
    std::string pay_method;
    std::string message;
  };
  const Case cases[] = {
      {"MO1", "bitcoin", "本地挂账失败：无效的支付方式，请在基础数据→支付方式中维护"},
      {"MO3", "", "本地单据与商城订单不匹配"},
      {"MO404", "", "订单不存在"},
  };
  cloud_.clear_received();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no + " " + c.pay_method);
    PsiResult r = call("PsiMallSettleOrder", {c.no, 10, c.pay_method, ""});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(settles(c.no), 0u);
  }
  EXPECT_EQ(payments(), 0);
  // A service order whose items field is a string rather than an array cannot be read, and that
  // gets its own message.
  cloud_.script("/api/mall/orders/MO5", FakeReply::ok({{"items", "x"}}));
  EXPECT_EQ(call("PsiMallSettleOrder", {"MO5", 10, "", ""}).message, "解析订单失败");
}

// Reported ids of 0 mean there is no local document. The settle is still sent and succeeds, but no
// payment is written, even though a local link exists for MO6.
TEST_F(MallSettlement, WithoutALocalDocumentOnlyTheServiceIsTold) {
  std::int64_t so = sales_order_numbered(12);
  upsertOrderLink(db(), "MO6", "seller", so, "sales_order", "shipped");
  order("MO6", "seller", 0, 0);
  ASSERT_TRUE(call("PsiMallSettleOrder", {"MO6", 10, "", ""}).success);
  // A side the program does not know pays nothing either.
  cloud_.script(
      "/api/mall/orders/MO6",
      FakeReply::ok({{"order_no", "MO6"}, {"role", "viewer"}, {"seller_local_so_id", so}, {"items", Json::array()}}));
  // The role "viewer" is neither seller nor buyer, so the reported sales id is ignored and only
  // the service is told.
  ASSERT_TRUE(call("PsiMallSettleOrder", {"MO6", 5, "", "x"}).success);
  EXPECT_EQ(settles("MO6"), 2u);
  EXPECT_EQ(payments(), 0);
  // The service's total adds both settles: 10 + 5 = 15.
  EXPECT_EQ(cloud_.mall_order("MO6")->at("settled_amount"), 15);
}

// A case raised with its lines is resolved and then listed once, with its lines as sent.
// Reconciling by role lists MO7 only on the seller side, because the book is MO7's seller.
TEST_F(MallSettlement, AfterSalesAreRaisedAndResolved) {
  order("MO7", "seller", 0, 0);
  Json lines = {{{"item_id", 7}, {"title", "螺丝"}, {"ordered", 5}, {"received", 3}}};
  ASSERT_TRUE(call("PsiMallRaiseAfterSale", {"MO7", "return", "少了两盒", lines}).success);
  ASSERT_TRUE(call("PsiMallResolveAfterSale", {"MO7", "agree", "已补发"}).success);
  PsiResult r = call("PsiMallOrderAfterSales", {"MO7"});
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.data.size(), 1u);
  EXPECT_EQ(r.data[0]["items"], lines);
  EXPECT_EQ(r.data[0]["status"], "resolved");
  EXPECT_EQ(r.data[0]["resolve_note"], "已补发");
  // The only case is already resolved, so a second resolve finds nothing pending.
  EXPECT_EQ(call("PsiMallResolveAfterSale", {"MO7", "agree", ""}).message, "没有待处理的售后");

  r = call("PsiMallReconcile", {"seller"});
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.data["items"].size(), 1u);
  EXPECT_EQ(r.data["items"][0]["order_no"], "MO7");
  EXPECT_EQ(call("PsiMallReconcile", {"buyer"}).data["items"].size(), 0u);
}

// Three notifications are stored, but the unread count covers only the two addressed to this
// book's account.
TEST_F(MallSettlement, NotificationsAreMarkedRead) {
  std::int64_t first = cloud_.add_mall_notification(me_, {{"title", "新订单"}});
  cloud_.add_mall_notification(me_, {{"title", "已发货"}});
  cloud_.add_mall_notification(bob_, {{"title", "别人的"}});
  EXPECT_EQ(call("PsiMallUnreadCount").data["count"], 2);

  cloud_.clear_received();
  // An empty id list with "all" false is refused locally, and nothing is sent.
  PsiResult r = call("PsiMallMarkNotificationsRead", {Json::array(), false});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "未指定要标记的通知");
  EXPECT_TRUE(cloud_.received().empty());

  ASSERT_TRUE(call("PsiMallMarkNotificationsRead", {{first}, false}).success);
  // The request carries both the flag and the ids.
  EXPECT_EQ(cloud_.last("/api/mall/notifications/read")->json(), Json({{"all", false}, {"ids", {first}}}));
  // Passing true lists unread items only, leaving the second notification.
  r = call("PsiMallNotifications", {true});
  ASSERT_EQ(r.data["items"].size(), 1u);
  EXPECT_EQ(r.data["items"][0]["title"], "已发货");

  ASSERT_TRUE(call("PsiMallMarkNotificationsRead", {Json::array(), true}).success);
  // With "all" true the ids are left out of the body entirely, not sent as an empty list.
  EXPECT_EQ(cloud_.last("/api/mall/notifications/read")->body, R"({"all":true})");
  EXPECT_EQ(call("PsiMallUnreadCount").data["count"], 0);
  // Passing false lists read items as well: the two of this account, still without the other
  // account's.
  EXPECT_EQ(call("PsiMallNotifications", {false}).data["items"].size(), 2u);
}

}  // namespace
}  // namespace orlu
