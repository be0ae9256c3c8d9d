/*
 * Carries a member's stored value and points to the cloud service and keeps the book's cached
 * copies of them. vipCloudOp needs a stored session and maps the local member to its cloud id,
 * asking the installed master-data push once when no mapping exists. It then posts the operation
 * and, under a per-member lock, writes the balance and points from the reply into the member row.
 * The movement logs are cached per member: vipReplaceLogCache swaps one member's rows inside one
 * transaction, and vipLoadLogCache reads them back as JSON. Order reversals go through the
 * refund-order operation and come back as warning text, empty when there is nothing to warn about.
 */
#include "pos/vip_wallet.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "base/device_id.h"
#include "base/installed.h"
#include "base/numbers.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_rows.h"
#include "cloud/permissions.h"
#include "cloud/session.h"
#include "db/master_map.h"

namespace orlu::pos {

namespace {

// The service's refusal of an order reversal with nothing to reverse.
constexpr std::string_view kNothingBookedForOrder = "无会员储值/积分记录";

// Holds the push set by install_vip_master_push. vipCloudID consults it only when it finds no
// mapping.
Installed<VipMasterPush>& installed_push() {
  static Installed<VipMasterPush> push;
  return push;
}

// 0 stands for no mapping, and vipCloudID treats any id of 0 or below as unmapped.
std::int64_t mapped_cloud_id(db::Queryer& db, std::int64_t member_id) {
  return db::mapLocalToCloud(db, "vip_member", member_id).value_or(0);
}

// One cache table: its insert and how each reply row fills it.
struct CacheTable {
  std::string_view name;
  std::string_view insert;
  // values builds the parameters in the insert's column order, with the cache's own member id
  // second.
  db::Params (*values)(std::int64_t member_id, const Json& row);
};

db::Params balance_values(std::int64_t member_id, const Json& r) {
  using cloud::jFloat;
  using cloud::jInt;
  using cloud::row_text;
  return {jInt(r, "id"),
          member_id,
          row_text(r, "biz_type"),
          jFloat(r, "amount"),
          jFloat(r, "balance_after"),
          row_text(r, "order_no"),
          row_text(r, "request_id"),
          row_text(r, "device_id"),
          row_text(r, "pay_method"),
          row_text(r, "remark"),
          row_text(r, "operator_name"),
          row_text(r, "created_at")};
}

db::Params point_values(std::int64_t member_id, const Json& r) {
  using cloud::jInt;
  using cloud::row_text;
  return {jInt(r, "id"),
          member_id,
          row_text(r, "biz_type"),
          jInt(r, "points"),
          jInt(r, "points_after"),
          row_text(r, "order_no"),
          row_text(r, "request_id"),
          row_text(r, "device_id"),
          row_text(r, "remark"),
          row_text(r, "operator_name"),
          row_text(r, "created_at")};
}

// cache_table returns only these names, so only they are formatted into the DELETE and SELECT
// text.
constexpr CacheTable kCacheTables[] = {
    {kVipBalanceLog,
     "INSERT INTO vip_balance_log (cloud_id, member_id, biz_type, amount, balance_after, order_no, request_id, "
     "device_id, pay_method, remark, operator_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     balance_values},
    {kVipPointLog,
     "INSERT INTO vip_point_log (cloud_id, member_id, biz_type, points, points_after, order_no, request_id, "
     "device_id, remark, operator_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     point_values},
};

// An unknown name gives null, and the callers then do nothing or answer an empty array.
const CacheTable* cache_table(std::string_view name) {
  for (const auto& t : kCacheTables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

Json column_value(const db::Value& v) {
  const auto& var = v.variant();
  if (const auto* i = std::get_if<std::int64_t>(&var)) return *i;
  if (const auto* d = std::get_if<double>(&var)) return *d;
  if (const auto* s = std::get_if<std::string>(&var)) return *s;
  // A blob becomes its text, and NULL or any other kind becomes JSON null.
  if (std::holds_alternative<db::Blob>(var)) return v.as_text();
  return nullptr;
}

// One lock per member: a movement's request and the cache write of its
// reply run under it, so the replies of this program reach the cache in the
// order the service booked them and the cache ends at the service's last
// balance. Movements of different members run side by side.
std::mutex& member_wallet_lock(std::int64_t member_id) {
  // Entries are never erased, so a returned mutex stays valid and a member always gets the same
  // one. guard covers only the map lookup, not the wallet work done under the returned lock.
  static std::mutex guard;
  static std::map<std::int64_t, std::unique_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  auto& slot = locks[member_id];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace

void install_vip_master_push(VipMasterPush push) { installed_push().set(std::move(push)); }

Result<std::int64_t> vipCloudID(db::Queryer& db, std::int64_t member_id, std::string_view token) {
  std::int64_t cloud_id = mapped_cloud_id(db, member_id);
  if (cloud_id <= 0) {
    auto push = installed_push().get();
    // The push's result is ignored; only a mapping read afterwards counts.
    if (*push) (void)(*push)(db, token);
    cloud_id = mapped_cloud_id(db, member_id);
  }
  if (cloud_id <= 0) return fail(ErrorKind::refused, "会员尚未同步到云端，请先执行基础数据同步");
  return cloud_id;
}

Result<vipCloudState> vipCloudOp(db::Queryer& db, std::int64_t member_id, std::string_view operation, Json body) {
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(ErrorKind::refused, "储值/积分为联网功能，请先登录云端账号");
  // A body that is not an object is replaced by an empty object, and whatever it held is dropped.
  if (!body.is_object()) body = Json::object();
  if (member_id > 0) {
    auto cloud_id = vipCloudID(db, member_id, token);
    if (!cloud_id) return std::unexpected(cloud_id.error());
    body["member_cloud_id"] = *cloud_id;
  }
  // Fields the caller has already set are kept.
  if (!body.contains("device_id")) body["device_id"] = getDeviceID();
  if (!body.contains("operator_name")) body["operator_name"] = cloud::psiCurrentOperator().name;

  std::unique_lock<std::mutex> in_order;
  // Member id 0 takes no lock and writes no cache. The lock is taken after the cloud id is
  // resolved and held until return, so it covers both the post and the cache write.
  if (member_id > 0) in_order = std::unique_lock(member_wallet_lock(member_id));
  auto reply = cloud::authPost(cloud::cloud_url("/api/vip/" + std::string(operation)), body, token);
  if (!reply) return fail(ErrorKind::remote, reply.error());
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  // A reply whose data does not read strictly as vipCloudState is an error, and the cache is left
  // untouched.
  auto state = cloud::read_strict<vipCloudState>(reply->data);
  if (!state) return fail(ErrorKind::remote, "云端返回解析失败");
  // A repeated request is answered with the state of its first booking,
  // which later movements may have passed: it leaves the cache alone.
  if (member_id > 0 && !state->duplicate) {
    (void)db.Exec(
        "UPDATE vip_member SET balance = ?, points = ?, updated_at = datetime('now','localtime') WHERE id = ?",
        {state->balance, state->points, member_id});
  }
  return *state;
}

std::string vipRequestID(std::string_view prefix) {
  // Keys only grow within the process: with a clock of 1000 and last at 1000, the key is 1001.
  // When another thread wins, compare_exchange_weak reloads previous, and the loop picks again
  // from the one clock reading.
  static std::atomic<std::int64_t> last{0};
  const std::int64_t clock = std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
  std::int64_t previous = last.load();
  std::int64_t key = 0;
  do {
    key = clock > previous ? clock : previous + 1;
  } while (!last.compare_exchange_weak(previous, key));
  return fmt::format("{}-{}", prefix, key);
}

void vipReplaceLogCache(db::Database& db, std::string_view table, std::int64_t member_id, const Json& rows) {
  const CacheTable* t = cache_table(table);
  if (t == nullptr) return;
  // The delete and the inserts share one transaction. If begin fails, the cache stays as it was;
  // single inserts that fail are skipped.
  auto tx = db.begin();
  if (!tx) return;
  (void)tx->Exec(fmt::format("DELETE FROM {} WHERE member_id = ?", t->name), {member_id});
  // A reply that is not an array leaves the member with no cached rows.
  if (rows.is_array()) {
    for (const auto& row : rows) (void)tx->Exec(t->insert, t->values(member_id, row));
  }
  (void)tx->commit();
}

Json vipLoadLogCache(db::Queryer& db, std::string_view table, std::int64_t member_id) {
  Json out = Json::array();
  const CacheTable* t = cache_table(table);
  if (t == nullptr) return out;
  // Takes the 100 newest rows by cloud id, then by local id, and makes each row an object keyed by
  // column name.
  auto rows =
      db.Query(fmt::format("SELECT * FROM {} WHERE member_id = ? ORDER BY cloud_id DESC, id DESC LIMIT 100", t->name),
               {member_id});
  if (!rows) return out;
  for (const auto& row : *rows) {
    Json object = Json::object();
    const auto& names = row.columns();
    for (std::size_t i = 0; i < names.size() && i < row.size(); ++i) object[names[i]] = column_value(row.at(i));
    out.push_back(std::move(object));
  }
  return out;
}

int vipCalcEarnPoints(db::Queryer& db, std::int64_t member_id, double amount) {
  // An amount that is zero, negative or NaN earns nothing.
  if (!(amount > 0)) return 0;
  double rate = 1;
  auto row = db.QueryRow(
      "SELECT COALESCE(l.point_rate, 1) FROM vip_member m LEFT JOIN vip_level l ON l.id = m.level_id WHERE m.id = ?",
      {member_id});
  // A member that cannot be read keeps rate 1, and a level without a point_rate also gives 1
  // through the COALESCE.
  if (row && *row) rate = (*row)->get_double(0);
  if (!(rate > 0)) return 0;
  // The amount is money, to the cent; the product is rounded well below a
  // point before flooring, so that 1.15 × 100 earns 115 and not the 114 its
  // binary 114.99999999999999 would floor to.
  constexpr double kProductScale = 1e6;
  // For example, rate 2 and amount 7.5 give a product of 15 and 15 points, while rate 1.5 and
  // amount 7.25 give 10.875, floored to 10.
  const double product = std::round(rate * round2(amount) * kProductScale) / kProductScale;
  const double points = std::floor(product);
  // A product at or above the int maximum is capped there, so it never reaches the cast.
  if (points >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(points);
}

std::string vip_refund_order(db::Queryer& db, std::int64_t member_id, const std::string& order_no) {
  // Without a member or an order number there is nothing to reverse, and no warning is given.
  if (member_id <= 0 || order_no.empty()) return {};
  if (cloud::loadSessionLocal().empty()) {
    return "会员储值/积分回冲需联网，请联网后在会员详情手工调整（单号 " + order_no + "）";
  }
  // The request id depends only on the order number, so every attempt to reverse the same order
  // carries the same id.
  auto refunded = vipCloudOp(db, member_id, "refund-order", {{"order_no", order_no}, {"request_id", "rf-" + order_no}});
  if (refunded) return {};
  // The service tells only in words that nothing was booked for the order.
  const std::string& text = refunded.error().message;
  // That refusal means there was nothing to reverse, so it gives no warning. Any other error,
  // local or remote, becomes a warning that names the order number.
  if (refunded.error().kind == ErrorKind::remote && text.find(kNothingBookedForOrder) != std::string::npos) return {};
  return "会员储值/积分回冲失败：" + text + "（单号 " + order_no + "，请在会员详情手工调整）";
}

std::string vipRefundOrderCloud(db::Queryer& db, std::int64_t sales_order_id) {
  // A missing order gives no warning. An order without a member reaches vip_refund_order with 0
  // and gives no warning either.
  auto row = db.QueryRow("SELECT COALESCE(member_id, 0), order_no FROM sales_order WHERE id = ?", {sales_order_id});
  if (!row || !*row) return {};
  return vip_refund_order(db, (*row)->get_int(0), (*row)->get_text(1));
}

}  // namespace orlu::pos
