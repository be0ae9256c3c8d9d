// The membership operations: point rule, levels, members and the member
// wallet. Each reaches the open book through psiVipDB and checks its own
// access rights.
#include "app/bindings.h"
#include "pos/vip_card_migration.h"
#include "pos/vip_levels.h"
#include "pos/vip_member_csv.h"
#include "pos/vip_members.h"
#include "pos/vip_wallet_ops.h"

namespace orlu {

void register_vip_bindings(App&, BindingTable& t) {
  t.bind("PsiVipPointRuleGet", pos::PsiVipPointRuleGet);
  t.bind("PsiVipPointRuleSave", pos::PsiVipPointRuleSave);
  t.bind("PsiVipLevelList", pos::PsiVipLevelList);
  t.bind("PsiVipLevelSave", pos::PsiVipLevelSave);
  t.bind("PsiVipLevelDelete", pos::PsiVipLevelDelete);

  t.bind("PsiVipMemberList", pos::PsiVipMemberList);
  t.bind("PsiVipFind", pos::PsiVipFind);
  t.bind("PsiVipMemberSave", pos::PsiVipMemberSave);
  t.bind("PsiVipMemberSetStatus", pos::PsiVipMemberSetStatus);
  t.bind("PsiVipMemberRebindCard", pos::PsiVipMemberRebindCard);
  t.bind("PsiVipMemberGet", pos::PsiVipMemberGet);
  t.bind("PsiVipMemberExportCSV", pos::PsiVipMemberExportCSV);
  t.bind("PsiVipMemberImportCSV", pos::PsiVipMemberImportCSV);
  t.bind("PsiMigrateMemberCards", pos::PsiMigrateMemberCards);

  t.bind("PsiVipSummary", pos::PsiVipSummary);
  t.bind("PsiVipRecharge", pos::PsiVipRecharge);
  t.bind("PsiVipDeduct", pos::PsiVipDeduct);
  t.bind("PsiVipAdjust", pos::PsiVipAdjust);
  t.bind("PsiVipReversal", pos::PsiVipReversal);
  t.bind("PsiVipPosPay", pos::PsiVipPosPay);
}

}  // namespace orlu
