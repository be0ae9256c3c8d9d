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

namespace orlu::pos {

// What a run of the move found and did.
struct PsiVipCardMigration {
  bool has_old_cards = false;  // the book holds the old card table
  int total = 0;               // active cards with a positive balance
  int migrated = 0;
  std::string first_failure;  // empty when no card failed
};

// Moves the cards; fails (with the kind of the first card's failure) only
// when cards failed and none was moved: "已迁移 0/" and the number of cards,
// " 张储值卡，失败示例：" and the first card's failure.
[[nodiscard]] Result<PsiVipCardMigration> vip_migrate_member_cards();

}  // namespace orlu::pos
