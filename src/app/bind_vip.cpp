// The membership operations: point rule, levels, members and the member
// wallet. Each reaches the open book through psiVipDB and checks its own
// access rights.
#include <cstdint>
#include <string>
#include <utility>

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
  t.bind("PsiVipMemberImportCSV", [](std::string text) {
    auto done = pos::vip_member_import_csv(std::move(text));
    return to_psi_result(done, done ? pos::vip_member_import_summary(*done) : "");
  });
  t.bind("PsiMigrateMemberCards", [] {
    auto run = pos::vip_migrate_member_cards();
    if (!run) return PsiResult::failure(run.error());
    return PsiResult::ok(pos::vip_card_migration_message(*run));
  });

  t.bind("PsiVipSummary", pos::vip_summary);
  bind_with_message(t, "PsiVipRecharge", pos::vip_recharge, "充值成功");
  bind_with_message(t, "PsiVipDeduct", pos::vip_deduct, "扣款成功");
  bind_with_message(t, "PsiVipAdjust", pos::vip_adjust, "调整成功");
  bind_with_message(t, "PsiVipReversal", pos::vip_reversal, "红冲成功");
  t.bind("PsiVipPosPay", [](std::int64_t member_id, std::int64_t sales_order_id, double balance_used,
                            std::int64_t points_used, double earn_amount) {
    auto payment = pos::vip_pos_pay(member_id, sales_order_id, balance_used, points_used, earn_amount);
    return to_psi_result(payment, payment ? pos::vip_pos_pay_message(*payment) : "");
  });
}

}  // namespace orlu
