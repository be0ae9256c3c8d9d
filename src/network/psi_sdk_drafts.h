#pragma once
// The draft actions of the local SDK endpoint: other programs create
// unapproved sales and purchase orders in the open book, saved through the
// ordinary order saves (numbered, dated, stamped and resolved by name as if
// typed by hand).
//
// Payload: {customer_id | supplier_id, customer_name | supplier_name,
// items: [{product_id, product_name, quantity, price, remark}], remark};
// answer: {order_id, order_no}.
#include <optional>

#include "base/error.h"
#include "base/json.h"

namespace orlu {

// "psi.sales.draft.create". Errors: "invalid payload: " + the decoder's text,
// "items is required", "item quantity must be > 0", "save sales order: " +
// the save's message (also "未打开账套，请先选择账套").
[[nodiscard]] Result<Json> psiSdkCreateSalesDraft(const std::optional<Json>& payload);
// "psi.purchase.draft.create"; the same with "save purchase order: ".
[[nodiscard]] Result<Json> psiSdkCreatePurchaseDraft(const std::optional<Json>& payload);

}  // namespace orlu
