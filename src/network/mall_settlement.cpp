/*
 * Settles marketplace orders and forwards after-sales and notification requests. A settlement runs
 * under the order's guard. It reads the order from the service and maps the signed-in role to the
 * local document type and id. It checks that this book pairs that document with the order, records
 * the payment locally, and only then posts the settlement. Every other function is a single
 * mall_request.
 */
#include "network/mall_settlement.h"

#include <utility>

#include "books/current_book.h"
#include "cloud/http_client.h"
#include "core/finance/payments.h"
#include "network/mall_orders.h"
#include "network/mall_request.h"

namespace orlu {

namespace {

// The local document a settlement pays: the business type and the id the
// service reports for the signed-in side; an empty type for none.
struct SettledDocument {
  std::string biz_type;
  std::string local_order_type;
  std::int64_t id = 0;
};

// Any role other than "buyer" or "seller" gives an empty type, so only the report is sent.
SettledDocument settled_document(const mallOrder& order) {
  if (order.role == "buyer") return {"purchase", "purchase_order", order.buyer_local_po_id};
  if (order.role == "seller") return {"sales", "sales_order", order.seller_local_so_id};
  return {};
}

}  // namespace

Result<cloud::ServiceReply> mall_reconcile(const std::string& role) {
  std::string path = "/api/mall/orders/reconcile";
  if (!role.empty()) path += "?role=" + cloud::query_escape(role);
  return mall_request("GET", path);
}

Result<cloud::ServiceReply> mall_settle_order(const std::string& order_no, double amount, const std::string& pay_method,
                                              const std::string& note) {
  // Written as `!(amount > 0)` so a NaN amount is refused as well as 0 and negatives.
  if (!(amount > 0)) return fail(ErrorKind::invalid_input, std::string(kMallSettleAmountInvalid));
  // Held until the report returns, so another guarded step on the same order waits for the whole
  // settlement.
  MallOrderGuard guard(order_no);
  auto order = mallGetOrder(order_no);
  if (!order) return std::unexpected(order.error());
  const std::string settle_note = note.empty() ? std::string(kMallOrderRemarkPrefix) + order_no + " 结算" : note;

  SettledDocument doc = settled_document(*order);
  // An id of 0 means the service names no local document; the payment is then skipped and the
  // report still sent.
  if (!doc.biz_type.empty() && doc.id > 0) {
    auto db = books::psiGetDB();
    if (!db) return std::unexpected(db.error());
    // Checked before any write, so a mismatch leaves the book untouched and sends nothing.
    if (!local_order_belongs(**db, order_no, doc.local_order_type, doc.id)) {
      return fail(ErrorKind::conflict, std::string(kMallLocalMismatch));
    }
    core::PsiPaymentRecord payment;
    payment.biz_type = doc.biz_type;
    payment.order_id = doc.id;
    payment.amount = amount;
    payment.pay_method = pay_method;
    payment.remark = settle_note;
    auto paid = core::add_payment(**db, std::move(payment));
    if (!paid) {
      // Keeps the payment's error kind and puts the constant prefix before its user text.
      return fail(paid.error().kind, std::string(kMallLocalPaymentFailed) + user_text(paid.error()));
    }
  }

  // The same note is used as the local payment's remark, so the two records carry matching text.
  Json body = {{"amount", amount}, {"note", settle_note}};
  return mall_request("POST", mall_order_path(order_no, "settle"), &body);
}

Result<cloud::ServiceReply> mall_order_after_sales(const std::string& order_no) {
  return mall_request("GET", mall_order_path(order_no, "after-sales"));
}

Result<cloud::ServiceReply> mall_raise_after_sale(const std::string& order_no, const std::string& type,
                                                  const std::string& note,
                                                  const std::vector<MallAfterSaleLine>& lines) {
  Json body = {{"type", type}, {"note", note}, {"items", lines}};
  return mall_request("POST", mall_order_path(order_no, "after-sale"), &body);
}

Result<cloud::ServiceReply> mall_resolve_after_sale(const std::string& order_no, const std::string& action,
                                                    const std::string& resolve_note) {
  Json body = {{"action", action}, {"resolve_note", resolve_note}};
  return mall_request("POST", mall_order_path(order_no, "after-sale/resolve"), &body);
}

Result<cloud::ServiceReply> mall_notifications(bool unread_only) {
  return mall_request("GET", unread_only ? "/api/mall/notifications?unread=1" : "/api/mall/notifications");
}

Result<cloud::ServiceReply> mall_unread_count() { return mall_request("GET", "/api/mall/notifications/unread-count"); }

Result<cloud::ServiceReply> mall_mark_notifications_read(const std::vector<std::int64_t>& ids, bool all) {
  if (!all && ids.empty()) return fail(ErrorKind::invalid_input, std::string(kMallNoNotificationsChosen));
  Json body = {{"all", all}};
  // With `all` true the ids are left out even when given.
  if (!all) body["ids"] = ids;
  return mall_request("POST", "/api/mall/notifications/read", &body);
}

}  // namespace orlu
