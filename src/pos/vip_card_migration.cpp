/*
 * Looks up the old card table, then for each active card with a positive balance checks that its
 * member exists, books the balance through vipCloudOp "adjust", and only after that marks the card
 * and writes a zeroing log row. A card that fails is skipped and stays active, and only the first
 * failure is kept.
 */
#include "pos/vip_card_migration.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "pos/vip_book.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

Result<PsiVipCardMigration> vip_migrate_member_cards() {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  db::Database& book = **db;

  PsiVipCardMigration run;
  auto tables = book.QueryRow("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='member_card'");
  if (!tables) return std::unexpected(tables.error());
  // A book without the member_card table answers has_old_cards false with zero counts.
  if (!*tables || (*tables)->get_int(0) == 0) return run;
  run.has_old_cards = true;

  auto cards = book.Query(
      "SELECT id, card_no, customer_id, balance FROM member_card WHERE status = 'active' AND balance > 0 ORDER BY id");
  if (!cards) return std::unexpected(cards.error());
  run.total = static_cast<int>(cards->size());
  if (cards->empty()) return run;

  // The starting kind is never reported: the failure return needs a failure, and that sets the
  // kind.
  ErrorKind first_kind = ErrorKind::refused;
  // Keeps only the first failure's text and kind; later failures still skip their card.
  auto failed = [&](ErrorKind kind, std::string text) {
    if (!run.first_failure.empty()) return;
    run.first_failure = std::move(text);
    first_kind = kind;
  };
  for (const auto& card : *cards) {
    const std::int64_t card_id = card.get_int(0);
    const std::string card_no = card.get_text(1);
    const std::int64_t member_id = card.get_int(2);
    const double balance = card.get_double(3);

    auto members = book.QueryRow("SELECT COUNT(*) FROM vip_member WHERE id = ?", {member_id});
    if (!members) {
      failed(members.error().kind, fmt::format("卡 {}：{}", card_no, members.error().message));
      continue;
    }
    if (!*members || (*members)->get_int(0) == 0) {
      failed(ErrorKind::not_found, fmt::format("卡 {} 对应会员 #{} 不存在", card_no, member_id));
      continue;
    }
    // The key joins card number and card id: card "A7" with id 12 gives "cardmig-A7-12", the same
    // on every run.
    auto booked = vipCloudOp(book, member_id, "adjust",
                             {{"balance_delta", balance},
                              {"points_delta", 0},
                              {"remark", "旧储值卡迁移 " + card_no},
                              {"request_id", fmt::format("cardmig-{}-{}", card_no, card_id)}});
    if (!booked) {
      failed(booked.error().kind, fmt::format("卡 {}：{}", card_no, booked.error().message));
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
    ++run.migrated;
  }
  // A partial run, say 3 of 5 cards moved, returns the run with first_failure set rather than an
  // error.
  if (!run.first_failure.empty() && run.migrated == 0) {
    return fail(first_kind, fmt::format("已迁移 0/{} 张储值卡，失败示例：{}", run.total, run.first_failure));
  }
  return run;
}

}  // namespace orlu::pos
