/*
 * Serves a local HTTP fake of the cloud service on a loopback port. Each incoming request becomes
 * a FakeRequest, is matched first against replies scripted for its path and then against the route
 * table, and is recorded. The chosen FakeReply is turned into an httplib response by serve, which
 * also applies delays, hang-ups and streamed filler bodies. Every piece of data the routes read
 * and change (accounts, tokens, wallets, cards, backups, master ids) lives in one State behind a
 * single mutex. Tests seed that state and scripts through the public setters before the program
 * under test makes its calls, then inspect what was received.
 */
#include "support/fake_cloud.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "base/startup_values.h"
#include "cloud/permissions.h"

namespace orlu::testing {

// ---------------------------------------------------------------- requests and replies

bool FakeRequest::has_header(const std::string& name) const { return headers.find(name) != headers.end(); }

// An absent header yields an empty string rather than an error.
std::string FakeRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

// Parsing never throws: an empty or malformed body yields a null Json, and text_of and int_of on
// it then answer empty text and 0.
Json FakeRequest::json() const {
  Json j = Json::parse(body, nullptr, false);
  return j.is_discarded() ? Json() : j;
}

// Only a header starting with the exact prefix gives a token; anything else gives an empty string,
// which matches no issued token.
std::string FakeRequest::bearer() const {
  std::string h = header("Authorization");
  return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
}

// The data key is left out when data is null, and the token sits beside success at the top level;
// ok(nullptr, "x") gives {"success":true,"message":"x"}.
FakeReply FakeReply::ok(Json data, std::string message, std::string token) {
  Json body = {{"success", true}, {"message", std::move(message)}};
  if (!data.is_null()) body["data"] = std::move(data);
  if (!token.empty()) body["token"] = std::move(token);
  return json(body);
}

// Refusals carry success false and the message, at whatever HTTP status is passed.
FakeReply FakeReply::refuse(std::string message, int status) {
  return json({{"success", false}, {"message", std::move(message)}}, status);
}

FakeReply FakeReply::json(const Json& body, int status) {
  FakeReply r;
  r.status = status;
  r.body = body.dump();
  return r;
}

// A fixed gateway error page sent as HTML, so tests can see how the client copes with a body that
// is not JSON.
FakeReply FakeReply::html(int status) {
  FakeReply r;
  r.status = status;
  r.body = "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>";
  r.content_type = "text/html";
  return r;
}

FakeReply FakeReply::bytes(std::string body, int status) {
  FakeReply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = "application/octet-stream";
  return r;
}

// The body text stays empty; serve streams `size` filler bytes with a declared length instead.
FakeReply FakeReply::long_filler(std::size_t size, int status) {
  FakeReply r;
  r.status = status;
  r.filler = size;
  r.content_type = "text/plain";
  return r;
}

// The same filler, but sent chunked with no declared length.
FakeReply FakeReply::chunked_filler(std::size_t size, int status) {
  FakeReply r = long_filler(size, status);
  r.chunked = true;
  return r;
}

// This 401 refusal is what every signed-in route answers for an unknown token.
FakeReply FakeReply::expired() { return refuse("登录已过期，请重新登录", 401); }

// Only the copy gets the delay; serve waits it out, and the wait ends early when the fake is being
// destroyed.
FakeReply FakeReply::after(std::chrono::milliseconds d) const {
  FakeReply r = *this;
  r.delay = d;
  return r;
}

// Only the hang-up flag is set; serve answers it by breaking off the connection instead of sending
// a reply.
FakeReply FakeReply::broken() {
  FakeReply r;
  r.hang_up = true;
  return r;
}

// ---------------------------------------------------------------- state

struct FakeCloud::Route {
  std::string method;
  std::string pattern;
  std::regex re;
  Handler handler;
};

// All mutable data of the fake sits here behind `mu`; public accessors and handlers lock it before
// touching any field.
struct FakeCloud::State {
  mutable std::mutex mu;
  std::condition_variable stopping_cv;
  bool stopping = false;

  std::vector<Route> routes;
  std::map<std::string, FakeReply> scripts;
  std::vector<FakeRequest> received;

  // One counter hands out ids for accounts, roles and members alike, so ids never repeat across
  // kinds: on a fresh fake, sign_in_member makes account 1, role 2 and member 3.
  std::int64_t next_id = 1;
  std::vector<Account> accounts;
  std::vector<Role> roles;
  std::vector<Member> members;
  using Session = Caller;
  // Token to caller; only issue adds entries, while logout and revoke_tokens remove them.
  std::map<std::string, Session> tokens;
  int token_serial = 0;

  // A change tied to an order, booked by consume or add_vip_order_movement, which refund-order
  // later reverses.
  struct VipMovement {
    std::int64_t member_cloud_id = 0;
    std::string order_no;
    double balance = 0;
    std::int64_t points = 0;
  };
  std::map<std::int64_t, VipWallet> vip_wallets;
  std::vector<VipMovement> vip_movements;
  std::map<std::string, Json> vip_requests;       // request id -> the state answered when it was booked
  std::map<std::int64_t, Json> vip_balance_logs;  // member cloud id -> movement rows, oldest first
  std::map<std::int64_t, Json> vip_point_logs;
  std::int64_t next_vip_log_id = 1;
  // When set, bookings still happen and are remembered under their request id, but the reply's
  // data is a plain string the client cannot read as a wallet state.
  bool vip_unreadable_after_booking = false;
  // When false, the member push route answers empty maps and assigns nothing.
  bool vip_push_assigns = true;

  std::map<std::string, VipCard> vip_cards;       // card number -> card
  std::map<std::string, Json> vip_card_logs;      // card number -> ledger rows, oldest first
  std::map<std::string, Json> vip_card_requests;  // request id -> the data answered when it was booked
  std::map<std::pair<std::string, std::string>, std::string> vip_card_refusals;  // (operation, card) -> message
  std::int64_t next_vip_batch = 1;
  std::int64_t next_vip_card = 1;
  std::int64_t next_vip_card_log = 1;
  // An empty version is reported as compliance not accepted.
  std::string vip_compliance_version;
  std::string vip_compliance_accepted_by;

  std::map<std::string, Json> master_rows;
  // When set, master pushes answer this data as is instead of computing id maps.
  std::optional<Json> master_push_reply;
  std::function<void(const FakeRequest&)> master_push_hook;
  // Called with each sync upload and its serial number; a reply it returns replaces the default
  // answer.
  std::function<std::optional<FakeReply>(const FakeRequest&, int)> sync_upload_hook;
  int sync_uploads = 0;
  std::map<std::pair<std::string, std::int64_t>, std::int64_t> master_ids;  // (table, local id) -> cloud id

  std::vector<StoredBackup> backups;
  std::int64_t next_backup_id = 1;
  // Shared by the master push and the member push, so cloud ids from either route never collide;
  // the first one handed out is 5001.
  std::int64_t next_master_id = 5001;

  Json udi_rows = Json::array();

  // The default manifest that the update check is served until set_manifest replaces it.
  Json manifest = {{"version", "1.1.0"}, {"notes", ""}, {"pub_date", ""}, {"platforms", Json::object()}};
  Json banners = Json::array();
  Json referral = {{"code", "REF001"}, {"invited", 0}};

