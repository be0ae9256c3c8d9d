// Payments, receivables and payables, partner funds, the fund-flow ledger and
// the trade records of a partner, on the open book.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "core/finance/fund_flows.h"
#include "core/finance/partner_funds.h"
#include "core/finance/payments.h"
#include "core/finance/trade_records.h"
#include "core/master_data/master_data.h"

namespace orlu {

void register_finance_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiAddPayment", core::add_payment, core::kPaid);
  bind_on_book(t, "PsiAddCombinedPayment", core::add_combined_payment, core::kPaid);
  bind_on_book(t, "PsiPosRegisterPayment", core::pos_register_payment);
  bind_on_book(t, "PsiDeletePayment", core::delete_payment, core::kDeleted);
  bind_on_book(t, "PsiListPayments", core::list_payments);
  // Every unpaid order of a large book: written as they are read.
  bind_on_book(t, "PsiListReceivables", core::each_receivable);
  bind_on_book(t, "PsiListPayables", core::each_payable);

  bind_on_book(t, "PsiAddPartnerFund", core::add_partner_fund, core::kFundRecorded);
  bind_on_book(t, "PsiListPartnerFunds", core::list_partner_funds);
  bind_on_book(t, "PsiDeletePartnerFund", core::delete_partner_fund, core::kDeleted);
  bind_on_book(t, "PsiListFundFlows", core::list_fund_flows);

  bind_on_book(t, "PsiPartnerTradeRecords", core::partner_trade_records);
}

}  // namespace orlu
