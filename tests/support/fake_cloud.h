#pragma once
// A local fake of the cloud service for tests: real HTTP on 127.0.0.1 with a
// port of its own, the service's endpoints served from memory.
//
//   FakeCloud cloud;                                  // listening when constructed
//   ScopedCloudAddress address(cloud.base_url());     // VELMORA_AUTH_URL for this test
//   cloud.script("/api/auth/me", FakeReply::refuse("登录已过期", 401));
//   ... call the program ...
//   auto sent = cloud.last("/api/auth/register");     // method, path, headers, body
//   EXPECT_FALSE(sent->json().contains("referral_code"));
//
// Endpoints are routes (method + regular expression over the path); later
// areas add theirs with route() or route_signed_in() and keep their data in
// their own fixture or in the accounts below:
//
//   cloud.route_signed_in("POST", R"(/api/wallet/(\d+)/charge)",
//                         [&](const FakeRequest& r, const FakeCloud::Caller& who) {
//                           return FakeReply::ok({{"balance", 10.5}});
//                         });
//
// A script answers a path before any route does.
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace orlu::testing {

// One part of a multipart/form-data request.
struct FakeFormPart {
  std::string name;
  std::string content;   // of a screenshot upload, only its first kKeptUploadBytes
  std::string filename;  // empty for a plain field
  std::string content_type;
  std::uint64_t size = 0;  // the whole content's length
};

// How much of each part of a screenshot upload ("/api/feedback/upload") the
// fake keeps: it reads such an upload as it arrives, so that one of any
// size costs it no more memory than this.
inline constexpr std::size_t kKeptUploadBytes = std::size_t{1} << 20;

// One request the fake received.
struct FakeRequest {
  std::string method;
  std::string path;          // without the query
  std::string target;        // path and query as sent
  httplib::Params query;     // decoded query values
  httplib::Headers headers;  // names compared without case
  std::string body;
  std::vector<std::string> captures;  // groups of the route's pattern
  std::vector<FakeFormPart> form;     // the parts of a multipart body (`body` is then empty)

  bool has_header(const std::string& name) const;
  std::string header(const std::string& name) const;
  // The body as JSON; null when it is not JSON.
  Json json() const;
  // The bearer token of the Authorization header, empty without one.
  std::string bearer() const;
  // The form part of that name; null when there is none.
  const FakeFormPart* part(std::string_view name) const;
  // The segments of the path as sent, each unescaped on its own (so that an
  // escaped "/" stays inside its segment); the leading empty one left out.
  std::vector<std::string> path_segments() const;
};

// One reply of the fake.
struct FakeReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
  bool hang_up = false;
  std::size_t filler = 0;  // a body of this many bytes, made as it is sent
  bool chunked = false;    // the filler sent in chunks, its length not announced

  // {"success":true,"message":message,"data":data}; data left out when null.
  static FakeReply ok(Json data = nullptr, std::string message = "", std::string token = "");
  // {"success":false,"message":message}.
  static FakeReply refuse(std::string message, int status = 200);
  static FakeReply json(const Json& body, int status = 200);
  // An HTML error page.
  static FakeReply html(int status = 502);
  // Raw bytes with any status.
  static FakeReply bytes(std::string body, int status = 200);
  // A body of `size` bytes with its length, made piece by piece as it is
  // sent and never held whole, with any status.
  static FakeReply long_filler(std::size_t size, int status);
  // The same sent in chunks, without its length: the client learns how long
  // the body is only as it reads it.
  static FakeReply chunked_filler(std::size_t size, int status);
  // The refusal of a missing or expired token (status 401).
  static FakeReply expired();
  // The same reply, sent after `d`.
  FakeReply after(std::chrono::milliseconds d) const;
  // Headers that promise a body which never comes: the connection breaks, a
  // transport failure for the client.
  static FakeReply broken();
};

