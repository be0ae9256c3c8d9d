// The report centre: monthly and party overviews, daily reports, grouped
// statistics and stock reports of the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/reports/daily_reports.h"
#include "core/reports/statistics.h"
#include "core/reports/stock_reports.h"
#include "core/reports/summary_reports.h"

namespace orlu {

void register_report_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiReportMonthly", core::PsiReportMonthly);
  bind_on_book(t, "PsiReportByProduct", core::PsiReportByProduct);
  bind_on_book(t, "PsiReportByCustomer", core::PsiReportByCustomer);
  bind_on_book(t, "PsiReportBySupplier", core::PsiReportBySupplier);
  bind_on_book(t, "PsiReportSalesDaily", core::PsiReportSalesDaily);
  bind_on_book(t, "PsiReportPurchaseDaily", core::PsiReportPurchaseDaily);
  bind_on_book(t, "PsiReportBizDaily", core::PsiReportBizDaily);
  bind_on_book(t, "PsiReportPayMethodStats", core::PsiReportPayMethodStats);
  bind_on_book(t, "PsiReportVipStats", core::PsiReportVipStats);
  bind_on_book(t, "PsiReportPurchaseStats", core::PsiReportPurchaseStats);
  bind_on_book(t, "PsiReportSalesStats", core::PsiReportSalesStats);
  bind_on_book(t, "PsiReportNegProfitOrders", core::PsiReportNegProfitOrders);
  bind_on_book(t, "PsiReportUnsoldProducts", core::PsiReportUnsoldProducts);
  bind_on_book(t, "PsiReportStockTurnover", core::PsiReportStockTurnover);
  bind_on_book(t, "PsiReportStockCost", core::PsiReportStockCost);
}

}  // namespace orlu
