// The membership operations: point rule, levels, members and the member
// wallet. Each reaches the open book through psiVipDB and checks its own
// access rights.
#include "app/bindings.h"
#include "app/message_binding.h"
#include "pos/vip_card_migration.h"
#include "pos/vip_levels.h"
#include "pos/vip_member_csv.h"
#include "pos/vip_members.h"
#include "pos/vip_wallet_ops.h"

namespace orlu {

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
  bind_with_message(t, "PsiVipMemberImportCSV", pos::vip_member_import_csv, pos::vip_member_import_summary);
  t.bind("PsiMigrateMemberCards",
         [] { return to_psi_message(pos::vip_migrate_member_cards(), &pos::vip_card_migration_message); });

  t.bind("PsiVipSummary", pos::vip_summary);
  bind_with_message(t, "PsiVipRecharge", pos::vip_recharge, "充值成功");
  bind_with_message(t, "PsiVipDeduct", pos::vip_deduct, "扣款成功");
  bind_with_message(t, "PsiVipAdjust", pos::vip_adjust, "调整成功");
  bind_with_message(t, "PsiVipReversal", pos::vip_reversal, "红冲成功");
  bind_with_message(t, "PsiVipPosPay", pos::vip_pos_pay, pos::vip_pos_pay_message);
}

}  // namespace orlu
