// Cashier shifts and the cash-drawer log of the POS window.
#include <string>

#include "app/bindings.h"
#include "app/book_binding.h"
#include "app/message_binding.h"
#include "pos/pos_shifts.h"

namespace orlu {

namespace {

// A cash sale of 0 or below writes nothing and says so.
std::string sale_record_message(const pos::PsiPosSaleRecord& record) {
  return record.recorded ? "" : "金额为 0，无需记账";
}

}  // namespace

void register_pos_shift_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiPosOpenShift", pos::pos_open_shift);
  bind_on_book(t, "PsiPosGetCurrentShift", pos::pos_current_shift);
  bind_on_book(t, "PsiPosListCashLogs", pos::pos_list_cash_logs);
  bind_on_book(t, "PsiPosCashIn", pos::pos_cash_in);
  bind_on_book(t, "PsiPosCashOut", pos::pos_cash_out);
  bind_on_book(t, "PsiPosRecordSale", pos::pos_record_sale, sale_record_message);
  bind_on_book(t, "PsiPosRecordVipSale", pos::pos_record_vip_sale);
  bind_on_book(t, "PsiPosOpenCashDrawer", pos::pos_open_cash_drawer);
  bind_on_book(t, "PsiPosCloseShift", pos::pos_close_shift, "交班完成");
  bind_on_book(t, "PsiPosListShifts", pos::pos_list_shifts);
}

}  // namespace orlu
