// Stored-value cards and the compliance notice for stored value. Each
// operation checks its own access rights; the till's calls are open.
#include <fmt/format.h>

#include <string>

#include "app/bindings.h"
#include "app/message_binding.h"
#include "pos/vip_cards.h"
#include "pos/vip_compliance.h"

namespace orlu {

namespace {

// "已发放 N 张卡（批次 B）" with the number of cards issued and the batch.
std::string vip_card_issued_message(const pos::PsiVipCardBatch& batch) {
  return fmt::format("已发放 {} 张卡（批次 {}）", batch.cards.size(), batch.batch_no);
}

// "已售出 N 张卡" with the number of cards sold.
std::string vip_card_sold_message(const pos::PsiVipCardsSold& sold) {
  return fmt::format("已售出 {} 张卡", sold.cards.size());
}

// "已导出批次 B 共 N 张卡" with the batch and the number of its cards.
std::string vip_card_exported_message(const pos::PsiVipCardBatch& batch) {
  return fmt::format("已导出批次 {} 共 {} 张卡", batch.batch_no, batch.cards.size());
}

}  // namespace

void register_vip_card_bindings(App&, BindingTable& t) {
  t.bind("PsiVipComplianceStatus", pos::vip_compliance_status);
  bind_with_message(t, "PsiVipComplianceAccept", pos::vip_compliance_accept, "已记录同意");
  bind_with_message(t, "PsiVipCardBatchIssue", pos::vip_card_batch_issue, vip_card_issued_message);
  bind_with_message(t, "PsiVipCardSell", pos::vip_card_sell, "售卡成功");
  bind_with_message(t, "PsiVipCardBatchSell", pos::vip_card_batch_sell, vip_card_sold_message);
  t.bind("PsiVipCardList", pos::vip_card_list);
  t.bind("PsiVipCardSummary", pos::vip_card_summary);
  bind_with_message(t, "PsiVipCardRecharge", pos::vip_card_recharge, "充值成功");
  bind_with_message(t, "PsiVipCardPosPay", pos::vip_card_pos_pay, "储值卡扣款成功");
  bind_with_message(t, "PsiVipCardPosReverse", pos::vip_card_pos_reverse, "储值卡已冲正");
  bind_with_message(t, "PsiVipCardSetStatus", pos::vip_card_set_status, "状态已更新");
  bind_with_message(t, "PsiVipCardExportBatch", pos::vip_card_export_batch, vip_card_exported_message);
  bind_with_message(t, "PsiVipCardRefund", pos::vip_card_refund, "退卡完成");
}

}  // namespace orlu
