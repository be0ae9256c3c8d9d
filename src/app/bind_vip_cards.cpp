// Stored-value cards and the compliance notice for stored value. Each
// operation checks its own access rights; the till's calls are open.
#include "app/bindings.h"
#include "pos/vip_cards.h"
#include "pos/vip_compliance.h"

namespace orlu {

void register_vip_card_bindings(App&, BindingTable& t) {
  t.bind("PsiVipComplianceStatus", pos::PsiVipComplianceStatus);
  t.bind("PsiVipComplianceAccept", pos::PsiVipComplianceAccept);
  t.bind("PsiVipCardBatchIssue", pos::PsiVipCardBatchIssue);
  t.bind("PsiVipCardSell", pos::PsiVipCardSell);
  t.bind("PsiVipCardBatchSell", pos::PsiVipCardBatchSell);
  t.bind("PsiVipCardList", pos::PsiVipCardList);
  t.bind("PsiVipCardSummary", pos::PsiVipCardSummary);
  t.bind("PsiVipCardRecharge", pos::PsiVipCardRecharge);
  t.bind("PsiVipCardPosPay", pos::PsiVipCardPosPay);
  t.bind("PsiVipCardPosReverse", pos::PsiVipCardPosReverse);
  t.bind("PsiVipCardSetStatus", pos::PsiVipCardSetStatus);
  t.bind("PsiVipCardExportBatch", pos::PsiVipCardExportBatch);
  t.bind("PsiVipCardRefund", pos::PsiVipCardRefund);
}

}  // namespace orlu
