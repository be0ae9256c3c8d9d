// Purchase and sales orders of the open book, and the one-step eyewear
// dispensing that sells through them.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <string_view>

#include "app/bindings.h"
#include "app/book_binding.h"
#include "app/message_binding.h"
#include "core/master_data/master_data.h"
#include "core/orders/order_outcome.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "pos/eyewear_dispense.h"

namespace orlu {

namespace {

// "配镜开单完成：" and the sales-order number, then "，加工单 " and the
// processing-order number when one was opened, then the warnings joined by
// "；" in full-width brackets when there are any.
std::string dispense_message(const pos::PsiDispensed& done) {
  std::string message = "配镜开单完成：" + done.sales_order_no;
  if (!done.processing_order_no.empty()) message += "，加工单 " + done.processing_order_no;
  if (!done.warnings.empty()) message += "（" + fmt::format("{}", fmt::join(done.warnings, "；")) + "）";
  return message;
}

}  // namespace

void register_order_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListPurchaseOrders", core::list_purchase_orders);
  bind_on_book(t, "PsiGetPurchaseOrder", core::get_purchase_order);
  bind_on_book(t, "PsiSavePurchaseOrder", core::save_purchase_order, core::kSaved);
  bind_on_book(t, "PsiApprovePurchaseOrder", core::approve_purchase_order, core::kPurchaseApproved);
  bind_on_book(t, "PsiUnapprovePurchaseOrder", core::unapprove_purchase_order, core::kUnapproved);
  bind_on_book(t, "PsiDeletePurchaseOrder", core::delete_purchase_order, core::kDeleted);

  bind_on_book(t, "PsiListSalesOrders", core::list_sales_orders);
  bind_on_book(t, "PsiGetSalesOrder", core::get_sales_order);
  bind_on_book(t, "PsiSaveSalesOrder", core::save_sales_order, core::kSaved);
  bind_on_book(t, "PsiApproveSalesOrder", core::approve_sales_order, core::kSalesApproved);
  bind_on_book(t, "PsiUnapproveSalesOrder", core::unapprove_sales_order, core::kUnapproved);
  bind_on_book(t, "PsiDeleteSalesOrder", core::delete_sales_order, core::kDeleted);

  bind_with_message(t, "PsiEyewearDispense", &pos::eyewear_dispense, &dispense_message);
}

}  // namespace orlu
