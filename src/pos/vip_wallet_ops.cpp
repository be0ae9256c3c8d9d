/*
 * Binds the member wallet operations to the open book. Each movement checks the edit right,
 * reaches the book through psiVipDB, runs the caller's value check and only then passes the body
 * to vipCloudOp, which posts it and updates the cached balance and points. The summary first tries
 * to pull the service's state and both movement lists into the local caches, then reads everything
 * from the caches whether or not that pull worked. The till payment checks no right, keys its
 * request by the order number and computes the points it earns locally before sending.
 */
#include "pos/vip_wallet_ops.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/numbers.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "cloud/http_client.h"
#include "cloud/session.h"
#include "pos/vip_book.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

namespace {

constexpr const char* kAmountOutOfRange = "金额超出允许范围";

// The summary's `data`: the state and the two lists of movements.
struct SummaryReply {
  vipCloudState state;
  Json balance_logs;
  Json point_logs;
};

// Null counts as an empty list, so a summary that leaves a list out is still read; an array
// holding any non-object is refused.
bool is_list_of_objects(const Json& v) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  for (const auto& item : v) {
    if (!item.is_object()) return false;
  }
  return true;
}

// The reply's data read as the summary: an object whose `state` reads as the
// wallet state and whose lists, when present, hold objects only.
std::optional<SummaryReply> read_summary(const Json& data) {
  if (!data.is_object()) return std::nullopt;
  auto state = data.find("state");
  if (state == data.end() || !state->is_object()) return std::nullopt;
  auto read_state = cloud::read_strict<vipCloudState>(*state);
  if (!read_state) return std::nullopt;
  // A missing list becomes null here, which the check below accepts.
  SummaryReply out{*read_state, data.value("balance_logs", Json()), data.value("point_logs", Json())};
  if (!is_list_of_objects(out.balance_logs) || !is_list_of_objects(out.point_logs)) return std::nullopt;
  return out;
}

// Asks the service for the member's summary and takes it into the caches;
// answers whether every step succeeded.
bool refresh_summary(db::Database& db, std::int64_t member_id) {
  // Without a login nothing is asked, and vip_summary falls back to the caches with online false.
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return false;
  // vipCloudID may push the membership data once when the member has no cloud id yet.
  auto cloud_id = vipCloudID(db, member_id, token);
  if (!cloud_id) return false;
  auto reply = cloud::authGet(
      cloud::cloud_url("/api/vip/summary?member_cloud_id=" + cloud::query_escape(std::to_string(*cloud_id))), token);
  // A network failure and a refusal by the service are treated alike; their messages are dropped
  // and only false is answered.
  if (!reply || !reply->success) return false;
  auto summary = read_summary(reply->data);
  if (!summary) return false;
  (void)db.Exec("UPDATE vip_member SET balance = ?, points = ?, updated_at = datetime('now','localtime') WHERE id = ?",
                {summary->state.balance, summary->state.points, member_id});
  // The result of the balance update is ignored, so the caches are replaced even when that write
  // failed.
  vipReplaceLogCache(db, kVipBalanceLog, member_id, summary->balance_logs);
  vipReplaceLogCache(db, kVipPointLog, member_id, summary->point_logs);
  return true;
}

// A movement of the wallet: the right, the book, the check of the caller's
// values (its refusal, if any), the request.
Result<vipCloudState> movement(std::int64_t member_id, std::string_view operation, Json body,
                               const std::function<std::optional<std::string>()>& check = nullptr) {
  // The right is checked before the book is reached or the values looked at, so a caller without
  // it gets the right's error even for bad values.
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // A refusal becomes an invalid_input error carrying its text, and no request is sent.
  if (check) {
    if (auto refusal = check()) return fail(ErrorKind::invalid_input, std::move(*refusal));
  }
  return vipCloudOp(**db, member_id, operation, std::move(body));
}

}  // namespace

Result<PsiVipWalletSummary> vip_summary(std::int64_t member_id) {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  PsiVipWalletSummary summary;
  // A failed refresh only clears online; the call still succeeds with whatever the caches hold.
  summary.online = refresh_summary(**db, member_id);
  auto row =
      (*db)->QueryRow("SELECT COALESCE(balance, 0), COALESCE(points, 0) FROM vip_member WHERE id = ?", {member_id});
  // An unknown member leaves balance and points at 0.
  if (row && *row) {
    summary.balance = (*row)->get_double(0);
    summary.points = (*row)->get_int(1);
  }
  summary.balance_logs = vipLoadLogCache(**db, kVipBalanceLog, member_id);
  summary.point_logs = vipLoadLogCache(**db, kVipPointLog, member_id);
  return summary;
}