class FakeCloud {
 public:
  struct Account {
    std::int64_t id = 0;
    std::string phone;
    std::string email;
    std::string password;
    std::string nick_name;
    std::string referral_code;  // the code given at registration
    std::string created_at = "2026-01-01T00:00:00Z";
  };
  struct Role {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string name;
    std::vector<std::string> perms;
    std::string data_scope = "all";
    bool built_in = false;
  };
  struct Member {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string username;
    std::string password;
    std::string nick_name;
    std::string phone;
    std::int64_t role_id = 0;
    int status = 1;
    bool is_owner = false;
  };

  // Whose token a request carries.
  struct Caller {
    std::int64_t account_id = 0;
    std::int64_t member_id = 0;  // 0 for the owner
  };

  using Handler = std::function<FakeReply(const FakeRequest&)>;
  using SignedInHandler = std::function<FakeReply(const FakeRequest&, const Caller&)>;

  FakeCloud();
  ~FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base_url() const;

  // Adds an endpoint; a later route for the same method and pattern wins.
  // Handlers run on the server's threads without any lock of the fake held.
  void route(std::string method, std::string pattern, Handler handler);
  // The same for an endpoint that needs a valid token; others get expired().
  void route_signed_in(std::string method, std::string pattern, SignedInHandler handler);
  // The account and member of the request's bearer token, when it is valid.
  std::optional<Caller> caller_of(const FakeRequest& request) const;
  // Answers every request to `path` (any method) with `reply` until cleared.
  void script(std::string path, FakeReply reply);
  void clear_scripts();

  std::vector<FakeRequest> received() const;
  std::vector<FakeRequest> received(std::string_view path) const;
  std::optional<FakeRequest> last(std::string_view path) const;
  void clear_received();

  // The data the built-in endpoints serve.
  std::int64_t add_account(std::string phone, std::string email, std::string password, std::string nick_name = "");
  std::int64_t add_role(std::int64_t account_id, std::string name, std::vector<std::string> perms,
                        std::string data_scope);
  std::int64_t add_member(std::int64_t account_id, std::string username, std::string password, std::string nick_name,
                          std::int64_t role_id);
  // A token the service accepts for the account (and member, 0 for the owner).
  std::string issue_token(std::int64_t account_id, std::int64_t member_id = 0);
  // Makes every token issued so far invalid.
  void revoke_tokens();
  bool token_valid(const std::string& token) const;

  std::vector<Account> accounts() const;
  std::vector<Role> roles() const;
  std::vector<Member> members() const;

  // The member wallet under "/api/vip/": a ledger per cloud member (stored
  // value, points, movement rows). "recharge" (amount, gift), "deduct",
  // "adjust", "reversal" (log_kind "balance" or "point", log_id), "consume"
  // and "refund-order" book and answer the wallet state {member_cloud_id,
  // balance, points, duplicate}; a member cloud id of 0 or less is refused
  // "会员不存在"; a deduct or consume beyond the balance is refused "余额不足",
  // points beyond the points "积分不足"; a request id booked before answers
  // the state it answered then with `duplicate` true and books nothing;
  // "refund-order" reverses what the order number booked or refuses
  // "该订单无会员储值/积分记录". GET "summary?member_cloud_id=" answers
  // {state, balance_logs, point_logs}, newest first. Requests are counted by
  // received(path); script(path, ...) refuses or replaces any one path.
  struct VipWallet {
    double balance = 0;
    std::int64_t points = 0;
  };
  void set_vip_wallet(std::int64_t member_cloud_id, VipWallet wallet);
  VipWallet vip_wallet(std::int64_t member_cloud_id) const;
  // Books a movement of the order as a till payment would.
  void add_vip_order_movement(std::int64_t member_cloud_id, std::string order_no, double balance_delta,
                              std::int64_t points_delta);
  // The member's movement rows, oldest first.
  Json vip_balance_logs(std::int64_t member_cloud_id) const;
  Json vip_point_logs(std::int64_t member_cloud_id) const;
  // true: every movement is booked, then answered with `data` that is no
  // wallet state (the service booked it, the program cannot read it).
  void set_vip_unreadable_after_booking(bool unreadable);
  // "/api/sync/vip/push" gives every pushed level and member a cloud id (the
  // one it had, else a new one from the master-data counter) in `level_map`
  // and `member_map`, and each member whose number begins with "T" the number
  // "V" + its cloud id in `member_no_map`. false: the three maps come back
  // empty.
  void set_vip_push_assigns(bool assigns);

