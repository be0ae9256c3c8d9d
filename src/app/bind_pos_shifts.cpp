// Cashier shifts and the cash-drawer log of the POS window.
#include "app/bindings.h"
#include "app/book_binding.h"
#include "pos/pos_shifts.h"

namespace orlu {

void register_pos_shift_bindings(App&, BindingTable& t) {
  bind_on_book(t, "PsiPosOpenShift", pos::PsiPosOpenShift);
  bind_on_book(t, "PsiPosGetCurrentShift", pos::PsiPosGetCurrentShift);
  bind_on_book(t, "PsiPosListCashLogs", pos::PsiPosListCashLogs);
  bind_on_book(t, "PsiPosCashIn", pos::PsiPosCashIn);
  bind_on_book(t, "PsiPosCashOut", pos::PsiPosCashOut);
  bind_on_book(t, "PsiPosRecordSale", pos::PsiPosRecordSale);
  bind_on_book(t, "PsiPosRecordVipSale", pos::PsiPosRecordVipSale);
  bind_on_book(t, "PsiPosOpenCashDrawer", pos::PsiPosOpenCashDrawer);
  bind_on_book(t, "PsiPosCloseShift", pos::PsiPosCloseShift);
  bind_on_book(t, "PsiPosListShifts", pos::PsiPosListShifts);
}

}  // namespace orlu
