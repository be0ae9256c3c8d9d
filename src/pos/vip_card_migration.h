#pragma once
// The move of the eyewear module's old stored-value cards (`member_card`,
// `member_card_log`) into the member wallet on the cloud service: each active
// card with a positive balance is booked as an adjustment of its member and
// marked "migrated" at balance 0. Repeating it is safe: a card keeps its
// request key, and failed cards stay active for the next run.
//
// Reaches the book through psiVipDB and needs "vip.edit".
#include <string>

#include "base/error.h"
#include "base/psi_result.h"

namespace orlu::pos {

// What a run of the move found and did.
struct PsiVipCardMigration {
  bool has_old_cards = false;  // the book holds the old card table
  int total = 0;               // active cards with a positive balance
  int migrated = 0;
  std::string first_failure;  // empty when no card failed
};

// Moves the cards; fails (with the kind of the first card's failure) only
// when cards failed and none was moved, with vip_card_migration_message.
[[nodiscard]] Result<PsiVipCardMigration> vip_migrate_member_cards();

// "当前账套无旧储值卡数据", "没有待迁移的活跃储值卡", or "已迁移 %d/%d 张储值卡"
// with the first failure behind "，失败示例：".
std::string vip_card_migration_message(const PsiVipCardMigration& run);

// The answer as the interface receives it: the message, no data.
PsiResult PsiMigrateMemberCards();

}  // namespace orlu::pos