Result<vipCloudState> vip_recharge(std::int64_t member_id, double amount, double gift, std::string pay_method,
                                   std::string remark) {
  // The request id is made with the body, before the check, so each call carries a fresh key and a
  // repeated recharge is not recognised as the same request.
  Json body = {{"amount", amount},
               {"gift", gift},
               {"pay_method", std::move(pay_method)},
               {"remark", std::move(remark)},
               {"request_id", vipRequestID("rc-" + std::to_string(member_id))}};
  return movement(member_id, "recharge", std::move(body), [&]() -> std::optional<std::string> {
    // Written as !(amount > 0) so that NaN is refused too, which amount <= 0 would let through.
    if (!(amount > 0)) return "充值金额必须大于 0";
    if (gift < 0) return "赠送金额不能为负";
    if (!within_line_limit(amount) || !within_line_limit(gift)) return kAmountOutOfRange;
    return std::nullopt;
  });
}

Result<vipCloudState> vip_deduct(std::int64_t member_id, double amount, std::string remark) {
  // A deduction of 0 or less would book nothing or credit the member.
  Json body = {{"amount", amount},
               {"remark", std::move(remark)},
               {"request_id", vipRequestID("dd-" + std::to_string(member_id))}};
  return movement(member_id, "deduct", std::move(body), [&]() -> std::optional<std::string> {
    if (!(amount > 0)) return "扣款金额必须大于 0";
    if (!within_line_limit(amount)) return kAmountOutOfRange;
    return std::nullopt;
  });
}

Result<vipCloudState> vip_adjust(std::int64_t member_id, double balance_delta, std::int64_t points_delta,
                                 std::string remark) {
  Json body = {{"balance_delta", balance_delta},
               {"points_delta", points_delta},
               {"remark", std::move(remark)},
               {"request_id", vipRequestID("aj-" + std::to_string(member_id))}};
  return movement(member_id, "adjust", std::move(body), [&]() -> std::optional<std::string> {
    if (!within_line_limit(balance_delta)) return kAmountOutOfRange;
    // The points change is bounded by the same limit as money, after conversion to double.
    if (!within_line_limit(static_cast<double>(points_delta))) return "积分超出允许范围";
    return std::nullopt;
  });
}

Result<vipCloudState> vip_reversal(std::int64_t member_id, std::string log_kind, std::int64_t log_id) {
  // No check is given; the kind and id reach the service as the caller passed them.
  return movement(member_id, "reversal", {{"log_kind", std::move(log_kind)}, {"log_id", log_id}});
}

Result<std::optional<PsiVipPosPayment>> vip_pos_pay(std::int64_t member_id, std::int64_t sales_order_id,
                                                    double balance_used, std::int64_t points_used, double earn_amount) {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // A negative amount would turn the payment into a credit on the member's
  // wallet; an infinite one cannot be sent at all.
  if (balance_used < 0 || points_used < 0) return fail(ErrorKind::invalid_input, "储值或积分抵扣不能为负数");
  // earn_amount may still be negative; vipCalcEarnPoints then answers 0.
  if (!within_line_limit(balance_used) || !within_line_limit(earn_amount)) {
    return fail(ErrorKind::invalid_input, kAmountOutOfRange);
  }
  auto order = (*db)->QueryRow("SELECT order_no FROM sales_order WHERE id = ?", {sales_order_id});
  if (!order) return std::unexpected(order.error());
  if (!*order) return fail(ErrorKind::not_found, "订单不存在");
  const std::string order_no = (*order)->get_text(0);
  const int earned = vipCalcEarnPoints(**db, member_id, earn_amount);
  // For example, no balance, no points and an earn amount of 0.5 at rate 1 gives 0.5 floored to 0
  // points, so nothing is sent and no value is answered.
  if (!(balance_used > 0) && points_used <= 0 && earned <= 0) return std::nullopt;

  // The key depends only on the order number, so paying the same order again is recognised as a
  // repeat; a reply marked duplicate leaves the cache as it was.
  auto state = vipCloudOp(**db, member_id, "consume",
                          {{"balance_amount", balance_used},
                           {"points_used", points_used},
                           {"points_earned", earned},
                           {"order_no", order_no},
                           {"request_id", "so-" + order_no},
                           {"remark", "POS 消费 " + order_no}});
  if (!state) return std::unexpected(state.error());
  // points_earned is the figure computed here, not one read back from the reply.
  return PsiVipPosPayment{*state, earned};
}

}  // namespace orlu::pos
