// The report centre: monthly and party overviews, daily reports, grouped
// statistics and stock reports of the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/reports/daily_reports.h"
#include "core/reports/statistics.h"
#include "core/reports/stock_reports.h"
#include "core/reports/summary_reports.h"

namespace orlu {

// Each report is bound by name to its core function, with no message argument. The answer is what
// bind_on_book makes of that function's result on the open book.
void register_report_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiReportMonthly", core::report_monthly);
  bind_on_book(t, "PsiReportByProduct", core::report_by_product);
  bind_on_book(t, "PsiReportByCustomer", core::report_by_customer);
  bind_on_book(t, "PsiReportBySupplier", core::report_by_supplier);
  bind_on_book(t, "PsiReportSalesDaily", core::report_sales_daily);
  bind_on_book(t, "PsiReportPurchaseDaily", core::report_purchase_daily);
  bind_on_book(t, "PsiReportBizDaily", core::report_biz_daily);
  // Pay-method, VIP, purchase and sales statistics each have a function of their own; none shares
  // a core call with another name.
  bind_on_book(t, "PsiReportPayMethodStats", core::report_pay_method_stats);
  bind_on_book(t, "PsiReportVipStats", core::report_vip_stats);
  bind_on_book(t, "PsiReportPurchaseStats", core::report_purchase_stats);
  bind_on_book(t, "PsiReportSalesStats", core::report_sales_stats);
  bind_on_book(t, "PsiReportNegProfitOrders", core::report_neg_profit_orders);
  bind_on_book(t, "PsiReportUnsoldProducts", core::report_unsold_products);
  bind_on_book(t, "PsiReportStockTurnover", core::report_stock_turnover);
  bind_on_book(t, "PsiReportStockCost", core::report_stock_cost);
}

}  // namespace orlu
