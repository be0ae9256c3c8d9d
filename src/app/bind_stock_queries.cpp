// The read-only stock views and the home-page figures of the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/reports/dashboard.h"
#include "core/stock/stock_list.h"
#include "core/stock/stock_log.h"

namespace orlu {

void register_stock_query_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiListStockLog", core::list_stock_log);
  bind_on_book(t, "PsiListLowStock", core::list_low_stock);
  bind_on_book(t, "PsiListStock", core::list_stock);
  bind_on_book(t, "PsiDashboard", core::dashboard);
  bind_on_book(t, "PsiDashboardExtra", core::dashboard_extra);
}

}  // namespace orlu