  // Stored-value cards under "/api/vip/card/" (signed in): "batch-issue"
  // ({count, amount, valid_days, card_len, start_no}: 1 to 1000 cards of a
  // face value 0 to 1000, numbered from the start number padded to the
  // length, else 16-digit numbers of the fake; each with a PIN; answers
  // {batch_no, cards [{card_no, pin, balance}]}), "sell" ({card_no, amount,
  // password}: an unsold card becomes active with its face value; a negative
  // amount means the face value), "batch-sell" ({card_nos, ...}: all cards or
  // none; answers {cards, duplicate}), "recharge" ({card_no, amount, gift}:
  // an active card, at most 1,000 yuan on the card; answers {balance,
  // refundable}), "consume" ({card_no, pin, amount}: an active card, the
  // right PIN, enough balance; answers {balance}), "status" ({card_no,
  // status}), "refund" (an active card: balance to 0, "refunded"; answers
  // {refund_amount}, the balance less the gifts), GET "list?batch_no=&status="
  // (cards by number), "summary?card_no=" ({state, logs}, newest first) and
  // "export?batch_no=" ({batch_no, cards with pin}). A request id booked
  // before answers the reply it had then, with `duplicate` true, and changes
  // nothing. "/api/vip/compliance" answers {accepted, doc_version};
  // "/api/vip/compliance/accept" ({doc_version, accepted_by}) records it.
  struct VipCard {
    std::string card_no;
    std::string pin;
    std::string batch_no;
    std::string status = "unsold";
    std::string password;
    std::string expire_at;
    std::string issued_at = "2026-03-01 10:00:00";
    std::string remark;
    double face_value = 0;
    double balance = 0;
    double gift_total = 0;
  };
  // Adds or replaces a card.
  void set_vip_card(VipCard card);
  std::optional<VipCard> vip_card(const std::string& card_no) const;
  // Every card, by number.
  std::vector<VipCard> vip_cards() const;
  // Refuses every request of `operation` ("consume", "recharge", "sell", ...)
  // that names the card, with `message`, until cleared.
  void refuse_vip_card(std::string operation, std::string card_no, std::string message);
  void clear_vip_card_refusals();
  // The accepted version of the compliance notice (empty: not accepted) and
  // who accepted it.
  void set_vip_compliance(std::string doc_version);
  std::string vip_compliance_version() const;
  std::string vip_compliance_accepted_by() const;

  // "/api/update/latest.json", "/api/config/banners" (every banner; the
  // position filter is the program's) and "/api/referral/code" data.
  void set_manifest(Json manifest);
  void set_banners(Json banners);
  void set_referral(Json data);

  // Master-data synchronisation. "/api/sync/master/pull?table=T" serves the
  // rows set for T ([] for a table without rows). "/api/sync/master/push"
  // answers the `data` set here; without one, every pushed row gets a cloud
  // id (the one it was given before, else a new one from 5001 up) in the
  // five maps, and `tombstones_accepted` is the number of tombstones sent.
  // "/api/sync/master/lookup?barcode=B&name=N" answers {barcode_match: the
  // "product" rows with barcode B, name_match: those whose name holds N};
  // "/api/sync/master/versions" answers {table: number of rows set}.
  void set_master_rows(const std::string& table, Json rows);
  void set_master_push_reply(Json data);
  void clear_master_push_reply();
  // Runs in each push before the reply is made, without the fake's lock: a
  // test holds the reply there.
  void on_master_push(std::function<void(const FakeRequest&)> hook);

