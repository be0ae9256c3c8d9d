#pragma once
// The member wallet (stored value and points) held by the cloud service:
// the one request routine every wallet movement goes through, and the
// reversal of a sales order's movements that the sales orders ask for.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_json.h"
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

// The member's id at the cloud service, from the master-data id map; fails
// with "会员尚未同步到云端，请先执行基础数据同步" when the member has none.
[[nodiscard]] Result<std::int64_t> vipCloudID(db::Queryer& db, std::int64_t member_id);

// Posts `body` to "/api/vip/" + `operation` with the login token, adding
// `member_cloud_id` (for a member id above 0), `device_id` and
// `operator_name` (the last two only when `body` lacks them). On success the
// member's cached balance and points take the reply's. Errors: nobody signed
// in "储值/积分为联网功能，请先登录云端账号", the member's cloud id, the
// network, the service's own message, "云端返回解析失败".
[[nodiscard]] Result<vipCloudState> vipCloudOp(db::Queryer& db, std::int64_t member_id, std::string_view operation,
                                               Json body);

// Asks the service to reverse every stored-value and point movement booked
// for the order number (request id "rf-" + number). Answers the warning to
// append to the caller's message, empty when there is nothing to report
// (no member, no number, nothing booked for the order, success).
std::string vip_refund_order(db::Queryer& db, std::int64_t member_id, const std::string& order_no);

// vip_refund_order of the sales order's member and number, read from the order.
std::string vipRefundOrderCloud(db::Queryer& db, std::int64_t sales_order_id);

}  // namespace orlu::pos
