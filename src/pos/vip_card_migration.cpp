#include "pos/vip_card_migration.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "pos/vip_book.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

PsiResult PsiMigrateMemberCards() {
  if (auto allowed = vip_require(kVipEdit); !allowed) return PsiResult::failure(allowed.error());
  auto db = psiVipDB();
  if (!db) return PsiResult::failure(db.error());
  db::Database& book = **db;

  auto tables = book.QueryRow("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='member_card'");
  if (!tables) return PsiResult::failure(tables.error());
  if (!*tables || (*tables)->get_int(0) == 0) return PsiResult::ok("当前账套无旧储值卡数据");

  auto cards = book.Query(
      "SELECT id, card_no, customer_id, balance FROM member_card WHERE status = 'active' AND balance > 0 ORDER BY id");
  if (!cards) return PsiResult::failure(cards.error());
  if (cards->empty()) return PsiResult::ok("没有待迁移的活跃储值卡");

  int migrated = 0;
  std::string first_failure;
  auto failed = [&](std::string text) {
    if (first_failure.empty()) first_failure = std::move(text);
  };
  for (const auto& card : *cards) {
    const std::int64_t card_id = card.get_int(0);
    const std::string card_no = card.get_text(1);
    const std::int64_t member_id = card.get_int(2);
    const double balance = card.get_double(3);

    auto members = book.QueryRow("SELECT COUNT(*) FROM vip_member WHERE id = ?", {member_id});
    if (!members) {
      failed(fmt::format("卡 {}：{}", card_no, members.error().message));
      continue;
    }
    if (!*members || (*members)->get_int(0) == 0) {
      failed(fmt::format("卡 {} 对应会员 #{} 不存在", card_no, member_id));
      continue;
    }
    auto booked = vipCloudOp(book, member_id, "adjust",
                             {{"balance_delta", balance},
                              {"points_delta", 0},
                              {"remark", "旧储值卡迁移 " + card_no},
                              {"request_id", fmt::format("cardmig-{}-{}", card_no, card_id)}});
    if (!booked) {
      failed(fmt::format("卡 {}：{}", card_no, booked.error().message));
      continue;
    }
    // The booking stands at the service; should marking the card fail, the
    // next run books it again under the same key, which the service
    // recognises.
    (void)book.Exec("UPDATE member_card SET status = 'migrated', balance = 0 WHERE id = ?", {card_id});
    (void)book.Exec(
        "INSERT INTO member_card_log (card_id, log_type, amount, balance_after, remark) VALUES (?, 'migrate', ?, 0, "
        "'余额已迁移到通用会员钱包')",
        {card_id, -balance});
    ++migrated;
  }

  std::string message = fmt::format("已迁移 {}/{} 张储值卡", migrated, cards->size());
  if (first_failure.empty()) return PsiResult::ok(std::move(message));
  message += "，失败示例：" + first_failure;
  if (migrated > 0) return PsiResult::ok(std::move(message));
  return PsiResult::failure(std::move(message));
}

}  // namespace orlu::pos
