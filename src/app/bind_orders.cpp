// Purchase and sales orders of the open book, and the one-step eyewear
// dispensing that sells through them.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "pos/eyewear_dispense.h"

namespace orlu {

void register_order_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListPurchaseOrders", core::PsiListPurchaseOrders);
  bind_on_book(t, "PsiGetPurchaseOrder", core::PsiGetPurchaseOrder);
  bind_on_book(t, "PsiSavePurchaseOrder", core::PsiSavePurchaseOrder);
  bind_on_book(t, "PsiApprovePurchaseOrder", core::PsiApprovePurchaseOrder);
  bind_on_book(t, "PsiUnapprovePurchaseOrder", core::PsiUnapprovePurchaseOrder);
  bind_on_book(t, "PsiDeletePurchaseOrder", core::PsiDeletePurchaseOrder);

  bind_on_book(t, "PsiListSalesOrders", core::PsiListSalesOrders);
  bind_on_book(t, "PsiGetSalesOrder", core::PsiGetSalesOrder);
  bind_on_book(t, "PsiSaveSalesOrder", core::PsiSaveSalesOrder);
  bind_on_book(t, "PsiApproveSalesOrder", core::PsiApproveSalesOrder);
  bind_on_book(t, "PsiUnapproveSalesOrder", core::PsiUnapproveSalesOrder);
  bind_on_book(t, "PsiDeleteSalesOrder", core::PsiDeleteSalesOrder);

  t.bind("PsiEyewearDispense", pos::PsiEyewearDispense);
}

}  // namespace orlu
