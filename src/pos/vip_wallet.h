#pragma once
// The member wallet (stored value and points) held by the cloud service:
// the member's cloud id, the one request routine every wallet movement goes
// through, the keys by which the service recognises a repeated request, the
// local cache of the movements, the points a payment earns, and the reversal
// of a sales order's movements that the sales orders ask for.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_json.h"
#include "db/database.h"
#include "db/queryer.h"

namespace orlu::pos {

// The wallet as the service answers it after a movement.
struct vipCloudState {
  std::int64_t member_cloud_id = 0;
  double balance = 0;
  int points = 0;
  bool duplicate = false;  // the request id had been booked before; passed on as it is
};
ORLU_CLOUD_FIELDS(vipCloudState, member_cloud_id, balance, points, duplicate)

// The membership push of master-data synchronisation (all levels and members
// sent up, the cloud ids of the reply recorded in the id map), which lives
// above this layer and is installed at start-up. Until then a member without
// a cloud id stays without one.
using VipMasterPush = std::function<Result<int>(db::Queryer& db, std::string_view token)>;
void install_vip_master_push(VipMasterPush push);

// The member's id at the cloud service from the id map ("vip_member"); when
// it has none, one push of the membership data and the map read again. Fails
// with "会员尚未同步到云端，请先执行基础数据同步" when there is still none; the
// push's own result is not looked at.
[[nodiscard]] Result<std::int64_t> vipCloudID(db::Queryer& db, std::int64_t member_id, std::string_view token);

// Posts `body` to "/api/vip/" + `operation` with the login token, adding
// `member_cloud_id` (for a member id above 0), `device_id` and
// `operator_name` (the last two only when `body` lacks them). On success the
// member's cached balance and points take the reply's, except for a reply
// marked duplicate (the state of an earlier booking). The request and the
// cache write of one member run one at a time, so the cache ends at the
// service's last state however many movements run at once. Errors: nobody signed in
// "储值/积分为联网功能，请先登录云端账号" (nothing sent), the member's cloud id,
// the network, the service's own message unchanged, "云端返回解析失败".
[[nodiscard]] Result<vipCloudState> vipCloudOp(db::Queryer& db, std::int64_t member_id, std::string_view operation,
                                               Json body);

// `prefix` + "-" + the clock's Unix time in nanoseconds: a key that never
// repeats (within the process each key is above the one before, also when
// the clock stands still or goes back).
std::string vipRequestID(std::string_view prefix);

// The two caches of the member's movements.
inline constexpr std::string_view kVipBalanceLog = "vip_balance_log";
inline constexpr std::string_view kVipPointLog = "vip_point_log";

// Replaces the member's rows of a cache table (kVipBalanceLog or
// kVipPointLog) by the service's rows, in one transaction: `id` becomes
// `cloud_id`, the other keys fill the columns of the same name (numbers 0
// when missing or not numbers, texts '' when missing or null). A transaction
// that cannot begin leaves the cache as it was; a single row that cannot be
// written is left out.
void vipReplaceLogCache(db::Database& db, std::string_view table, std::int64_t member_id, const Json& rows);

// The member's cached rows of a table, highest cloud id first, at most 100,
// each an object of all its columns; empty when they cannot be read.
Json vipLoadLogCache(db::Queryer& db, std::string_view table, std::int64_t member_id);

// The points a payment of `amount` earns the member: the rate of the member's
// level (1 without a level, for a level that no longer exists and for an
// unknown member) times the amount rounded to cents, the product rounded to
// six decimals and then down to whole points (1.15 × 100 earns 115); 0 for
// an amount or a rate of 0 or less.
int vipCalcEarnPoints(db::Queryer& db, std::int64_t member_id, double amount);

// Asks the service to reverse every stored-value and point movement booked
// for the order number (request id "rf-" + number). Answers the warning to
// append to the caller's message, empty when there is nothing to report
// (no member, no number, nothing booked for the order, success).
std::string vip_refund_order(db::Queryer& db, std::int64_t member_id, const std::string& order_no);

// vip_refund_order of the sales order's member and number, read from the order.
std::string vipRefundOrderCloud(db::Queryer& db, std::int64_t sales_order_id);

}  // namespace orlu::pos
