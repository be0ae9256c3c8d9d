// Payments, receivables and payables, partner funds, the fund-flow ledger and
// the trade records of a partner, on the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/finance/fund_flows.h"
#include "core/finance/partner_funds.h"
#include "core/finance/payments.h"
#include "core/finance/trade_records.h"

namespace orlu {

void register_finance_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiAddPayment", core::PsiAddPayment);
  bind_on_book(t, "PsiAddCombinedPayment", core::PsiAddCombinedPayment);
  bind_on_book(t, "PsiPosRegisterPayment", core::PsiPosRegisterPayment);
  bind_on_book(t, "PsiDeletePayment", core::PsiDeletePayment);
  bind_on_book(t, "PsiListPayments", core::PsiListPayments);
  bind_on_book(t, "PsiListReceivables", core::PsiListReceivables);
  bind_on_book(t, "PsiListPayables", core::PsiListPayables);

  bind_on_book(t, "PsiAddPartnerFund", core::PsiAddPartnerFund);
  bind_on_book(t, "PsiListPartnerFunds", core::PsiListPartnerFunds);
  bind_on_book(t, "PsiDeletePartnerFund", core::PsiDeletePartnerFund);
  bind_on_book(t, "PsiListFundFlows", core::PsiListFundFlows);

  bind_on_book(t, "PsiPartnerTradeRecords", core::PsiPartnerTradeRecords);
}

}  // namespace orlu
