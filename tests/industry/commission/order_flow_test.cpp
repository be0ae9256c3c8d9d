// Commission through the document flow: approval, unapproval, deletion and
// payments of sales orders, with settlement in between.
#include <gtest/gtest.h>

#include <string>

#include "core/finance/payments.h"
#include "core/orders/sales_orders.h"
#include "industry/commission/commission_fixture.h"
#include "support/typed_result.h"

namespace orlu::industry::commission {
namespace {

using testing::succeeded;

// Each test has a stocked warehouse, a product and the active member 7, so that sell can save an
// order that approval can fill.
class CommissionFlow : public testing::CommissionTest {
 protected:
  void SetUp() override {
    CommissionTest::SetUp();
    warehouse_ = add_warehouse("主仓", 1);
    product_ = add_product("笔");
    set_stock(product_, warehouse_, 100, 10);
    staff(7, "小王");
  }
  // A saved sales order of 2024-03-15 selling 2 at 50, all for member 7.
  std::int64_t sell() {
    auto o = testing::sales_order(warehouse_, {testing::sales_line(product_, 2, 50, 1, 100)});
    o.order_date = "2024-03-15";
    o.salesmen = std::vector<core::PsiSalesSalesman>{{7, "小王", 100}};
    return saved_id(core::save_sales_order(db(), o));
  }
  // Creates and confirms a March settlement for member 7, so the order's commission is settled
  // before the tests unapprove it.
  void settle_all() {
    PsiResult made = action("CreateCommissionSettle",
                            Json{{"member_id", 7}, {"period_from", "2024-03-01"}, {"period_to", "2024-03-31"}});
    ASSERT_TRUE(made.success) << made.message;
    ASSERT_TRUE(action("ConfirmCommissionSettle", Json{{"id", made.data["id"]}}).success);
  }
  // A single sales payment through the finance module; the tests below show that it triggers a
  // recomputation of commission.
  Result<core::PsiPaymentRecord> pay(std::int64_t order_id, double amount) {
    core::PsiPaymentRecord payment;
    payment.biz_type = "sales";
    payment.order_id = order_id;
    payment.amount = amount;
    return core::add_payment(db(), payment);
  }
  // Counts open rows only, which separates claw-backs and fresh rows from settled ones.
  double open_total(std::int64_t order_id) {
    return scalar("SELECT COALESCE(SUM(amount), 0) FROM commission_record WHERE order_id = ? AND status = 0",
                  {order_id})
        .as_double();
  }

  std::int64_t warehouse_ = 0;
  std::int64_t product_ = 0;
};

// The line of 100 at 10% pays 10. Each unapproval adds an open -10 against the settled row, and
// each approval removes it again without writing a second 10.
TEST_F(CommissionFlow, SettledCommissionIsNotPaidAgainAfterUnapprovalAndReapproval) {
  rule({{"rate", 10}});
  const auto id = sell();
  auto approved = core::approve_sales_order(db(), id);
  ASSERT_TRUE(succeeded(approved));
  EXPECT_EQ(approved->warnings, "");
  EXPECT_EQ(order_total(id), 10);
  settle_all();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(succeeded(core::unapprove_sales_order(db(), id)));
    EXPECT_EQ(order_total(id), 0) << "the settled commission is clawed back";
    EXPECT_TRUE(succeeded(core::approve_sales_order(db(), id)));
    EXPECT_EQ(order_total(id), 10) << "one calculation's worth, not two";
    EXPECT_EQ(open_total(id), 0);
  }
  // A payment recomputes, and still pays the settled line nothing more.
  EXPECT_TRUE(succeeded(pay(id, 40)));
  // With an amount base the payment changes nothing, and neither does a manual recalculation.
  EXPECT_EQ(order_total(id), 10);
  EXPECT_TRUE(action("RecalcOrderCommission", Json{{"order_id", id}}).success);
  EXPECT_EQ(order_total(id), 10);

  EXPECT_TRUE(succeeded(core::delete_sales_order(db(), id)));
  EXPECT_EQ(order_total(id), 0);
  // Deletion nets the order to 0 with a single open row against the settled 10.
  EXPECT_EQ(count("SELECT COUNT(*) FROM commission_record WHERE order_id = ? AND status = 0", {id}), 1);
}

// While the order stays unapproved, the open -10 is kept through a payment, a recalculation and
// the deletion of that payment.
TEST_F(CommissionFlow, AClawBackStandsThroughPaymentsAndRecalculationsOfTheUnapprovedOrder) {
  rule({{"rate", 10}});
  const auto id = sell();
  ASSERT_TRUE(succeeded(core::approve_sales_order(db(), id)));
  settle_all();
  ASSERT_TRUE(succeeded(core::unapprove_sales_order(db(), id)));
  ASSERT_EQ(order_total(id), 0);

  auto paid = pay(id, 40);
  EXPECT_TRUE(succeeded(paid));
  EXPECT_EQ(order_total(id), 0) << "a payment of the unapproved order keeps the claw-back";
  EXPECT_TRUE(action("RecalcOrderCommission", Json{{"order_id", id}}).success);
  EXPECT_TRUE(succeeded(core::delete_payment(db(), paid->id)));
  EXPECT_EQ(order_total(id), 0);
  EXPECT_EQ(open_total(id), -10);

  // Approved again, the settled line stands once and the claw-back goes.
  ASSERT_TRUE(succeeded(core::approve_sales_order(db(), id)));
  EXPECT_EQ(order_total(id), 10);
  EXPECT_EQ(open_total(id), 0);
}

// Paid-based commission follows the paid sum on each change. 0 paid gives 0, 50 of 100 gives 5, a
// combined 30 more gives 8, and deleting the 50 leaves 30 and 3.
TEST_F(CommissionFlow, EveryPaymentKeepsPaidBasedCommissionCurrent) {
  rule({{"base_type", "paid"}, {"rate", 10}});
  const auto id = sell();
  ASSERT_TRUE(succeeded(core::approve_sales_order(db(), id)));
  EXPECT_EQ(open_total(id), 0);
  auto paid = pay(id, 50);
  ASSERT_TRUE(succeeded(paid));
  EXPECT_EQ(open_total(id), 5) << "a single payment recomputes";
  ASSERT_TRUE(succeeded(core::add_combined_payment(
      db(), core::PsiCombinedPayment{.biz_type = "sales", .order_id = id, .lines = {{"", 30}}})));
  EXPECT_EQ(open_total(id), 8);
  EXPECT_TRUE(succeeded(core::delete_payment(db(), paid->id)));
  EXPECT_EQ(open_total(id), 3);
}

// Every commission insert is refused, yet approval succeeds and is recorded. The failure appears
// only in its warnings, after a full-width semicolon.
TEST_F(CommissionFlow, AFailedCalculationOnlyExtendsTheApprovalMessage) {
  rule({{"rate", 10}});
  exec("CREATE TRIGGER refuse_all BEFORE INSERT ON commission_record BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto id = sell();
  auto approved = core::approve_sales_order(db(), id);
  ASSERT_TRUE(succeeded(approved));
  EXPECT_EQ(approved->warnings, "；提成计提失败: refused");
  EXPECT_EQ(scalar("SELECT audit_status FROM sales_order WHERE id = ?", {id}).as_int(), 1);
}

}  // namespace
}  // namespace orlu::industry::commission
