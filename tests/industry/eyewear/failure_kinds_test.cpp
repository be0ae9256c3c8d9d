// The eyewear actions say what sort of failure they met: a caller deciding
// on the kind must not find a missing order told as a refusal, a second
// delivery told as the caller's mistake, or the database's failure told as
// anything but storage.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "industry/eyewear/eyewear_fixture.h"
#include "industry/eyewear/lens_skus.h"
#include "industry/eyewear/packages.h"
#include "industry/eyewear/prescriptions.h"
#include "industry/eyewear/processing_orders.h"
#include "industry/eyewear/reminders.h"
#include "industry/eyewear/stock_alerts.h"
#include "industry/eyewear/trace.h"

namespace orlu::industry::eyewear {
namespace {

// Calls the typed actions directly, so each refusal can be checked for its kind, its exact message
// and whether it came from the database.
class EyewearFailureKinds : public EyewearTest {
 protected:
  // The error of a typed action that must fail.
  template <class T>
  static Error error_of(const Result<T>& r) {
    EXPECT_FALSE(r.has_value());
    // On an unexpected success this records a failure and returns an empty Error, so the
    // comparisons that follow fail with readable values instead of reading an error that isn't
    // there.
    return r ? Error{} : r.error();
  }
};

TEST_F(EyewearFailureKinds, EachRefusalCarriesItsKind) {
  // Order 41 is already picked up and order 42 is cancelled; the conflict case and the refused
  // case of delivery depend on these two states.
  exec(
      "INSERT INTO processing_order (id, order_no, order_date, status) VALUES (41, 'PO41', '2026-12-01', 'picked_up')");
  exec(
      "INSERT INTO processing_order (id, order_no, order_date, status) VALUES (42, 'PO42', '2026-12-01', 'cancelled')");

  struct Case {
    std::string what;
    std::function<Error()> run;
    ErrorKind kind;
    std::string message;
  };
  // The review-status case uses a status that is not valid either, yet the missing profile is what
  // is reported; month 13 makes the prescription date invalid; id 99 matches no order.
  const std::vector<Case> cases = {
      {"SKUs of no product", [&] { return error_of(SaveProductSkus(db(), ProductSkus{})); }, ErrorKind::invalid_input,
       "product_id 必填"},
      {"a package without a name", [&] { return error_of(SavePackage(db(), Package{})); }, ErrorKind::invalid_input,
       "套餐名称必填"},
      {"a prescription of a date that is none",
       [&] { return error_of(savePrescription(db(), Prescription{.customer_id = 1, .rx_date = "2026-13-01"})); },
       ErrorKind::invalid_input, "验光日期无效"},
      {"an unknown processing status",
       [&] { return error_of(UpdateProcessingStatus(db(), ProcessingStatusChange{.id = 41, .status = "lost"})); },
       ErrorKind::invalid_input, "无效状态: lost"},
      {"a delivery of an order that is gone",
       [&] { return error_of(DeliverProcessingOrder(db(), Delivery{.id = 99})); }, ErrorKind::not_found,
       "加工单不存在"},
      {"a second delivery", [&] { return error_of(DeliverProcessingOrder(db(), Delivery{.id = 41})); },
       ErrorKind::conflict, "该加工单已交付"},
      {"a delivery of a cancelled order", [&] { return error_of(DeliverProcessingOrder(db(), Delivery{.id = 42})); },
       ErrorKind::refused, "已取消的加工单不能交付"},
      {"a review status without a profile",
       [&] { return error_of(setReviewStatus(db(), ReviewStatusChange{.customer_id = 5, .status = "lost"})); },
       ErrorKind::not_found, "未找到该会员的眼镜档案"},
      {"an alert setting of no product", [&] { return error_of(SaveStockAlertConfig(db(), AlertConfig{})); },
       ErrorKind::invalid_input, "参数错误：需要 product_id"},
      {"a trace from nowhere", [&] { return error_of(TraceForward(db(), TraceKeys{})); }, ErrorKind::invalid_input,
       "请提供 supplier_id 或 product_id"},
  };
  for (const auto& c : cases) {
    const Error e = c.run();
    EXPECT_EQ(e.kind, c.kind) << c.what;
    EXPECT_EQ(e.message, c.message) << c.what;
    // Every one of these refusals is raised by the action's own checks, never by the database.
    EXPECT_FALSE(e.from_database) << c.what;
  }
}

TEST_F(EyewearFailureKinds, AFailedWriteIsStorage) {
  // The same file opened read-only, so the package passes validation and only the write itself
  // fails.
  auto book = read_only_book();
  ASSERT_TRUE(book);
  auto e = error_of(SavePackage(*book, Package{.name = "近视套餐"}));
  EXPECT_EQ(e.kind, ErrorKind::storage);
  EXPECT_TRUE(e.from_database);
}

}  // namespace
}  // namespace orlu::industry::eyewear
