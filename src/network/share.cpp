/*
 * Builds and sends cloud share requests for orders, and revokes shares. share_order reads an order
 * from the open book through the kind's get function and turns it to JSON. It cuts the JSON down
 * with shared_order_payload, then fills a ShareRequest with the title, merchant and counterparty.
 * share_document posts the body from share_request_body with the saved login token and keeps only
 * the link fields of the reply. Failures map to error kinds: refused without a login, remote for a
 * failed or refused exchange, not found for a missing order or book.
 */
#include "network/share.h"

#include <fmt/format.h>

#include <utility>

#include "books/current_book.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "cloud/session.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "sync/merchant_name.h"

namespace orlu {

namespace {

// The reply data of a created share; only the link fields are used.
struct shareAPIData {
  std::int64_t id = 0;
  std::string code;
  std::string url;
  std::string owner_url;
  bool has_passcode = false;
  std::string expires_at;
};
ORLU_CLOUD_FIELDS(shareAPIData, id, code, url, owner_url, has_passcode, expires_at)

constexpr const char* kSignInFirst = "请先登录";
constexpr const char* kNetworkFailed = "网络连接失败：";
constexpr const char* kOrderMissing = "订单不存在";

// A missing or non-string value gives an empty string; e.g. an order_no sent as a number becomes
// "".
std::string text_of(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The value at `key` when it has the type of `fallback`, else the fallback.
template <class T>
T value_of(const Json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    return fallback;
  }
}

// Shares the order `get` reads ("订单不存在" when it cannot): its number in
// the title, the party's name as counterparty and the order as the get
// operation answers it as payload.
template <class Order>
Result<ShareLink> share_order(Result<Order> (*get)(db::Database&, std::int64_t), std::string Order::*party_name,
                              std::int64_t order_id, const std::string& passcode, const char* doc_type,
                              const char* title_word) {
  // No open book and a missing order give the same not-found message, so the caller cannot tell
  // them apart.
  auto db = books::psiGetDB();
  if (!db) return fail(ErrorKind::not_found, kOrderMissing);
  auto order = get(**db, order_id);
  if (!order) return fail(ErrorKind::not_found, kOrderMissing);
  ShareRequest request;
  request.doc_type = doc_type;
  // The kind's word, one space, then the order number, e.g. "销售单 " followed by order_no.
  request.title = std::string(title_word) + " " + order->order_no;
  // The whole order is converted first, and only the fields shared_order_payload picks are sent.
  request.payload = shared_order_payload(Json(*order));
  request.merchant_name = sync::getMerchantName();
  // Always set for orders, even to an empty name, so "counterparty_name" is always in the body.
  request.counterparty_name = (*order).*party_name;
  request.passcode = passcode;
  return share_document(request);
}

}  // namespace

Json share_request_body(const ShareRequest& request) {
  Json body = Json::object();
  body["doc_type"] = request.doc_type;
  body["title"] = request.title;
  body["merchant_name"] = request.merchant_name;
  // Only requests whose counterparty is unset leave the key out; an empty name is still sent.
  if (request.counterparty_name) body["counterparty_name"] = *request.counterparty_name;
  body["payload"] = request.payload;
  body["ttl_hours"] = kShareTtlHours;
  if (!request.passcode.empty()) body["passcode"] = request.passcode;
  return body;
}

Result<ShareLink> share_document(const ShareRequest& request) {
  std::string token = cloud::loadSessionLocal();
  // No request is made without a saved token.
  if (token.empty()) return fail(ErrorKind::refused, kSignInFirst);
  auto reply = cloud::authPost(cloud::cloud_url("/api/share/create"), share_request_body(request), token);
  if (!reply) return fail(ErrorKind::remote, kNetworkFailed + reply.error().message);
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  // Only url, code and owner_url reach the caller; the id, pass code flag and expiry are dropped.
  auto data = cloud::read_lenient<shareAPIData>(reply->data);
  return ShareLink{data.url, data.code, data.owner_url};
}

Json shared_order_payload(const Json& order) {
  Json payload = Json::object();
  payload["order_no"] = text_of(order, "order_no");
  payload["order_date"] = text_of(order, "order_date");
  // Each missing or mistyped total falls back to 0, so the payload always has every key.
  payload["total_amount"] = value_of<double>(order, "total_amount", 0);
  payload["total_qty"] = value_of<double>(order, "total_qty", 0);
  payload["paid_amount"] = value_of<double>(order, "paid_amount", 0);
  payload["payment_status"] = value_of<std::int64_t>(order, "payment_status", 0);
  payload["remark"] = text_of(order, "remark");
  Json items = Json::array();
  // Items that are missing or not an array give an empty "items" array.
  if (auto it = order.find("items"); it != order.end() && it->is_array()) {
    for (const Json& line : *it) {
      // Each line is copied whole. unit_factor becomes 1 when it is missing, null, not a number,
      // zero or negative; e.g. 0.5 stays 0.5.
      Json item = line;
      // A line without a factor of its own counts one base unit per unit.
      if (value_of<double>(item, "unit_factor", 0) <= 0) item["unit_factor"] = 1;
      items.push_back(std::move(item));
    }
  }
  payload["items"] = std::move(items);
  return payload;
}

Result<ShareLink> share_sales_order(std::int64_t order_id, const std::string& passcode) {
  return share_order(&core::get_sales_order, &core::PsiSalesOrder::customer_name, order_id, passcode, "sales_order",
                     "销售单");
}

Result<ShareLink> share_purchase_order(std::int64_t order_id, const std::string& passcode) {
  return share_order(&core::get_purchase_order, &core::PsiPurchaseOrder::supplier_name, order_id, passcode,
                     "purchase_order", "采购单");
}

Status revoke_share(std::int64_t share_id) {
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(ErrorKind::refused, kSignInFirst);
  // Revoking sends an empty JSON object as the body; the id is only part of the path.
  auto reply = cloud::authPost(cloud::cloud_url(fmt::format("/api/share/{}/revoke", share_id)), Json::object(), token);
  if (!reply) return fail(ErrorKind::remote, kNetworkFailed + reply.error().message);
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  return {};
}

}  // namespace orlu
