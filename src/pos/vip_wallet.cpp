#include "pos/vip_wallet.h"

#include "base/device_id.h"
#include "cloud/cloud_client.h"
#include "cloud/permissions.h"
#include "cloud/session.h"
#include "db/master_map.h"

namespace orlu::pos {

Result<std::int64_t> vipCloudID(db::Queryer& db, std::int64_t member_id) {
  const std::int64_t cloud_id = db::mapLocalToCloud(db, "vip_member", member_id).value_or(0);
  if (cloud_id <= 0) return fail("会员尚未同步到云端，请先执行基础数据同步");
  return cloud_id;
}

Result<vipCloudState> vipCloudOp(db::Queryer& db, std::int64_t member_id, std::string_view operation, Json body) {
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail("储值/积分为联网功能，请先登录云端账号");
  if (member_id > 0) {
    auto cloud_id = vipCloudID(db, member_id);
    if (!cloud_id) return std::unexpected(cloud_id.error());
    body["member_cloud_id"] = *cloud_id;
  }
  if (!body.contains("device_id")) body["device_id"] = getDeviceID();
  if (!body.contains("operator_name")) body["operator_name"] = cloud::psiCurrentOperator().name;

  auto reply = cloud::authPost(cloud::cloud_url("/api/vip/" + std::string(operation)), body, token);
  if (!reply) return std::unexpected(reply.error());
  if (!reply->success) return fail(reply->message);
  auto state = cloud::read_strict<vipCloudState>(reply->data);
  if (!state) return fail("云端返回解析失败");
  if (member_id > 0) {
    (void)db.Exec(
        "UPDATE vip_member SET balance = ?, points = ?, updated_at = datetime('now','localtime') WHERE id = ?",
        {state->balance, state->points, member_id});
  }
  return *state;
}

std::string vip_refund_order(db::Queryer& db, std::int64_t member_id, const std::string& order_no) {
  if (member_id <= 0 || order_no.empty()) return {};
  if (cloud::loadSessionLocal().empty()) {
    return "会员储值/积分回冲需联网，请联网后在会员详情手工调整（单号 " + order_no + "）";
  }
  auto refunded = vipCloudOp(db, member_id, "refund-order", {{"order_no", order_no}, {"request_id", "rf-" + order_no}});
  if (refunded) return {};
  const std::string& text = refunded.error().message;
  if (text.find("无会员储值/积分记录") != std::string::npos) return {};
  return "会员储值/积分回冲失败：" + text + "（单号 " + order_no + "，请在会员详情手工调整）";
}

std::string vipRefundOrderCloud(db::Queryer& db, std::int64_t sales_order_id) {
  auto row = db.QueryRow("SELECT COALESCE(member_id, 0), order_no FROM sales_order WHERE id = ?", {sales_order_id});
  if (!row || !*row) return {};
  return vip_refund_order(db, (*row)->get_int(0), (*row)->get_text(1));
}

}  // namespace orlu::pos
