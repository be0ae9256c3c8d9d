#pragma once
// After a marketplace order has moved goods: the reconciliation view, the
// settlement of an order (the payment is recorded on the local document
// this book pairs with the order before the service is told), after-sales
// cases and the marketplace notifications. The service keeps all of it;
// apart from the settlement's payment these are plain service calls.
//
//   mall_settle_order("MO1", 120, "", "");         // pays sales order 12, then reports
//   mall_mark_notifications_read({}, true);         // {"all": true}
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "network/mall_request.h"

namespace orlu {

// One line of an after-sales request.
struct MallAfterSaleLine {
  std::int64_t item_id = 0;  // the order line id
  std::string title;
  double ordered = 0;
  double received = 0;
};
ORLU_JSON_FIELDS(MallAfterSaleLine, item_id, title, ordered, received)

inline constexpr std::string_view kMallSettleAmountInvalid = "结算金额需大于 0";
inline constexpr std::string_view kMallLocalPaymentFailed = "本地挂账失败：";
inline constexpr std::string_view kMallNoNotificationsChosen = "未指定要标记的通知";

// GET /api/mall/orders/reconcile, with ?role= when `role` is not empty.
[[nodiscard]] Result<cloud::ServiceReply> mall_reconcile(const std::string& role);
// Settles an order: "结算金额需大于 0" for an amount of 0 or less; reads the
// order; records the payment on the local document of the signed-in side
// ("purchase" on the buyer's purchase order, "sales" on the seller's sales
// order) when the service names one, which this book must pair with the
// order ("本地单据与商城订单不匹配" otherwise); a refused payment answers
// "本地挂账失败：" + the reason and nothing is sent. Then POST
// /api/mall/orders/{no}/settle {amount, note}. An empty note becomes
// "商城订单 " + number + " 结算", also the payment's remark. A failed report
// leaves the payment recorded.
// The service's reply to the report.
[[nodiscard]] Result<cloud::ServiceReply> mall_settle_order(const std::string& order_no, double amount,
                                                            const std::string& pay_method, const std::string& note);
// GET /api/mall/orders/{no}/after-sales.
[[nodiscard]] Result<cloud::ServiceReply> mall_order_after_sales(const std::string& order_no);
// POST /api/mall/orders/{no}/after-sale {type, note, items}.
[[nodiscard]] Result<cloud::ServiceReply> mall_raise_after_sale(const std::string& order_no, const std::string& type,
                                                                const std::string& note,
                                                                const std::vector<MallAfterSaleLine>& lines);
// POST /api/mall/orders/{no}/after-sale/resolve {action, resolve_note}.
[[nodiscard]] Result<cloud::ServiceReply> mall_resolve_after_sale(const std::string& order_no,
                                                                  const std::string& action,
                                                                  const std::string& resolve_note);
// GET /api/mall/notifications, with ?unread=1 when `unread_only`.
[[nodiscard]] Result<cloud::ServiceReply> mall_notifications(bool unread_only);
// GET /api/mall/notifications/unread-count.
[[nodiscard]] Result<cloud::ServiceReply> mall_unread_count();
// POST /api/mall/notifications/read {all} or {all: false, ids};
// "未指定要标记的通知" without a request when neither is given.
[[nodiscard]] Result<cloud::ServiceReply> mall_mark_notifications_read(const std::vector<std::int64_t>& ids, bool all);

}  // namespace orlu