  // Document upload: "/api/sync/upload" (signed in) accepts every payload
  // with the message "上报成功" and data {received: the number of records in
  // its lists}; the payloads are the requests received for the path. The hook
  // set here runs first for each upload (numbered from 1, without the fake's
  // lock) and answers in its place when it returns a reply.
  void on_sync_upload(std::function<std::optional<FakeReply>(const FakeRequest&, int number)> hook);

  // Cloud backups: "/api/backup/upload" (multipart "tenant_name", "remark",
  // "file") stores one for the caller's account; "/api/backup/list" lists the
  // account's, newest first; "/api/backup/status" gives {count, used_bytes};
  // "/api/backup/download/<id>" and "/api/backup/restore/<id>" answer the
  // stored bytes raw (an unknown id: refusal "备份不存在" with status 404);
  // DELETE "/api/backup/<id>" removes one.
  struct StoredBackup {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string tenant_name;
    std::string remark;
    std::string file_name;
    std::string bytes;
    std::string created_at;
  };
  std::vector<StoredBackup> backups() const;
  // Stores a backup as an upload would; answers its id.
  std::int64_t add_backup(StoredBackup backup);

  // Device-code lookup: "/api/udi/query" ({keyword, type}, signed in)
  // answers the rows set here that hold the keyword in one of their text
  // values, in the order set ([] when none).
  void set_udi_rows(Json rows);

  // Pickup notices: "/api/notify/sms" ({phone, content}, signed in) accepts
  // every message with a phone and a content (else refuses "手机号或内容为空");
  // the messages sent are the requests received for the path.

  // The marketplace under "/api/mall/", kept per account: the shop (made by
  // its first save, numbered "S" + six digits), relations between accounts
  // (status 0 asked, 1 accepted, 2 rejected), listings (status "on" or
  // "off"), price tiers, tier and special prices and the price log. A
  // merchant number is "M-%08d" of the account id; lookups take it or the
  // account's phone.
  struct MallRelation {
    std::int64_t id = 0;
    std::int64_t from_account = 0;  // who asked
    std::int64_t to_account = 0;
    int status = 0;
    std::string alias;
    std::int64_t tier_id = 0;
  };
  std::int64_t add_mall_relation(std::int64_t from_account, std::int64_t to_account, int status);
  std::vector<MallRelation> mall_relations() const;
  // Gives the account a shop; answers its number.
  std::string add_mall_shop(std::int64_t account_id, std::string name, std::string intro = "");
  // Every listing as the service keeps it (its fields and `id`, `account_id`, `status`).
  std::vector<Json> mall_listings() const;
  // Orders: "POST /api/mall/orders" ({shop_no, remark, items of {listing_id,
  // qty}}) makes a "pending" order of the caller in that shop from its "on"
  // listings (numbered "MO" + six digits) and answers {order_no}; "GET
  // /api/mall/orders" lists the orders the caller buys or sells as {items},
  // narrowed by the query values `role` and `status`; "GET
  // /api/mall/orders/{no}" answers one ("订单不存在"). Each order is served
  // with `role` "seller" when the caller is its seller, else "buyer". Steps
  // "POST /api/mall/orders/{no}/<step>": cancel (buyer, pending), reject
  // (seller, pending, {reason}), confirm (seller, pending, keeps a
  // `seller_local_so_id` above 0), ship (seller, confirmed, {share_code,
  // seller_local_so_id}), receive (buyer, shipped, {buyer_local_po_id,
  // items of {item_id, received_qty}}), close (either side, unless canceled
  // or rejected); another state or side is refused "订单状态不允许此操作".
  // Keeps an order as given (its `order_no` must be set); a later one of the
  // same number replaces it.
  void add_mall_order(Json order);
  std::optional<Json> mall_order(const std::string& order_no) const;
  // After goods have moved: "GET /api/mall/orders/reconcile" answers {items}
  // of the caller's orders (narrowed as the list is) with `settled_amount`;
  // "POST .../{no}/settle" ({amount, note}, either side, amount above 0 or
  // "结算金额无效") adds to `settled_amount` and keeps the request in
  // `settlements`; "GET .../{no}/after-sales" lists the order's cases;
  // "POST .../{no}/after-sale" ({type, note, items}) opens one (id, status
  // "open"); "POST .../{no}/after-sale/resolve" ({action, resolve_note})
  // closes the open one ("没有待处理的售后"). Notifications of an account:
  // "GET /api/mall/notifications" (?unread=1 for the unread) answers {items},
  // ".../unread-count" {count}, ".../read" ({all} or {ids}) marks them read.
  // A notification is kept as given with `id` from 1 up and `read` false.
  std::int64_t add_mall_notification(std::int64_t account_id, Json notification);
  std::vector<Json> mall_notifications() const;

