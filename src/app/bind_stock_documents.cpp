// Stocktakes and stock transfers of the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/master_data/master_data.h"
#include "core/stock/stocktakes.h"
#include "core/stock/transfers.h"

namespace orlu {

// Stocktakes are bound under the StockAdjust names. Each save answers its own saved-message
// constant, and each delete answers kDeleted.
void register_stock_document_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListStockAdjusts", core::list_stock_adjusts);
  bind_on_book(t, "PsiGetStockAdjust", core::get_stock_adjust);
  bind_on_book(t, "PsiSaveStockAdjust", core::save_stock_adjust, core::kStockAdjustSaved);
  bind_on_book(t, "PsiDeleteStockAdjust", core::delete_stock_adjust, core::kDeleted);
  // A read with no message, bound alongside the stocktake calls.
  bind_on_book(t, "PsiGetSystemStock", core::get_system_stock);

  // Transfers mirror the stocktake set: list, get, save with kStockTransferSaved, and delete with
  // kDeleted.
  bind_on_book(t, "PsiListStockTransfers", core::list_stock_transfers);
  bind_on_book(t, "PsiGetStockTransfer", core::get_stock_transfer);
  bind_on_book(t, "PsiSaveStockTransfer", core::save_stock_transfer, core::kStockTransferSaved);
  bind_on_book(t, "PsiDeleteStockTransfer", core::delete_stock_transfer, core::kDeleted);
}

}  // namespace orlu
