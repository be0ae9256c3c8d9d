/*
 * Turns an SDK payload into an unapproved sales or purchase order and saves it in the open book.
 * decode_draft reads the party id and name under the keys the order kind supplies, plus "items"
 * and "remark". create_draft checks the lines, copies everything into the order through the member
 * pointers of a DraftParty, and calls the kind's save function. It answers the new order's id and
 * number. The two public actions differ only in their DraftParty constant and save function.
 */
#include "network/psi_sdk_drafts.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "books/current_book.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "network/psi_sdk_server.h"

namespace orlu {

namespace {

// One entry of the payload's "items"; decoded as a whole vector by read_key, and every field keeps
// its default when the entry does not set it.
struct draftLineItem {
  std::int64_t product_id = 0;
  std::string product_name;
  double quantity = 0;
  double price = 0;
  std::string remark;
};
ORLU_JSON_FIELDS(draftLineItem, product_id, product_name, quantity, price, remark)

// A draft with its party under the kind's own keys.
struct DraftRequest {
  std::int64_t party_id = 0;
  std::string party_name;
  std::vector<draftLineItem> items;
  std::string remark;
};

// Leaves `out` untouched when the key is absent or null, so the defaults stay. A value of the
// wrong type throws from get_to; decode_draft turns that into an error.
template <class T>
void read_key(const Json& j, const char* key, T& out) {
  if (auto it = j.find(key); it != j.end() && !it->is_null()) it->get_to(out);
}

// A request without "payload" fails as an early end of input. A JSON null gives an all-default
// request, which create_draft then refuses as "items is required". An array or a number fails
// naming its type.
Result<DraftRequest> decode_draft(const std::optional<Json>& payload, const char* id_key, const char* name_key) {
  if (!payload) return fail(ErrorKind::invalid_input, "invalid payload: unexpected end of JSON input");
  DraftRequest req;
  if (payload->is_null()) return req;
  if (!payload->is_object()) {
    return fail(ErrorKind::invalid_input,
                fmt::format("invalid payload: cannot decode {} into an object", payload->type_name()));
  }
  // A type mismatch such as "quantity": "2" lands here and becomes "invalid payload: " plus the
  // decoder's text without its library tag.
  try {
    read_key(*payload, id_key, req.party_id);
    read_key(*payload, name_key, req.party_name);
    read_key(*payload, "items", req.items);
    read_key(*payload, "remark", req.remark);
  } catch (const std::exception& e) {
    return fail(ErrorKind::invalid_input, "invalid payload: " + sdk_decoder_text(e));
  }
  return req;
}

// The party of a draft: its keys in the payload and its fields in the order.
template <class Order>
struct DraftParty {
  const char* id_key;
  const char* name_key;
  std::int64_t Order::*id;
  std::string Order::*name;
  // Put in front of both the no-book error and the save's message, so the caller can tell which
  // kind of order failed.
  const char* refusal_prefix;  // before the save's message
};

// Decodes and checks the draft, builds the order and saves it with `save`
// on the open book.
template <class Order>
Result<Json> create_draft(const std::optional<Json>& payload, const DraftParty<Order>& party,
                          Result<core::Saved<Order>> (*save)(db::Database&, Order)) {
  auto req = decode_draft(payload, party.id_key, party.name_key);
  if (!req) return std::unexpected(req.error());
  if (req->items.empty()) return fail(ErrorKind::invalid_input, "items is required");
  for (const auto& item : req->items) {
    // Only quantity is checked: a zero or negative price is passed on to the save as sent.
    if (item.quantity <= 0) return fail(ErrorKind::invalid_input, "item quantity must be > 0");
  }
  Order order;
  order.*party.id = req->party_id;
  order.*party.name = req->party_name;
  order.remark = req->remark;
  // The order's items are optional; emplace makes them present and empty before the lines are
  // appended.
  order.items.emplace();
  for (const auto& item : req->items) {
    auto& line = order.items->emplace_back();
    line.product_id = item.product_id;
    line.product_name = item.product_name;
    line.quantity = item.quantity;
    line.price = item.price;
    line.remark = item.remark;
  }
  // The book is looked up only after every check has passed, so a bad payload fails without
  // touching the database.
  auto db = books::psiGetDB();
  if (!db) return fail(db.error().kind, party.refusal_prefix + db.error().message);
  auto saved = save(**db, std::move(order));
  if (!saved) return fail(saved.error().kind, party.refusal_prefix + user_text(saved.error()));
  // The answer holds only the saved row's id and number; all other saved fields stay out of the
  // response.
  return Json{{"order_id", saved->row.id}, {"order_no", saved->row.order_no}};
}

}  // namespace

Result<Json> psiSdkCreateSalesDraft(const std::optional<Json>& payload) {
  // The keys and member pointers fix the payload shape of this action: "customer_id" and
  // "customer_name" fill the sales order's customer fields.
  static constexpr DraftParty<core::PsiSalesOrder> kCustomer{"customer_id", "customer_name",
                                                             &core::PsiSalesOrder::customer_id,
                                                             &core::PsiSalesOrder::customer_name, "save sales order: "};
  return create_draft(payload, kCustomer, core::save_sales_order);
}

Result<Json> psiSdkCreatePurchaseDraft(const std::optional<Json>& payload) {
  static constexpr DraftParty<core::PsiPurchaseOrder> kSupplier{
      "supplier_id", "supplier_name", &core::PsiPurchaseOrder::supplier_id, &core::PsiPurchaseOrder::supplier_name,
      "save purchase order: "};
  return create_draft(payload, kSupplier, core::save_purchase_order);
}

}  // namespace orlu