  // Shares under "/api/share/": "create" keeps the request body as a share
  // of the caller (id from 1 up, code "C" + id) and answers {id, code, url
  // (base address + "/s/" + code), owner_url (url + "?owner=1"),
  // has_passcode, expires_at}; "<id>/revoke" revokes the caller's share
  // ("分享不存在" for another's). "import" ({code: a code or a link ending
  // in "/s/" + code, passcode, dry_run}) answers {doc_type, title,
  // merchant_name, counterparty_name, payload, created_at} of a share that
  // exists ("分享不存在"), is not revoked ("分享已撤销") and whose pass code
  // matches ("访问口令错误"). "ack/<code>" ({received_order_no}) records the
  // receipt: "分享不存在", "不能接收自己分享", "已被其他人接收" for a share
  // another account received. "list" answers {items} with the caller's
  // shares, newest first.
  struct Share {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string code;
    Json body;  // the create request's body
    std::string passcode;
    std::string created_at;
    std::string revoked_at;
    std::int64_t received_by = 0;
    std::string received_order_no;
  };
  // Keeps a share of the account as "create" would; answers its code.
  std::string add_share(std::int64_t account_id, Json body);
  std::vector<Share> shares() const;

 private:
  struct Route;
  struct State;
  void add_builtin_routes();
  void add_backup_routes();
  void add_udi_routes();
  void add_notify_routes();
  void add_vip_routes();
  struct MallState;
  void add_mall_routes();
  void add_vip_card_routes();
  // "/api/tenant/activate" and "/api/tenant/release" (signed in): a book of
  // a device ({product_code "psi", device_id, tenant_local_id, tenant_name})
  // is claimed by one account at a time; another account's claim is refused
  // "该账套已被其他账号认领", its release "无权释放该账套"; claiming again and
  // releasing an unclaimed book are accepted.
  void add_tenant_routes();
  struct ShareState;
  void add_share_routes();
  void add_sync_upload_routes();
  // "/api/feedback" (no login) keeps each feedback with a content (numbered
  // from 1, answered {success, message, id "FB" + number}; else refused
  // "反馈内容不能为空"); "/api/feedback/mine?contact=" lists those of the
  // contact in the envelope's `data`; "/api/feedback/upload" answers {success,
  // message, urls} with one address per "images" part, or "未收到图片".
  void add_feedback_routes();
  // Answers a request whose body (or form) has been read.
  void serve(const httplib::Request& req, httplib::Response& res, std::string body, std::vector<FakeFormPart> form);
  void wait(std::chrono::milliseconds d);

  std::unique_ptr<State> state_;
  std::shared_ptr<MallState> mall_;    // made by add_mall_routes()
  std::shared_ptr<ShareState> share_;  // made by add_share_routes()
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Points VELMORA_AUTH_URL, and the cloud base address read from it, at `url`
// while the object lives.
class ScopedCloudAddress {
 public:
  explicit ScopedCloudAddress(const std::string& url);
  ~ScopedCloudAddress();
  ScopedCloudAddress(const ScopedCloudAddress&) = delete;
  ScopedCloudAddress& operator=(const ScopedCloudAddress&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace orlu::testing
