#pragma once
// The move of the eyewear module's old stored-value cards (`member_card`,
// `member_card_log`) into the member wallet on the cloud service: each active
// card with a positive balance is booked as an adjustment of its member and
// marked "migrated" at balance 0. Repeating it is safe: a card keeps its
// request key, and failed cards stay active for the next run.
//
// Reaches the book through psiVipDB and needs "vip.edit".
#include "base/psi_result.h"

namespace orlu::pos {

// "已迁移 %d/%d 张储值卡", with the first failure behind "，失败示例："; a
// success when no card failed or at least one was migrated.
PsiResult PsiMigrateMemberCards();

}  // namespace orlu::pos
