// The membership operations: point rule, levels and members. Each reaches the
// open book through psiVipDB and checks its own access rights.
#include "app/bindings.h"
#include "pos/vip_levels.h"
#include "pos/vip_members.h"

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
}

}  // namespace orlu
