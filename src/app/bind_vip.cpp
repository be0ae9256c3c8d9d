// The membership operations: point rule, levels, members and the member
// wallet. Each reaches the open book through psiVipDB and checks its own
// access rights.
#include <fmt/format.h>

#include <optional>
#include <string>

#include "app/bindings.h"
#include "app/message_binding.h"
#include "pos/vip_card_migration.h"
#include "pos/vip_levels.h"
#include "pos/vip_member_csv.h"
#include "pos/vip_members.h"
#include "pos/vip_wallet_ops.h"

namespace orlu {

namespace {

// "导入完成：新建 C，更新 U，跳过 S" with the members created, updated and
// skipped, then "，余额/积分入账 B" when wallet adjustments were booked, then
// "；" and the problems of single rows joined by "；" when there are any.
std::string vip_member_import_summary(const pos::PsiVipMemberImport& done) {
  std::string summary = fmt::format("导入完成：新建 {}，更新 {}，跳过 {}", done.created, done.updated, done.skipped);
  if (done.booked > 0) summary += fmt::format("，余额/积分入账 {}", done.booked);
  if (!done.errors.empty()) {
    summary += "；";
    for (std::size_t i = 0; i < done.errors.size(); ++i) {
      if (i > 0) summary += "；";
      summary += done.errors[i];
    }
  }
  return summary;
}

// "当前账套无旧储值卡数据" when the book has no old card table,
// "没有待迁移的活跃储值卡" when no card waits, else "已迁移 M/N 张储值卡" with
// the cards moved and the cards found, then "，失败示例：" and the first
// card's failure when one failed.
std::string vip_card_migration_message(const pos::PsiVipCardMigration& run) {
  if (!run.has_old_cards) return "当前账套无旧储值卡数据";
  if (run.total == 0) return "没有待迁移的活跃储值卡";
  std::string message = fmt::format("已迁移 {}/{} 张储值卡", run.migrated, run.total);
  if (!run.first_failure.empty()) message += "，失败示例：" + run.first_failure;
  return message;
}

// "会员入账成功", or "无需会员入账" when nothing was booked.
std::string vip_pos_pay_message(const std::optional<pos::PsiVipPosPayment>& payment) {
  return payment ? "会员入账成功" : "无需会员入账";
}

}  // namespace

void register_vip_bindings(App&, BindingTable& t) {
  t.bind("PsiVipPointRuleGet", pos::vip_point_rule_get);
  bind_with_message(t, "PsiVipPointRuleSave", pos::vip_point_rule_save, "积分规则已保存");
  t.bind("PsiVipLevelList", pos::vip_level_list);
  t.bind("PsiVipLevelSave", pos::vip_level_save);
  t.bind("PsiVipLevelDelete", pos::vip_level_delete);

  t.bind("PsiVipMemberList", pos::vip_member_list);
  t.bind("PsiVipFind", pos::vip_find);
  t.bind("PsiVipMemberSave", pos::vip_member_save);
  t.bind("PsiVipMemberSetStatus", pos::vip_member_set_status);
  t.bind("PsiVipMemberRebindCard", pos::vip_member_rebind_card);
  t.bind("PsiVipMemberGet", pos::vip_member_get);
  t.bind("PsiVipMemberExportCSV", pos::vip_member_export_csv);
  bind_with_message(t, "PsiVipMemberImportCSV", pos::vip_member_import_csv, vip_member_import_summary);
  t.bind("PsiMigrateMemberCards",
         [] { return to_psi_message(pos::vip_migrate_member_cards(), &vip_card_migration_message); });

  t.bind("PsiVipSummary", pos::vip_summary);
  bind_with_message(t, "PsiVipRecharge", pos::vip_recharge, "充值成功");
  bind_with_message(t, "PsiVipDeduct", pos::vip_deduct, "扣款成功");
  bind_with_message(t, "PsiVipAdjust", pos::vip_adjust, "调整成功");
  bind_with_message(t, "PsiVipReversal", pos::vip_reversal, "红冲成功");
  bind_with_message(t, "PsiVipPosPay", pos::vip_pos_pay, vip_pos_pay_message);
}

}  // namespace orlu
