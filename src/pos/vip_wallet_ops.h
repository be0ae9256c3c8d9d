#pragma once
// The bound operations of the member wallet: the wallet summary with its
// local cache, recharge, deduction, adjustment, reversal of one movement,
// and the booking of a till payment with the points it earns.
//
// Each reaches the book through psiVipDB. Recharge, deduction, adjustment
// and reversal need "vip.edit"; the summary and the till's booking are open.
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

// The member's wallet as the summary shows it.
struct PsiVipWalletSummary {
  bool online = false;  // the service's summary was taken in
  double balance = 0;
  std::int64_t points = 0;
  Json balance_logs;  // the cached movements, newest first
  Json point_logs;
};
ORLU_JSON_FIELDS(PsiVipWalletSummary, online, balance, points, balance_logs, point_logs)

// A till payment booked at the service.
struct PsiVipPosPayment {
  vipCloudState state;
  int points_earned = 0;
};
ORLU_JSON_FIELDS(PsiVipPosPayment, state, points_earned)

// Signed in and with a cloud id, the service's summary refreshes the
// member's cached balance and points and replaces both movement caches;
// `online` says that the whole path succeeded. The lists are read from the
// caches either way.
[[nodiscard]] Result<PsiVipWalletSummary> vip_summary(std::int64_t member_id);
// The movements answer the wallet state after them.
[[nodiscard]] Result<vipCloudState> vip_recharge(std::int64_t member_id, double amount, double gift,
                                                 std::string pay_method, std::string remark);
[[nodiscard]] Result<vipCloudState> vip_deduct(std::int64_t member_id, double amount, std::string remark);
// Both changes are signed.
[[nodiscard]] Result<vipCloudState> vip_adjust(std::int64_t member_id, double balance_delta, std::int64_t points_delta,
                                               std::string remark);
// No request key.
[[nodiscard]] Result<vipCloudState> vip_reversal(std::int64_t member_id, std::string log_kind, std::int64_t log_id);
// Books a till payment of the sales order ("so-" + its number, the same key
// every time) with the points it earns; no value (and no request) when
// nothing is used and nothing is earned.
[[nodiscard]] Result<std::optional<PsiVipPosPayment>> vip_pos_pay(std::int64_t member_id, std::int64_t sales_order_id,
                                                                  double balance_used, std::int64_t points_used,
                                                                  double earn_amount);

}  // namespace orlu::pos
