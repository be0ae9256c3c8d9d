// Stocktakes and stock transfers of the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/stock/stocktakes.h"
#include "core/stock/transfers.h"

namespace orlu {

void register_stock_document_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListStockAdjusts", core::PsiListStockAdjusts);
  bind_on_book(t, "PsiGetStockAdjust", core::PsiGetStockAdjust);
  bind_on_book(t, "PsiSaveStockAdjust", core::PsiSaveStockAdjust);
  bind_on_book(t, "PsiDeleteStockAdjust", core::PsiDeleteStockAdjust);
  bind_on_book(t, "PsiGetSystemStock", core::PsiGetSystemStock);

  bind_on_book(t, "PsiListStockTransfers", core::PsiListStockTransfers);
  bind_on_book(t, "PsiGetStockTransfer", core::PsiGetStockTransfer);
  bind_on_book(t, "PsiSaveStockTransfer", core::PsiSaveStockTransfer);
  bind_on_book(t, "PsiDeleteStockTransfer", core::PsiDeleteStockTransfer);
}

}  // namespace orlu