  // The serial makes every token distinct even for the same caller: the first owner sign-in of
  // account 1 gets "tok-1-0-1".
  std::string issue(std::int64_t account_id, std::int64_t member_id) {
    std::string token = fmt::format("tok-{}-{}-{}", account_id, member_id, ++token_serial);
    tokens[token] = {account_id, member_id};
    return token;
  }
  // An empty login matches nothing, so an account without an email cannot be found, or collided
  // with, through an empty email.
  const Account* account_by_login(const std::string& login) const {
    for (const auto& a : accounts) {
      if (!login.empty() && (a.phone == login || a.email == login)) return &a;
    }
    return nullptr;
  }
  const Account* account(std::int64_t id) const {
    for (const auto& a : accounts) {
      if (a.id == id) return &a;
    }
    return nullptr;
  }
  const Role* role(std::int64_t id) const {
    for (const auto& r : roles) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
};

namespace {

// Avatars are always empty here.
Json user_json(const FakeCloud::Account& a) {
  return {{"id", a.id},       {"phone", a.phone},          {"email", a.email}, {"nick_name", a.nick_name},
          {"avatar_url", ""}, {"created_at", a.created_at}};
}

Json member_brief(const FakeCloud::Member& m) {
  return {{"id", m.id}, {"username", m.username}, {"nick_name", m.nick_name}, {"is_owner", m.is_owner}};
}

// Only string values count: {"phone":138} gives an empty string, as does a missing key or a
// non-object body.
std::string text_of(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only integer values count, so 5.0 or "5" gives 0.
std::int64_t int_of(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// Signed-in checks answer the same 401 refusal as an expired token.
FakeReply unauthorised() { return FakeReply::expired(); }

// The item of the path's id that belongs to the account, or null.
template <class T>
T* owned(std::vector<T>& items, const FakeRequest& r, std::int64_t account_id) {
  // The first capture group of the route's pattern is the id; both id and account must match, so
  // one account never reaches another's items.
  std::int64_t id = std::stoll(r.captures.at(0));
  for (auto& item : items) {
    if (item.id == id && item.account_id == account_id) return &item;
  }
  return nullptr;
}

// Removes the item of the path's id that belongs to the account.
template <class T>
FakeReply remove_owned(std::vector<T>& items, const FakeRequest& r, std::int64_t account_id, const char* done,
                       const char* missing) {
  T* item = owned(items, r, account_id);
  if (item == nullptr) return FakeReply::refuse(missing);
  // The index is recovered from the pointer's distance to the start of the vector.
  items.erase(items.begin() + (item - items.data()));
  return FakeReply::ok(nullptr, done);
}

}  // namespace

// ---------------------------------------------------------------- server

FakeCloud::FakeCloud() : state_(std::make_unique<State>()) {
  // Later calls may register a route for a path an earlier one covers; since serve scans the table
  // from the newest entry, the later route wins.
  add_builtin_routes();
  add_backup_routes();
  add_udi_routes();
  add_vip_routes();
  add_mall_routes();
  add_vip_card_routes();
  add_notify_routes();
  add_tenant_routes();
  add_share_routes();
  add_sync_upload_routes();
  add_feedback_routes();
  // One request per connection: stopping never waits for idle keep-alive connections.
  server_.set_keep_alive_max_count(1);
  // A client that is slow to read (the program under test on a busy
  // machine) is waited for: the fake never hangs up on its own unless a
  // reply is scripted to. A client that is gone fails the write at once.
  server_.set_write_timeout(60, 0);
  // Each multipart file keeps its whole content, and its size is that content's length.
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    std::vector<FakeFormPart> form;
    for (const auto& [name, file] : req.files) {
      form.push_back({file.name, file.content, file.filename, file.content_type, file.content.size()});
    }
    serve(req, res, req.body, std::move(form));
  };
  // A screenshot upload is read as it arrives, each part's head kept and its
  // length counted.
  server_.Post("/api/feedback/upload", [this](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& read) {
    // The plain body is filled only for uploads that are not multipart; a multipart upload leaves
    // it empty and fills the parts instead.
    std::string body;
    std::vector<FakeFormPart> form;
    if (req.is_multipart_form_data()) {
      read(
          [&](const httplib::MultipartFormData& part) {
            // A part starts with no content and size 0; the data callback below then grows it.
            form.push_back({part.name, {}, part.filename, part.content_type, 0});
            return true;
          },
          [&](const char* data, std::size_t n) {
            FakeFormPart& part = form.back();
            part.size += n;
            // Size counts every byte, but content keeps at most kKeptUploadBytes: with K kept
            // bytes, a part of K+10 bytes keeps K bytes and records size K+10.
            part.content.append(data, std::min(n, kKeptUploadBytes - std::min(kKeptUploadBytes, part.content.size())));
            return true;
          });
    } else {
      read([&](const char* data, std::size_t n) {
        body.append(data, n);
        return true;
      });
    }
    serve(req, res, std::move(body), std::move(form));
  });
  // Catch-all patterns send every request of these methods into serve, where the fake's own route
  // table decides.
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  server_.Put(".*", dispatch);
  server_.Delete(".*", dispatch);
  server_.Patch(".*", dispatch);
  // The server binds to loopback only, on a port the system picks; a port of zero or less means
  // binding failed.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake cloud: cannot bind");
  // The server listens on its own thread; the loop that follows returns only once it is accepting,
  // so base_url is usable as soon as construction ends.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stopping is set and announced first, so a reply sleeping in wait returns at once and
// server_.stop is not held up by it.
FakeCloud::~FakeCloud() {
  {
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
  }
  state_->stopping_cv.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeCloud::base_url() const { return fmt::format("http://127.0.0.1:{}", port_); }

// Sleeps for `d` unless the fake starts stopping first.
void FakeCloud::wait(std::chrono::milliseconds d) {
  std::unique_lock lock(state_->mu);
  state_->stopping_cv.wait_for(lock, d, [this] { return state_->stopping; });
}

void FakeCloud::serve(const httplib::Request& req, httplib::Response& res, std::string body,
                      std::vector<FakeFormPart> form) {
  FakeRequest r;
  r.method = req.method;
  r.path = req.path;
  r.target = req.target;
  r.query = req.params;
  r.headers = req.headers;
  r.body = std::move(body);
  r.form = std::move(form);

  // A scripted reply for the path takes precedence over any route; otherwise the newest route
  // whose method and whole path match is used.
  std::optional<FakeReply> reply;
  Handler handler;
  {
    std::lock_guard lock(state_->mu);
    // Scripts match the exact path under any method and stay until clear_scripts, so every later
    // request to that path gets the same reply; no handler runs and captures stay empty.
    if (auto it = state_->scripts.find(r.path); it != state_->scripts.end()) reply = it->second;
    if (!reply) {
      for (auto it = state_->routes.rbegin(); it != state_->routes.rend(); ++it) {
        std::smatch m;
        if (it->method == r.method && std::regex_match(r.path, m, it->re)) {
          // Capture groups are stored in order, so captures.at(0) is the first group of the
          // pattern.
          for (std::size_t i = 1; i < m.size(); ++i) r.captures.push_back(m[i].str());
          handler = it->handler;
          break;
        }
      }
    }
    // Every request is recorded, including those that end in a 404 or a script, before any handler
    // runs.
    state_->received.push_back(r);
  }
  // Handlers run without the lock because they lock `mu` themselves and std::mutex is not
  // recursive; an unmatched request gets a 404 refusal.
  if (!reply) reply = handler ? handler(r) : FakeReply::refuse("接口不存在", 404);
  if (reply->delay.count() > 0) wait(reply->delay);
  if (reply->hang_up) {
    // A 64-byte body is declared, but the provider writes nothing and fails, so the client sees
    // the connection end without a complete reply.
    res.set_content_provider(64, "application/json",
                             [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }
  res.status = reply->status;
  // Filler goes out in 64 KiB pieces until nothing is left: 100000 bytes are sent as 65536 then
  // 34464, and the second write ends the stream.
  if (reply->filler > 0 && reply->chunked) {
    res.set_chunked_content_provider(reply->content_type,
                                     [left = reply->filler](std::size_t, httplib::DataSink& sink) mutable {
                                       static const std::string piece(64 * 1024, 'x');
                                       const std::size_t n = std::min(left, piece.size());
                                       left -= n;
                                       if (!sink.write(piece.data(), n)) return false;
                                       if (left == 0) sink.done();
                                       return true;
                                     });
    return;
  }
  if (reply->filler > 0) {
    // The length is declared up front; each call writes at most one 64 KiB piece of what remains.
    res.set_content_provider(reply->filler, reply->content_type,
                             [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                               static const std::string piece(64 * 1024, 'x');
                               return sink.write(piece.data(), std::min(length, piece.size()));
                             });
    return;
  }
  res.set_content(reply->body, reply->content_type.c_str());
}

// The regex is compiled here, so a bad pattern throws std::regex_error from this call rather than
// at request time.
void FakeCloud::route(std::string method, std::string pattern, Handler handler) {
  std::lock_guard lock(state_->mu);
  std::regex re(pattern);
  state_->routes.push_back({std::move(method), std::move(pattern), std::move(re), std::move(handler)});
}

void FakeCloud::route_signed_in(std::string method, std::string pattern, SignedInHandler handler) {
  // Only the token check holds the lock; the handler then runs unlocked and must lock `mu` itself
  // before touching state.
  route(std::move(method), std::move(pattern), [this, handler = std::move(handler)](const FakeRequest& r) {
    auto caller = caller_of(r);
    return caller ? handler(r, *caller) : FakeReply::expired();
  });
}

std::optional<FakeCloud::Caller> FakeCloud::caller_of(const FakeRequest& request) const {
  std::lock_guard lock(state_->mu);
  // The token comes from the Authorization header; a missing header or a revoked token yields no
  // caller.
  auto it = state_->tokens.find(request.bearer());
  if (it == state_->tokens.end()) return std::nullopt;
  return it->second;
}

void FakeCloud::script(std::string path, FakeReply reply) {
  std::lock_guard lock(state_->mu);
  state_->scripts[std::move(path)] = std::move(reply);
}

void FakeCloud::clear_scripts() {
  std::lock_guard lock(state_->mu);
  state_->scripts.clear();
}

std::vector<FakeRequest> FakeCloud::received() const {
  std::lock_guard lock(state_->mu);
  return state_->received;
}

// Matching uses the path, which excludes the query string, so requests that differ only in their
// query all count.
std::vector<FakeRequest> FakeCloud::received(std::string_view path) const {
  std::vector<FakeRequest> out;
  for (auto& r : received()) {
    if (r.path == path) out.push_back(std::move(r));
  }
  return out;
}

// The newest matching request, or nothing when the path was never requested.
std::optional<FakeRequest> FakeCloud::last(std::string_view path) const {
  auto all = received(path);
  if (all.empty()) return std::nullopt;
  return all.back();
}

void FakeCloud::clear_received() {
  std::lock_guard lock(state_->mu);
  state_->received.clear();
}

// ---------------------------------------------------------------- data

std::int64_t FakeCloud::add_account(std::string phone, std::string email, std::string password, std::string nick_name) {
  // Accounts added here have no referral code, unlike those made through the register route.
  std::lock_guard lock(state_->mu);
  Account a;
  a.id = state_->next_id++;
  a.phone = std::move(phone);
  a.email = std::move(email);
  a.password = std::move(password);
  a.nick_name = std::move(nick_name);
  state_->accounts.push_back(a);
  return a.id;
}

std::int64_t FakeCloud::add_role(std::int64_t account_id, std::string name, std::vector<std::string> perms,
                                 std::string data_scope) {
  std::lock_guard lock(state_->mu);
  // Roles made here are never built in, so the role update route may change them.
  Role r{state_->next_id++, account_id, std::move(name), std::move(perms), std::move(data_scope), false};
  state_->roles.push_back(r);
  return r.id;
}

std::int64_t FakeCloud::add_member(std::int64_t account_id, std::string username, std::string password,
                                   std::string nick_name, std::int64_t role_id) {
  std::lock_guard lock(state_->mu);
  Member m;
  m.id = state_->next_id++;
  m.account_id = account_id;
  m.username = std::move(username);
  m.password = std::move(password);
  m.nick_name = std::move(nick_name);
  m.role_id = role_id;
  state_->members.push_back(m);
  return m.id;
}

// Member id 0 marks an owner session, as the owner login route issues.
std::string FakeCloud::issue_token(std::int64_t account_id, std::int64_t member_id) {
  std::lock_guard lock(state_->mu);
  return state_->issue(account_id, member_id);
}

void FakeCloud::revoke_tokens() {
  std::lock_guard lock(state_->mu);
  state_->tokens.clear();
}

bool FakeCloud::token_valid(const std::string& token) const {
  std::lock_guard lock(state_->mu);
  return state_->tokens.contains(token);
}

std::vector<FakeCloud::Account> FakeCloud::accounts() const {
  std::lock_guard lock(state_->mu);
  return state_->accounts;
}

std::vector<FakeCloud::Role> FakeCloud::roles() const {
  std::lock_guard lock(state_->mu);
  return state_->roles;
}

std::vector<FakeCloud::Member> FakeCloud::members() const {
  std::lock_guard lock(state_->mu);
  return state_->members;
}

// The wallet is replaced whole, balance and points together.
void FakeCloud::set_vip_wallet(std::int64_t member_cloud_id, VipWallet wallet) {
  std::lock_guard lock(state_->mu);
  state_->vip_wallets[member_cloud_id] = wallet;
}

FakeCloud::VipWallet FakeCloud::vip_wallet(std::int64_t member_cloud_id) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->vip_wallets.find(member_cloud_id);
  return it == state_->vip_wallets.end() ? VipWallet{} : it->second;
}

// Moves the wallet and records an order movement for refund-order to reverse, but writes no log
// rows: after (member 7, order "A", 10.0, 5), refunding "A" takes 10 from the balance and 5
// points.
void FakeCloud::add_vip_order_movement(std::int64_t member_cloud_id, std::string order_no, double balance_delta,
                                       std::int64_t points_delta) {
  std::lock_guard lock(state_->mu);
  auto& wallet = state_->vip_wallets[member_cloud_id];
  wallet.balance += balance_delta;
  wallet.points += points_delta;
  state_->vip_movements.push_back({member_cloud_id, std::move(order_no), balance_delta, points_delta});
}

void FakeCloud::set_manifest(Json manifest) {
  std::lock_guard lock(state_->mu);
  state_->manifest = std::move(manifest);
}

void FakeCloud::set_banners(Json banners) {
  std::lock_guard lock(state_->mu);
  state_->banners = std::move(banners);
}

void FakeCloud::set_referral(Json data) {
  std::lock_guard lock(state_->mu);
  state_->referral = std::move(data);
}

// The row count set for a table also serves as that table's version in the versions route.
void FakeCloud::set_master_rows(const std::string& table, Json rows) {
  std::lock_guard lock(state_->mu);
  state_->master_rows[table] = std::move(rows);
}

void FakeCloud::set_master_push_reply(Json data) {
  std::lock_guard lock(state_->mu);
  state_->master_push_reply = std::move(data);
}

void FakeCloud::clear_master_push_reply() {
  std::lock_guard lock(state_->mu);
  state_->master_push_reply.reset();
}

// The hook runs without the lock, so it may call the fake's own setters.
void FakeCloud::on_master_push(std::function<void(const FakeRequest&)> hook) {
  std::lock_guard lock(state_->mu);
  state_->master_push_hook = std::move(hook);
}

// ---------------------------------------------------------------- built-in endpoints

void FakeCloud::add_builtin_routes() {
  // Handlers capture this State by reference; it lives as long as the fake does.
  State& s = *state_;
  // A handler for signed-in requests, run with the data locked; other
  // requests are refused as the service refuses an expired token.
  using SignedInHandler = std::function<FakeReply(const FakeRequest&, const State::Session&)>;
  // These handlers run with `mu` held, so inside them state is used directly and no public method
  // that locks may be called.
  auto signed_in = [&s](SignedInHandler handler) {
    return [&s, handler = std::move(handler)](const FakeRequest& r) {
      std::lock_guard lock(s.mu);
      auto it = s.tokens.find(r.bearer());
      if (it == s.tokens.end()) return unauthorised();
      return handler(r, it->second);
    };
  };

  // Registration is refused when the phone or the email is already in use; an empty field matches
  // no account.
  route("POST", "/api/auth/register", [&s](const FakeRequest& r) {
    Json body = r.json();
    std::lock_guard lock(s.mu);
    if (s.account_by_login(text_of(body, "phone")) || s.account_by_login(text_of(body, "email"))) {
      return FakeReply::refuse("该手机号或邮箱已注册");
    }
    Account a;
    a.id = s.next_id++;
    a.phone = text_of(body, "phone");
    a.email = text_of(body, "email");
    a.password = text_of(body, "password");
    a.referral_code = text_of(body, "referral_code");
    s.accounts.push_back(a);
    // The new account gets an owner token (member 0) right away; its nick name is not taken from
    // the body.
    return FakeReply::ok(user_json(a), "注册成功", s.issue(a.id, 0));
  });

  route("POST", "/api/auth/login", [&s](const FakeRequest& r) {
    Json body = r.json();
    std::lock_guard lock(s.mu);
    const Account* a = s.account_by_login(text_of(body, "account"));
    // The login may be the phone or the email, and the account's password must match exactly.
    if (a == nullptr || a->password != text_of(body, "password")) return FakeReply::refuse("账号或密码错误");
    return FakeReply::ok(user_json(*a), "登录成功", s.issue(a->id, 0));
  });

  route("POST", "/api/auth/member-login", [&s](const FakeRequest& r) {
    Json body = r.json();
    std::lock_guard lock(s.mu);
    const Account* a = s.account_by_login(text_of(body, "account"));
    if (a == nullptr) return FakeReply::refuse("企业账号不存在");
    // Only members of the matched account with the given username are considered.
    for (const auto& m : s.members) {
      if (m.account_id != a->id || m.username != text_of(body, "username")) continue;
      // A wrong password leaves the loop and gets the same refusal as an unknown username.
      if (m.password != text_of(body, "password")) break;
      // Any status other than 1 is refused, even with the right password.
      if (m.status != 1) return FakeReply::refuse("该成员已停用");
      Json data;
      data["member"] = member_brief(m);
      const Role* role = s.role(m.role_id);
      // A member whose role is gone logs in with no permissions and an empty data scope.
      data["perms"] = role != nullptr ? Json(role->perms) : Json::array();
      data["data_scope"] = role != nullptr ? role->data_scope : std::string();
      data["account"] = {{"id", a->id}, {"phone", a->phone}, {"nick_name", a->nick_name}};
      return FakeReply::ok(data, "登录成功", s.issue(a->id, m.id));
    }
    return FakeReply::refuse("用户名或密码错误");
  });

  route("GET", "/api/auth/me", signed_in([&s](const FakeRequest&, const State::Session& session) {
          const Account* a = s.account(session.account_id);
          if (a == nullptr) return unauthorised();
          return FakeReply::ok(user_json(*a));
        }));

  // Logout never fails: an unknown or missing token is simply erased as nothing.
  route("POST", "/api/auth/logout", [&s](const FakeRequest& r) {
    std::lock_guard lock(s.mu);
    s.tokens.erase(r.bearer());
    return FakeReply::ok(nullptr, "已退出");
  });

  route("GET", "/api/auth/members", signed_in([&s](const FakeRequest&, const State::Session& session) {
          Json list = Json::array();
          for (const auto& m : s.members) {
            if (m.account_id == session.account_id) list.push_back(member_brief(m));
          }
          return FakeReply::ok(list);
        }));

  // The detailed member list joins each member with its role's name, empty when the role is gone.
  route("GET", "/api/member", signed_in([&s](const FakeRequest&, const State::Session& session) {
          Json list = Json::array();
          for (const auto& m : s.members) {
            if (m.account_id != session.account_id) continue;
            const Role* role = s.role(m.role_id);
            list.push_back({{"id", m.id},
                            {"username", m.username},
                            {"nick_name", m.nick_name},
                            {"phone", m.phone},
                            {"role_id", m.role_id},
                            {"role_name", role != nullptr ? role->name : ""},
                            {"is_owner", m.is_owner},
                            {"status", m.status},
                            {"last_login", ""}});
          }
          return FakeReply::ok(list);
        }));

  // Only the username is required; the role id is stored without checking that the role exists.
  route("POST", "/api/member", signed_in([&s](const FakeRequest& r, const State::Session& session) {
          Json body = r.json();
          if (text_of(body, "username").empty()) return FakeReply::refuse("用户名不能为空");
          Member m;
          m.id = s.next_id++;
          m.account_id = session.account_id;
          m.username = text_of(body, "username");
          m.password = text_of(body, "password");
          m.nick_name = text_of(body, "nick_name");
          m.phone = text_of(body, "phone");
          m.role_id = int_of(body, "role_id");
          s.members.push_back(m);
          return FakeReply::ok(nullptr, "成员已创建");
        }));

  // Every listed field is overwritten from the body, so an absent field becomes empty or 0.
  route("PUT", R"(/api/member/(\d+))", signed_in([&s](const FakeRequest& r, const State::Session& session) {
          Json body = r.json();
          Member* m = owned(s.members, r, session.account_id);
          if (m == nullptr) return FakeReply::refuse("成员不存在");
          m->nick_name = text_of(body, "nick_name");
          m->phone = text_of(body, "phone");
          m->role_id = int_of(body, "role_id");
          // A body without status sets it to 0, after which the member-login route refuses that
          // member.
          m->status = static_cast<int>(int_of(body, "status"));
          // The password changes only when the key is present, even if its value is empty.
          if (body.contains("password")) m->password = text_of(body, "password");
          return FakeReply::ok(nullptr, "成员已更新");
        }));

  route("DELETE", R"(/api/member/(\d+))", signed_in([&s](const FakeRequest& r, const State::Session& session) {
          return remove_owned(s.members, r, session.account_id, "成员已删除", "成员不存在");
        }));

  route("GET", "/api/role", signed_in([&s](const FakeRequest&, const State::Session& session) {
          Json list = Json::array();
          for (const auto& role : s.roles) {
            if (role.account_id != session.account_id) continue;
            list.push_back({{"id", role.id},
                            {"account_id", role.account_id},
                            {"name", role.name},
                            {"perms", role.perms},
                            {"data_scope", role.data_scope},
                            {"built_in", role.built_in}});
          }
          return FakeReply::ok(list);
        }));

  route("GET", "/api/role/perms", signed_in([&s](const FakeRequest&, const State::Session&) {
          return FakeReply::ok(cloud::permission_codes());
        }));

  // Perms are replaced whole; any entry that is not a string becomes an empty string.
  auto role_from_body = [](const Json& body, Role& role) {
    role.name = text_of(body, "name");
    role.perms.clear();
    if (auto it = body.find("perms"); it != body.end() && it->is_array()) {
      for (const auto& p : *it) role.perms.push_back(p.is_string() ? p.get<std::string>() : "");
    }
    role.data_scope = text_of(body, "data_scope");
  };

  route("POST", "/api/role", signed_in([&s, role_from_body](const FakeRequest& r, const State::Session& session) {
          Json body = r.json();
          // Creation needs a perms array, while update accepts a body without one and then clears
          // the perms.
          if (!body.contains("perms") || !body["perms"].is_array()) return FakeReply::refuse("权限列表格式错误");
          Role role;
          role.id = s.next_id++;
          role.account_id = session.account_id;
          role_from_body(body, role);
          s.roles.push_back(role);
          return FakeReply::ok(nullptr, "角色已创建");
        }));

  route("PUT", R"(/api/role/(\d+))",
        signed_in([&s, role_from_body](const FakeRequest& r, const State::Session& session) {
          Json body = r.json();
          Role* role = owned(s.roles, r, session.account_id);
          if (role == nullptr) return FakeReply::refuse("角色不存在");
          // Built-in roles can be read and deleted here but not changed.
          if (role->built_in) return FakeReply::refuse("内置角色不可修改");
          role_from_body(body, *role);
          return FakeReply::ok(nullptr, "角色已更新");
        }));

  route("DELETE", R"(/api/role/(\d+))", signed_in([&s](const FakeRequest& r, const State::Session& session) {
          return remove_owned(s.roles, r, session.account_id, "角色已删除", "角色不存在");
        }));

  route("GET", "/api/update/latest.json", [&s](const FakeRequest&) {
    std::lock_guard lock(s.mu);
    return FakeReply::json(s.manifest);
  });

  route("GET", "/api/config/banners", [&s](const FakeRequest&) {
    std::lock_guard lock(s.mu);
    return FakeReply::ok(s.banners);
  });

  // An unknown or missing table gives an empty list rather than a refusal.
  route("GET", "/api/sync/master/pull", signed_in([&s](const FakeRequest& r, const State::Session&) {
          auto table = r.query.find("table");
          Json rows = Json::array();
          if (table != r.query.end()) {
            if (auto it = s.master_rows.find(table->second); it != s.master_rows.end()) rows = it->second;
          }
          // The rows sit one level down, under data.data.
          return FakeReply::ok({{"data", rows}});
        }));

  // Products set for "product" whose barcode equals the one asked for, and
  // those whose name holds the name asked for.
  route("GET", "/api/sync/master/lookup", signed_in([&s](const FakeRequest& r, const State::Session&) {
          auto param = [&r](const char* key) {
            auto it = r.query.find(key);
            return it == r.query.end() ? std::string() : it->second;
          };
          const std::string barcode = param("barcode");
          const std::string name = param("name");
          Json by_barcode = Json::array();
          Json by_name = Json::array();
          // The two lists are filled independently, so one product can appear in both; an empty
          // search term leaves its list empty.
          if (auto it = s.master_rows.find("product"); it != s.master_rows.end() && it->second.is_array()) {
            for (const auto& p : it->second) {
              if (!barcode.empty() && p.value("barcode", "") == barcode) by_barcode.push_back(p);
              if (!name.empty() && p.value("name", "").find(name) != std::string::npos) by_name.push_back(p);
            }
          }
          return FakeReply::ok({{"barcode_match", by_barcode}, {"name_match", by_name}});
        }));

  // The number of rows set per table, as the version of that table.
  route("GET", "/api/sync/master/versions", signed_in([&s](const FakeRequest&, const State::Session&) {
          Json versions = Json::object();
          // A table whose rows are not an array reports version 0.
          for (const auto& [table, rows] : s.master_rows) versions[table] = rows.is_array() ? rows.size() : 0;
          return FakeReply::ok(versions);
        }));

  // This route checks the token itself so that it can release the lock while the hook runs.
  route("POST", "/api/sync/master/push", [&s](const FakeRequest& r) {
    std::function<void(const FakeRequest&)> hook;
    {
      std::lock_guard lock(s.mu);
      if (!s.tokens.contains(r.bearer())) return unauthorised();
      hook = s.master_push_hook;
    }
    // The hook runs unlocked, so it may call set_master_push_reply and change this very reply.
    if (hook) hook(r);
    std::lock_guard lock(s.mu);
    // A fixed reply set by the test is sent regardless of the body.
    if (s.master_push_reply) return FakeReply::ok(*s.master_push_reply);
    Json body = r.json();
    Json data = Json::object();
    const std::pair<const char*, const char*> lists[] = {{"categories", "product_category"},
                                                         {"brands", "product_brand"},
                                                         {"units", "product_unit"},
                                                         {"pay_methods", "pay_method"},
                                                         {"products", "product"}};
    const char* maps[] = {"category_map", "brand_map", "unit_map", "pay_method_map", "product_map"};
    for (std::size_t i = 0; i < std::size(lists); ++i) {
      Json map = Json::object();
      auto it = body.is_object() ? body.find(lists[i].first) : body.end();
      if (body.is_object() && it != body.end() && it->is_array()) {
        for (const auto& row : *it) {
          std::int64_t local_id = int_of(row, "local_id");
          std::int64_t& cloud_id = s.master_ids[{lists[i].second, local_id}];
          // The first push of a (table, local id) pair keeps the row's positive cloud_id or takes
          // the next counter value, and later pushes answer the same id: products [{local_id:7}]
          // on a fresh fake map "7" to 5001, and again to 5001 next time.
          if (cloud_id == 0) cloud_id = int_of(row, "cloud_id") > 0 ? int_of(row, "cloud_id") : s.next_master_id++;
          map[std::to_string(local_id)] = cloud_id;
        }
      }
      data[maps[i]] = map;
    }
    auto stones = body.is_object() ? body.find("tombstones") : body.end();
    // Tombstones are only counted, never applied.
    data["tombstones_accepted"] = body.is_object() && stones != body.end() && stones->is_array() ? stones->size() : 0;
    return FakeReply::ok(data);
  });

  route("GET", "/api/referral/code",
        signed_in([&s](const FakeRequest&, const State::Session&) { return FakeReply::ok(s.referral); }));
}

// ---------------------------------------------------------------- environment

ScopedCloudAddress::ScopedCloudAddress(const std::string& url) {
  // The previous value is saved, so the destructor can restore it or unset the variable if there
  // was none.
  if (const char* old = std::getenv("VELMORA_AUTH_URL")) {
    had_ = true;
    old_ = old;
  }
  ::setenv("VELMORA_AUTH_URL", url.c_str(), 1);
  // Startup values are re-initialised after the change so that the new address takes effect.
  init_startup_values();
}

ScopedCloudAddress::~ScopedCloudAddress() {
  if (had_) {
    ::setenv("VELMORA_AUTH_URL", old_.c_str(), 1);
  } else {
    ::unsetenv("VELMORA_AUTH_URL");
  }
  // Re-initialising after the restore puts the previous address back in force.
  init_startup_values();
}

}  // namespace orlu::testing

namespace orlu::testing {

// The first part with that name wins; a missing part gives null.
const FakeFormPart* FakeRequest::part(std::string_view name) const {
  for (const auto& p : form) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::vector<FakeCloud::StoredBackup> FakeCloud::backups() const {
  std::lock_guard lock(state_->mu);
  return state_->backups;
}

// Ids come from a counter separate from accounts and members.
std::int64_t FakeCloud::add_backup(StoredBackup backup) {
  std::lock_guard lock(state_->mu);
  backup.id = state_->next_backup_id++;
  // Without a creation time the backup gets a fixed timestamp whose seconds are its id modulo 60,
  // so up to 59 backups sort in the order they were added.
  if (backup.created_at.empty()) backup.created_at = fmt::format("2026-03-01T10:00:{:02d}Z", backup.id % 60);
  state_->backups.push_back(std::move(backup));
  return state_->backups.back().id;
}

void FakeCloud::add_backup_routes() {
  route_signed_in("POST", "/api/backup/upload", [this](const FakeRequest& r, const Caller& who) {
    const FakeFormPart* file = r.part("file");
    // Without a file part that carries a file name the upload is refused with status 400.
    if (file == nullptr || file->filename.empty()) return FakeReply::refuse("缺少备份文件", 400);
    StoredBackup b;
    b.account_id = who.account_id;
    b.tenant_name = r.part("tenant_name") != nullptr ? r.part("tenant_name")->content : "";
    b.remark = r.part("remark") != nullptr ? r.part("remark")->content : "";
    b.file_name = file->filename;
    b.bytes = file->content;
    // This call locks the state itself; route_signed_in runs this handler without the lock, so it
    // does not deadlock.
    std::int64_t id = add_backup(std::move(b));
    return FakeReply::ok({{"id", id}}, "上传成功");
  });
  route_signed_in("GET", "/api/backup/list", [this](const FakeRequest&, const Caller& who) {
    Json items = Json::array();
    auto all = backups();
    // The list is newest first and holds only the caller's account's backups.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->account_id != who.account_id) continue;
      // The checksum is std::hash of the bytes, which stays consistent only within one run of the
      // test program.
      items.push_back({{"id", it->id},
                       {"tenant_name", it->tenant_name},
                       {"file_size", it->bytes.size()},
                       {"checksum", fmt::format("{:016x}", std::hash<std::string>{}(it->bytes))},
                       {"remark", it->remark},
                       {"created_at", it->created_at}});
    }
    return FakeReply::ok(items);
  });
  route_signed_in("GET", "/api/backup/status", [this](const FakeRequest&, const Caller& who) {
    std::size_t count = 0;
    std::size_t used = 0;
    for (const auto& b : backups()) {
      if (b.account_id != who.account_id) continue;
      ++count;
      used += b.bytes.size();
    }
    return FakeReply::ok({{"count", count}, {"used_bytes", used}});
  });
  // Download and restore share this handler and both answer the raw bytes; a backup of another
  // account is reported as missing.
  auto fetch = [this](const FakeRequest& r, const Caller& who) {
    std::int64_t id = std::stoll(r.captures.at(0));
    for (const auto& b : backups()) {
      if (b.id == id && b.account_id == who.account_id) return FakeReply::bytes(b.bytes);
    }
    return FakeReply::refuse("备份不存在", 404);
  };
  // At most 18 digits keeps the id within std::int64_t, so std::stoll cannot throw out of range.
  route_signed_in("GET", R"(/api/backup/download/(\d{1,18}))", fetch);
  route_signed_in("GET", R"(/api/backup/restore/(\d{1,18}))", fetch);
  route_signed_in("DELETE", R"(/api/backup/(\d{1,18}))", [this](const FakeRequest& r, const Caller& who) {
    std::int64_t id = std::stoll(r.captures.at(0));
    // The lock is taken here because signed-in routes run their handlers unlocked.
    std::lock_guard lock(state_->mu);
    auto& all = state_->backups;
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const StoredBackup& b) { return b.id == id && b.account_id == who.account_id; });
    if (it == all.end()) return FakeReply::refuse("备份不存在");
    all.erase(it);
    return FakeReply::ok(nullptr, "删除成功");
  });
}

}  // namespace orlu::testing

namespace orlu::testing {

void FakeCloud::set_udi_rows(Json rows) {
  std::lock_guard lock(state_->mu);
  state_->udi_rows = std::move(rows);
}

void FakeCloud::add_udi_routes() {
  // Rows that are not objects are skipped; a row matches when any of its string values contains
  // the keyword, so an empty keyword matches every object row with a string value.
  route_signed_in("POST", "/api/udi/query", [this](const FakeRequest& r, const Caller&) {
    const std::string keyword = text_of(r.json(), "keyword");
    Json found = Json::array();
    std::lock_guard lock(state_->mu);
    for (const auto& row : state_->udi_rows) {
      if (!row.is_object()) continue;
      bool holds = false;
      for (const auto& [key, value] : row.items()) {
        if (value.is_string() && value.get<std::string>().find(keyword) != std::string::npos) holds = true;
      }
      if (holds) found.push_back(row);
    }
    return FakeReply::ok(found);
  });
}

// ---------------------------------------------------------------- document upload

void FakeCloud::on_sync_upload(std::function<std::optional<FakeReply>(const FakeRequest&, int number)> hook) {
  std::lock_guard lock(state_->mu);
  state_->sync_upload_hook = std::move(hook);
}

void FakeCloud::add_sync_upload_routes() {
  route_signed_in("POST", "/api/sync/upload", [this](const FakeRequest& r, const Caller&) {
    std::function<std::optional<FakeReply>(const FakeRequest&, int)> hook;
    int number = 0;
    {
      std::lock_guard lock(state_->mu);
      hook = state_->sync_upload_hook;
      // Uploads are numbered from 1 in arrival order, counting those the hook answers.
      number = ++state_->sync_uploads;
    }
    if (hook) {
      // When the hook returns no reply, the upload falls through to the default count.
      if (auto reply = hook(r, number)) return *reply;
    }
    const Json body = r.json();
    std::size_t received = 0;
    // Rows are counted across the six document lists; a list that is missing or not an array adds
    // nothing.
    for (const char* list :
         {"sales_orders", "purchase_orders", "stock_logs", "payments", "stock_adjusts", "stock_transfers"}) {
      auto it = body.is_object() ? body.find(list) : body.end();
      if (body.is_object() && it != body.end() && it->is_array()) received += it->size();
    }
    return FakeReply::ok({{"received", received}}, "上报成功");
  });
}

// ---------------------------------------------------------------- pickup notices

void FakeCloud::add_notify_routes() {
  // Only the presence of the phone and the content is checked; nothing is stored.
  route_signed_in("POST", "/api/notify/sms", [](const FakeRequest& r, const Caller&) {
    const Json body = r.json();
    if (text_of(body, "phone").empty() || text_of(body, "content").empty()) {
      return FakeReply::refuse("手机号或内容为空");
    }
    return FakeReply::ok(nullptr, "发送成功");
  });
}

// ---------------------------------------------------------------- member wallet

namespace {

// Any JSON number counts, integer or not; a missing or non-number value gives 0.
double number_of(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_number() ? it->get<double>() : 0;
}

// The duplicate flag is false here; repeats are marked by the movement wrapper.
Json wallet_state(std::int64_t member, const FakeCloud::VipWallet& w) {
  return {{"member_cloud_id", member}, {"balance", w.balance}, {"points", w.points}, {"duplicate", false}};
}

}  // namespace

// Copies are returned; an unknown member gives an empty array.
Json FakeCloud::vip_balance_logs(std::int64_t member_cloud_id) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->vip_balance_logs.find(member_cloud_id);
  return it == state_->vip_balance_logs.end() ? Json::array() : it->second;
}

Json FakeCloud::vip_point_logs(std::int64_t member_cloud_id) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->vip_point_logs.find(member_cloud_id);
  return it == state_->vip_point_logs.end() ? Json::array() : it->second;
}

void FakeCloud::set_vip_unreadable_after_booking(bool unreadable) {
  std::lock_guard lock(state_->mu);
  state_->vip_unreadable_after_booking = unreadable;
}

void FakeCloud::set_vip_push_assigns(bool assigns) {
  std::lock_guard lock(state_->mu);
  state_->vip_push_assigns = assigns;
}

void FakeCloud::add_vip_routes() {
  State& s = *state_;

  // The movement rows every booking leaves, with the request's common keys.
  auto log_balance = [&s](std::int64_t member, const Json& body, const std::string& biz_type, double amount) {
    // balance_after reads the wallet, so rows must be written after the wallet changes; row ids
    // come from one counter shared with point rows.
    Json& rows = s.vip_balance_logs[member];
    if (!rows.is_array()) rows = Json::array();
    rows.push_back({{"id", s.next_vip_log_id++},
                    {"biz_type", biz_type},
                    {"amount", amount},
                    {"balance_after", s.vip_wallets[member].balance},
                    {"order_no", text_of(body, "order_no")},
                    {"request_id", text_of(body, "request_id")},
                    {"device_id", text_of(body, "device_id")},
                    {"pay_method", text_of(body, "pay_method")},
                    {"remark", text_of(body, "remark")},
                    {"operator_name", text_of(body, "operator_name")},
                    {"created_at", "2026-03-01 10:00:00"}});
  };
  // points_after reads the wallet's points, so call this after the change.
  auto log_points = [&s](std::int64_t member, const Json& body, const std::string& biz_type, std::int64_t points) {
    Json& rows = s.vip_point_logs[member];
    if (!rows.is_array()) rows = Json::array();
    rows.push_back({{"id", s.next_vip_log_id++},
                    {"biz_type", biz_type},
                    {"points", points},
                    {"points_after", s.vip_wallets[member].points},
                    {"order_no", text_of(body, "order_no")},
                    {"request_id", text_of(body, "request_id")},
                    {"device_id", text_of(body, "device_id")},
                    {"remark", text_of(body, "remark")},
                    {"operator_name", text_of(body, "operator_name")},
                    {"created_at", "2026-03-01 10:00:00"}});
  };

  // One movement: signed in, a member, a request id not booked before, then
  // `book` (answers a refusal, empty when booked), all with the data locked.
  using Book = std::function<std::string(const Json& body, std::int64_t member)>;
  // The wrapper turns every booking into an idempotent request keyed by request id.
  auto movement = [&s](Book book) {
    return [&s, book = std::move(book)](const FakeRequest& r) {
      std::lock_guard lock(s.mu);
      if (!s.tokens.contains(r.bearer())) return unauthorised();
      Json body = r.json();
      // A body that is not an object is treated as empty, so the member check below refuses it.
      if (!body.is_object()) body = Json::object();
      const std::int64_t member = int_of(body, "member_cloud_id");
      if (member <= 0) return FakeReply::refuse("会员不存在");
      const std::string request_id = text_of(body, "request_id");
      // A request id seen before gets its saved state back with duplicate set, and nothing is
      // booked again; an empty request id is never remembered.
      if (auto it = s.vip_requests.find(request_id); !request_id.empty() && it != s.vip_requests.end()) {
        Json again = it->second;
        again["duplicate"] = true;
        return FakeReply::ok(again);
      }
      // A refused booking records nothing, so retrying with the same request id books it anew.
      if (std::string refusal = book(body, member); !refusal.empty()) return FakeReply::refuse(refusal);
      // Any positive member id counts; a member never seen before gets an empty wallet here.
      Json state = wallet_state(member, s.vip_wallets[member]);
      if (!request_id.empty()) s.vip_requests[request_id] = state;
      // The state is already saved under the request id, so a retry of this request gets the real
      // state marked duplicate.
      if (s.vip_unreadable_after_booking) return FakeReply::ok("已入账");
      return FakeReply::ok(state);
    };
  };

  // The recharge row is written before the gift is added: from 0 with amount 100 and gift 20, the
  // rows read 100 after 100, then 20 after 120.
  route("POST", "/api/vip/recharge", movement([&s, log_balance](const Json& body, std::int64_t member) {
          VipWallet& w = s.vip_wallets[member];
          const double amount = number_of(body, "amount");
          const double gift = number_of(body, "gift");
          w.balance += amount;
          log_balance(member, body, "recharge", amount);
          if (gift > 0) {
            w.balance += gift;
            log_balance(member, body, "gift", gift);
          }
          return std::string();
        }));

  // Deductions are not recorded as order movements, so refund-order never reverses them.
  route("POST", "/api/vip/deduct", movement([&s, log_balance](const Json& body, std::int64_t member) {
          VipWallet& w = s.vip_wallets[member];
          const double amount = number_of(body, "amount");
          if (amount > w.balance) return std::string("余额不足");
          w.balance -= amount;
          log_balance(member, body, "deduct", -amount);
          return std::string();
        }));

  // Both results are checked before either changes, so a refused adjustment leaves the wallet
  // untouched; only non-zero parts leave log rows.
  route("POST", "/api/vip/adjust", movement([&s, log_balance, log_points](const Json& body, std::int64_t member) {
          VipWallet& w = s.vip_wallets[member];
          const double balance = number_of(body, "balance_delta");
          const std::int64_t points = int_of(body, "points_delta");
          if (w.balance + balance < 0) return std::string("余额不足");
          if (w.points + points < 0) return std::string("积分不足");
          w.balance += balance;
          w.points += points;
          if (balance != 0) log_balance(member, body, "adjust", balance);
          if (points != 0) log_points(member, body, "adjust", points);
          return std::string();
        }));

  // The log kind chooses which ledger is searched; anything but "balance" or "point" is refused.
  route("POST", "/api/vip/reversal", movement([&s, log_balance, log_points](const Json& body, std::int64_t member) {
          const std::string kind = text_of(body, "log_kind");
          const std::int64_t log_id = int_of(body, "log_id");
          Json& rows = kind == "point" ? s.vip_point_logs[member] : s.vip_balance_logs[member];
          if ((kind != "balance" && kind != "point") || !rows.is_array()) return std::string("流水不存在");
          for (auto& row : rows) {
            // Rows are found by id, and a row already reversed is refused.
            if (row["id"] != log_id) continue;
            if (row.value("reversed", false)) return std::string("该流水已红冲");
            row["reversed"] = true;
            VipWallet& w = s.vip_wallets[member];
            if (kind == "point") {
              // The row's own amount is subtracted and logged negated: reversing a recharge row of
              // 100 takes 100 off the balance and logs -100.
              const std::int64_t points = row["points"].get<std::int64_t>();
              w.points -= points;
              log_points(member, body, "reversal", -points);
            } else {
              const double amount = row["amount"].get<double>();
              w.balance -= amount;
              log_balance(member, body, "reversal", -amount);
            }
            return std::string();
          }
          return std::string("流水不存在");
        }));

  // Both checks come before any change: balance 50 and 10 points with 30 paid, 5 used and 3 earned
  // leave 20 and 8, and record the movement (-30, -2).
  route("POST", "/api/vip/consume", movement([&s, log_balance, log_points](const Json& body, std::int64_t member) {
          VipWallet& w = s.vip_wallets[member];
          const double paid = number_of(body, "balance_amount");
          const std::int64_t used = int_of(body, "points_used");
          const std::int64_t earned = int_of(body, "points_earned");
          if (paid > w.balance) return std::string("余额不足");
          if (used > w.points) return std::string("积分不足");
          w.balance -= paid;
          w.points += earned - used;
          if (paid > 0) log_balance(member, body, "consume", -paid);
          if (used > 0) log_points(member, body, "use", -used);
          if (earned > 0) log_points(member, body, "earn", earned);
          // The movement records the net change, so refund-order can undo it.
          s.vip_movements.push_back({member, text_of(body, "order_no"), -paid, earned - used});
          return std::string();
        }));

  // Reverses every movement booked for the order.
  route("POST", "/api/vip/refund-order", movement([&s, log_balance, log_points](const Json& body, std::int64_t member) {
          const std::string order_no = text_of(body, "order_no");
          bool found = false;
          // Every movement of the member for the order is undone and removed: (-30, -2) adds back
          // 30 and 2 points and logs refund rows of 30 and 2; a second refund then finds none and
          // is refused.
          for (auto it = s.vip_movements.begin(); it != s.vip_movements.end();) {
            if (it->member_cloud_id != member || it->order_no != order_no) {
              ++it;
              continue;
            }
            s.vip_wallets[member].balance -= it->balance;
            s.vip_wallets[member].points -= it->points;
            if (it->balance != 0) log_balance(member, body, "refund", -it->balance);
            if (it->points != 0) log_points(member, body, "refund", -it->points);
            it = s.vip_movements.erase(it);
            found = true;
          }
          return found ? std::string() : std::string("该订单无会员储值/积分记录");
        }));

  // The member id comes from the query; a missing or non-numeric id gives 0 and a refusal.
  route("GET", "/api/vip/summary", [&s](const FakeRequest& r) {
    std::lock_guard lock(s.mu);
    if (!s.tokens.contains(r.bearer())) return unauthorised();
    auto id = r.query.find("member_cloud_id");
    // Both ledgers are returned newest first, while storage keeps them oldest first.
    const std::int64_t member = id == r.query.end() ? 0 : std::atoll(id->second.c_str());
    if (member <= 0) return FakeReply::refuse("会员不存在");
    auto newest_first = [](const Json& rows) {
      Json out = Json::array();
      if (!rows.is_array()) return out;
      for (auto it = rows.rbegin(); it != rows.rend(); ++it) out.push_back(*it);
      return out;
    };
    return FakeReply::ok({{"state", wallet_state(member, s.vip_wallets[member])},
                          {"balance_logs", newest_first(s.vip_balance_logs[member])},
                          {"point_logs", newest_first(s.vip_point_logs[member])}});
  });

  // Levels and members get cloud ids the same way as master push, sharing its id map and counter.
  route("POST", "/api/sync/vip/push", [&s](const FakeRequest& r) {
    std::lock_guard lock(s.mu);
    if (!s.tokens.contains(r.bearer())) return unauthorised();
    Json body = r.json();
    Json level_map = Json::object();
    Json member_map = Json::object();
    Json member_no_map = Json::object();
    auto assign = [&s, &body](const char* list, const char* table, Json& map, Json* numbers) {
      auto it = body.is_object() ? body.find(list) : body.end();
      if (!body.is_object() || it == body.end() || !it->is_array()) return;
      for (const auto& row : *it) {
        const std::int64_t local_id = int_of(row, "local_id");
        std::int64_t& cloud_id = s.master_ids[{table, local_id}];
        if (cloud_id == 0) cloud_id = int_of(row, "cloud_id") > 0 ? int_of(row, "cloud_id") : s.next_master_id++;
        map[std::to_string(local_id)] = cloud_id;
        // A member number starting with "T" gets a new number from its cloud id: local 4 with
        // "T0004" and cloud id 5001 yields "4" mapped to "V5001".
        if (numbers != nullptr && text_of(row, "member_no").starts_with("T")) {
          (*numbers)[std::to_string(local_id)] = fmt::format("V{}", cloud_id);
        }
      }
    };
    // When assigning is off, all three maps are answered empty.
    if (s.vip_push_assigns) {
      assign("levels", "vip_level", level_map, nullptr);
      assign("members", "vip_member", member_map, &member_no_map);
    }
    return FakeReply::ok({{"level_map", level_map}, {"member_map", member_map}, {"member_no_map", member_no_map}});
  });
}

// ---------------------------------------------------------------- stored-value cards

void FakeCloud::set_vip_card(VipCard card) {
  // A card with the same number is replaced whole.
  std::lock_guard lock(state_->mu);
  std::string no = card.card_no;
  state_->vip_cards[no] = std::move(card);
}

std::optional<FakeCloud::VipCard> FakeCloud::vip_card(const std::string& card_no) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->vip_cards.find(card_no);
  if (it == state_->vip_cards.end()) return std::nullopt;
  return it->second;
}

std::vector<FakeCloud::VipCard> FakeCloud::vip_cards() const {
  std::lock_guard lock(state_->mu);
  std::vector<VipCard> out;
  for (const auto& [no, card] : state_->vip_cards) out.push_back(card);
  return out;
}

// The operation name must match the one its route passes to the operation wrapper, such as "sell"
// or "batch-issue"; the refusal holds until cleared.
void FakeCloud::refuse_vip_card(std::string operation, std::string card_no, std::string message) {
  std::lock_guard lock(state_->mu);
  state_->vip_card_refusals[{std::move(operation), std::move(card_no)}] = std::move(message);
}

void FakeCloud::clear_vip_card_refusals() {
  std::lock_guard lock(state_->mu);
  state_->vip_card_refusals.clear();
}

void FakeCloud::set_vip_compliance(std::string doc_version) {
  std::lock_guard lock(state_->mu);
  state_->vip_compliance_version = std::move(doc_version);
}

std::string FakeCloud::vip_compliance_version() const {
  std::lock_guard lock(state_->mu);
  return state_->vip_compliance_version;
}

std::string FakeCloud::vip_compliance_accepted_by() const {
  std::lock_guard lock(state_->mu);
  return state_->vip_compliance_accepted_by;
}

namespace {

// The per-card ceiling that both issue and recharge enforce.
constexpr double kVipCardLimit = 1000;

// Only these six words are accepted as a status.
bool vip_card_status_word(const std::string& status) {
  for (const char* word : {"unsold", "active", "frozen", "disabled", "expired", "refunded"}) {
    if (status == word) return true;
  }
  return false;
}

// Gift money is not refundable: a balance of 100 holding 10 of gift refunds 90, and never less
// than 0.
double refundable_of(const FakeCloud::VipCard& card) { return std::max(0.0, card.balance - card.gift_total); }

// The list shows only whether a password is set, never the password or the pin.
Json card_row(const FakeCloud::VipCard& c) {
  return {{"card_no", c.card_no},     {"batch_no", c.batch_no},   {"face_value", c.face_value},
          {"balance", c.balance},     {"status", c.status},       {"has_password", !c.password.empty()},
          {"expire_at", c.expire_at}, {"issued_at", c.issued_at}, {"remark", c.remark}};
}

}  // namespace

void FakeCloud::add_vip_card_routes() {
  State& s = *state_;

  // balance_after reads the card as passed, so log after changing it.
  auto log_card = [&s](const VipCard& card, const Json& body, const std::string& biz_type, double amount) {
    Json& rows = s.vip_card_logs[card.card_no];
    if (!rows.is_array()) rows = Json::array();
    rows.push_back({{"id", s.next_vip_card_log++},
                    {"created_at", "2026-03-01 10:00:00"},
                    {"biz_type", biz_type},
                    {"amount", amount},
                    {"balance_after", card.balance},
                    {"remark", text_of(body, "remark")},
                    {"order_no", text_of(body, "order_no")},
                    {"request_id", text_of(body, "request_id")}});
  };

  // The refusal set for the operation and one of the cards, empty when none.
  auto refusal_for = [&s](const std::string& operation, const std::vector<std::string>& cards) {
    // The first card in list order that has a refusal set decides.
    for (const auto& card : cards) {
      if (auto it = s.vip_card_refusals.find({operation, card}); it != s.vip_card_refusals.end()) return it->second;
    }
    return std::string();
  };

  // One card operation: signed in, a request id not booked before, a
  // refusal set by the test, then `book` (a refusal text, or the reply's
  // data), all with the data locked.
  using Book = std::function<std::variant<std::string, Json>(const Json& body)>;
  // Order matters: the token, then a repeated request id, then the test's refusals, then the
  // booking, so a refusal set by the test applies before any card changes.
  auto operation = [&s, refusal_for](std::string name, Book book) {
    return [&s, refusal_for, name, book = std::move(book)](const FakeRequest& r) {
      std::lock_guard lock(s.mu);
      if (!s.tokens.contains(r.bearer())) return unauthorised();
      Json body = r.json();
      if (!body.is_object()) body = Json::object();
      const std::string request_id = text_of(body, "request_id");
      // A repeated request id answers the saved data, marked duplicate when it is an object.
      if (auto it = s.vip_card_requests.find(request_id); !request_id.empty() && it != s.vip_card_requests.end()) {
        Json again = it->second;
        if (again.is_object()) again["duplicate"] = true;
        return FakeReply::ok(again);
      }
      std::vector<std::string> cards;
      if (auto it = body.find("card_nos"); it != body.end() && it->is_array()) {
        for (const auto& no : *it) {
          if (no.is_string()) cards.push_back(no.get<std::string>());
        }
      }
      // card_no is always added, possibly as an empty string, so a refusal set for an empty card
      // number also matches requests that name no single card.
      cards.push_back(text_of(body, "card_no"));
      if (std::string refused = refusal_for(name, cards); !refused.empty()) return FakeReply::refuse(refused);
      auto outcome = book(body);
      if (const auto* refused = std::get_if<std::string>(&outcome)) return FakeReply::refuse(*refused);
      Json data = std::get<Json>(std::move(outcome));
      if (!request_id.empty()) s.vip_card_requests[request_id] = data;
      return FakeReply::ok(data);
    };
  };
  using Outcome = std::variant<std::string, Json>;

  // Issued cards keep VipCard's default status; their balance equals the face value.
  route("POST", "/api/vip/card/batch-issue", operation("batch-issue", [&s, log_card](const Json& body) -> Outcome {
          const std::int64_t count = int_of(body, "count");
          const double amount = number_of(body, "amount");
          const std::string start = text_of(body, "start_no");
          const std::int64_t length = int_of(body, "card_len");
          // The count and the amount are checked before any number is made.
          if (count < 1 || count > 1000) return std::string("发卡数量须在 1-1000 之间");
          if (amount < 0 || amount > kVipCardLimit)
            return std::string("面额须在 0-1000 元之间（不记名卡单卡上限 1000 元）");
          // The start must be digits only and at most 18 of them, so std::stoll cannot overflow.
          if (start.find_first_not_of("0123456789") != std::string::npos || start.size() > 18) {
            return std::string("起始号码只能是数字");
          }
          std::vector<std::string> numbers;
          for (std::int64_t i = 0; i < count; ++i) {
            // Without a start, numbers come from a fixed prefix and a 12-digit serial.
            if (start.empty()) {
              numbers.push_back(fmt::format("8800{:012d}", s.next_vip_card++));
            } else {
              // Numbers count up from the start, padded to card_len or else to the start's own
              // width: "0098" with count 3 gives 0098, 0099, 0100.
              const int width = static_cast<int>(length > 0 ? length : static_cast<std::int64_t>(start.size()));
              numbers.push_back(fmt::format("{:0{}d}", std::stoll(start) + i, width));
            }
            // A number already in use refuses the whole batch before any card is stored.
            if (s.vip_cards.contains(numbers.back())) return std::string("卡号已存在：" + numbers.back());
          }
          // Batch numbers are a fixed prefix plus a four-digit serial.
          const std::string batch = fmt::format("B2026{:04d}", s.next_vip_batch++);
          Json cards = Json::array();
          for (const auto& no : numbers) {
            VipCard card;
            card.card_no = no;
            // The pin is built from the card's last three digits and the card counter, which also
            // advances here.
            card.pin = fmt::format("K{}Q{:05d}", no.substr(no.size() - 3), 7919 * s.next_vip_card++ % 100000);
            card.batch_no = batch;
            card.face_value = amount;
            card.balance = amount;
            card.remark = text_of(body, "remark");
            // Any positive valid_days gives the same fixed expiry.
            if (int_of(body, "valid_days") > 0) card.expire_at = "2027-03-01";
            log_card(card, body, "issue", amount);
            cards.push_back({{"card_no", card.card_no}, {"pin", card.pin}, {"balance", card.balance}});
            s.vip_cards[no] = std::move(card);
          }
          return Json{{"batch_no", batch}, {"cards", std::move(cards)}};
        }));

  // Sells one unsold card: the amount received (the face value when negative).
  auto sell = [log_card](VipCard& card, const Json& body) -> std::string {
    // Only unsold cards can be sold.
    if (card.status != "unsold") return "卡 " + card.card_no + " 不是未售出状态";
    // A missing amount reads as 0, not as the face value; only a negative amount means the full
    // face value.
    double received = number_of(body, "amount");
    if (received < 0) received = card.face_value;
    if (received > card.face_value) return "实收金额不能超过面额";
    card.status = "active";
    card.balance = card.face_value;
    // The part of the face value not paid counts as gift: face 100 sold for 90 gives balance 100,
    // gift 10 and 90 refundable, while a missing amount leaves nothing refundable.
    card.gift_total = card.face_value - received;
    card.password = text_of(body, "password");
    log_card(card, body, "sell", card.face_value);
    return {};
  };

  route("POST", "/api/vip/card/sell", operation("sell", [&s, sell](const Json& body) -> Outcome {
          auto it = s.vip_cards.find(text_of(body, "card_no"));
          if (it == s.vip_cards.end()) return std::string("卡不存在");
          if (std::string refused = sell(it->second, body); !refused.empty()) return refused;
          return Json{{"card_no", it->second.card_no}, {"balance", it->second.balance}, {"status", "active"}};
        }));

  // The list must be a non-empty array of known card numbers.
  route("POST", "/api/vip/card/batch-sell", operation("batch-sell", [&s, sell](const Json& body) -> Outcome {
          auto list = body.find("card_nos");
          if (list == body.end() || !list->is_array() || list->empty()) return std::string("请选择要售出的卡");
          std::map<std::string, VipCard> sold;
          for (const auto& no : *list) {
            auto it = no.is_string() ? s.vip_cards.find(no.get<std::string>()) : s.vip_cards.end();
            if (it == s.vip_cards.end()) return std::string("卡不存在");
            // Each card is sold on a copy, so the stored cards change only once every card has
            // sold.
            VipCard copy = it->second;
            if (std::string refused = sell(copy, body); !refused.empty()) return refused;
            sold[copy.card_no] = std::move(copy);
          }
          Json cards = Json::array();
          // The sold copies are written back in the order of the request.
          for (const auto& no : *list) {
            VipCard& card = s.vip_cards[no.get<std::string>()];
            card = sold[card.card_no];
            cards.push_back({{"card_no", card.card_no}, {"balance", card.balance}, {"status", card.status}});
          }
          return Json{{"cards", std::move(cards)}, {"duplicate", false}};
        }));

  // Only active cards take a recharge; the amount must be positive and the gift not negative.
  route("POST", "/api/vip/card/recharge", operation("recharge", [&s, log_card](const Json& body) -> Outcome {
          auto it = s.vip_cards.find(text_of(body, "card_no"));
          if (it == s.vip_cards.end()) return std::string("卡不存在");
          VipCard& card = it->second;
          const double amount = number_of(body, "amount");
          const double gift = number_of(body, "gift");
          if (card.status != "active") return std::string("该卡当前状态不可充值");
          if (!(amount > 0) || gift < 0) return std::string("充值金额无效");
          // The small tolerance absorbs floating-point error at the limit: 950 plus 50 is
          // accepted, 950 plus 60 is refused.
          if (card.balance + amount + gift > kVipCardLimit + 1e-9) {
            return std::string("超出不记名卡单卡上限 1000 元");
          }
          card.balance += amount + gift;
          card.gift_total += gift;
          log_card(card, body, "recharge", amount);
          if (gift > 0) log_card(card, body, "gift", gift);
          return Json{{"balance", card.balance}, {"refundable", refundable_of(card)}};
        }));

  // The pin must match as well as the status, the amount and the balance.
  route("POST", "/api/vip/card/consume", operation("consume", [&s, log_card](const Json& body) -> Outcome {
          auto it = s.vip_cards.find(text_of(body, "card_no"));
          if (it == s.vip_cards.end()) return std::string("卡不存在");
          VipCard& card = it->second;
          const double amount = number_of(body, "amount");
          if (card.status != "active") return std::string("该卡当前状态不可消费");
          if (text_of(body, "pin") != card.pin) return std::string("卡密错误");
          if (!(amount > 0)) return std::string("扣款金额无效");
          if (amount > card.balance + 1e-9) return std::string("余额不足");
          // The gift is trimmed to what remains: balance 100 with a gift of 10, after spending 95,
          // leaves 5 of which all 5 is gift and nothing is refundable.
          card.balance -= amount;
          // Gifts are spent last: what remains above the paid-in money is gift.
          card.gift_total = std::min(card.gift_total, card.balance);
          log_card(card, body, "consume", -amount);
          return Json{{"balance", card.balance}};
        }));

  // Any valid status word is set directly, from any current status.
  route("POST", "/api/vip/card/status", operation("status", [&s, log_card](const Json& body) -> Outcome {
          auto it = s.vip_cards.find(text_of(body, "card_no"));
          if (it == s.vip_cards.end()) return std::string("卡不存在");
          const std::string status = text_of(body, "status");
          if (!vip_card_status_word(status)) return std::string("状态无效");
          it->second.status = status;
          log_card(it->second, body, "status", 0);
          return Json{{"card_no", it->second.card_no}, {"status", status}};
        }));

  // Only active cards can be refunded; the refund pays out the refundable part and empties the
  // card.
  route("POST", "/api/vip/card/refund", operation("refund", [&s, log_card](const Json& body) -> Outcome {
          auto it = s.vip_cards.find(text_of(body, "card_no"));
          if (it == s.vip_cards.end()) return std::string("卡不存在");
          VipCard& card = it->second;
          if (card.status != "active") return std::string("该卡当前状态不可退卡");
          const double refund = refundable_of(card);
          card.balance = 0;
          card.gift_total = 0;
          card.status = "refunded";
          log_card(card, body, "refund", -refund);
          return Json{{"refund_amount", refund}};
        }));

  // The GET operations: signed in, then `answer` with the data locked.
  auto reading = [&s](std::function<FakeReply(const FakeRequest&)> answer) {
    // Reading routes lock and check the token; this wrapper is also used for the compliance accept
    // route.
    return [&s, answer = std::move(answer)](const FakeRequest& r) {
      std::lock_guard lock(s.mu);
      if (!s.tokens.contains(r.bearer())) return unauthorised();
      return answer(r);
    };
  };
  auto query_value = [](const FakeRequest& r, const char* key) {
    auto it = r.query.find(key);
    return it == r.query.end() ? std::string() : it->second;
  };

  // Empty filters match every card; rows come in card-number order.
  route("GET", "/api/vip/card/list", reading([&s, query_value](const FakeRequest& r) {
          const std::string batch = query_value(r, "batch_no");
          const std::string status = query_value(r, "status");
          Json rows = Json::array();
          for (const auto& [no, card] : s.vip_cards) {
            if ((batch.empty() || card.batch_no == batch) && (status.empty() || card.status == status)) {
              rows.push_back(card_row(card));
            }
          }
          return FakeReply::ok(rows);
        }));

  // The card's ledger is answered newest first along with its current state.
  route("GET", "/api/vip/card/summary", reading([&s, query_value](const FakeRequest& r) {
          auto it = s.vip_cards.find(query_value(r, "card_no"));
          if (it == s.vip_cards.end()) return FakeReply::refuse("卡不存在");
          const VipCard& card = it->second;
          Json logs = Json::array();
          const Json& rows = s.vip_card_logs[card.card_no];
          if (rows.is_array()) {
            for (auto row = rows.rbegin(); row != rows.rend(); ++row) logs.push_back(*row);
          }
          return FakeReply::ok({{"state",
                                 {{"balance", card.balance},
                                  {"status", card.status},
                                  {"gift_total", card.gift_total},
                                  {"refundable", refundable_of(card)}}},
                                {"logs", std::move(logs)}});
        }));

  // The export requires a batch number; a missing or unknown batch, or one with no cards, is
  // refused.
  route("GET", "/api/vip/card/export", reading([&s, query_value](const FakeRequest& r) {
          const std::string batch = query_value(r, "batch_no");
          Json cards = Json::array();
          for (const auto& [no, card] : s.vip_cards) {
            if (batch.empty() || card.batch_no != batch) continue;
            cards.push_back({{"card_no", card.card_no},
                             {"pin", card.pin},
                             {"balance", card.balance},
                             {"face_value", card.face_value},
                             {"status", card.status},
                             {"expire_at", card.expire_at}});
          }
          if (cards.empty()) return FakeReply::refuse("批次不存在");
          return FakeReply::ok({{"batch_no", batch}, {"cards", std::move(cards)}});
        }));

  // Compliance counts as accepted whenever a version is stored.
  route("GET", "/api/vip/compliance", reading([&s](const FakeRequest&) {
          return FakeReply::ok(
              {{"accepted", !s.vip_compliance_version.empty()}, {"doc_version", s.vip_compliance_version}});
        }));

  // Acceptance needs a version and records who accepted it; the version replaces any earlier one.
  route("POST", "/api/vip/compliance/accept", reading([&s](const FakeRequest& r) {
          Json body = r.json();
          if (!body.is_object()) body = Json::object();
          const std::string version = text_of(body, "doc_version");
          if (version.empty()) return FakeReply::refuse("缺少协议版本");
          s.vip_compliance_version = version;
          s.vip_compliance_accepted_by = text_of(body, "accepted_by");
          return FakeReply::ok({{"accepted", true}, {"doc_version", version}});
        }));
}

}  // namespace orlu::testing
