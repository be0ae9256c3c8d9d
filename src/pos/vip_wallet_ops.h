#pragma once
// The bound operations of the member wallet: the wallet summary with its
// local cache, recharge, deduction, adjustment, reversal of one movement,
// and the booking of a till payment with the points it earns.
//
// Each reaches the book through psiVipDB. Recharge, deduction, adjustment
// and reversal need "vip.edit"; the summary and the till's booking are open.
#include <cstdint>
#include <string>

#include "base/psi_result.h"

namespace orlu::pos {

// data: {online, balance, points, balance_logs, point_logs}. Signed in and
// with a cloud id, the service's summary refreshes the member's cached
// balance and points and replaces both movement caches; `online` says that
// the whole path succeeded. The lists are read from the caches either way.
PsiResult PsiVipSummary(std::int64_t member_id);
// "充值成功", data the wallet state.
PsiResult PsiVipRecharge(std::int64_t member_id, double amount, double gift, std::string pay_method,
                         std::string remark);
// "扣款成功", data the wallet state.
PsiResult PsiVipDeduct(std::int64_t member_id, double amount, std::string remark);
// "调整成功", data the wallet state; both changes are signed.
PsiResult PsiVipAdjust(std::int64_t member_id, double balance_delta, std::int64_t points_delta, std::string remark);
// "红冲成功", data the wallet state; no request key.
PsiResult PsiVipReversal(std::int64_t member_id, std::string log_kind, std::int64_t log_id);
// Books a till payment of the sales order ("so-" + its number, the same key
// every time): "会员入账成功", data {state, points_earned}; "无需会员入账"
// without a request when nothing is used and nothing is earned.
PsiResult PsiVipPosPay(std::int64_t member_id, std::int64_t sales_order_id, double balance_used,
                       std::int64_t points_used, double earn_amount);

}  // namespace orlu::pos
