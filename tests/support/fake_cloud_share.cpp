// The sharing endpoints of the fake cloud service ("/api/share/").
#include <fmt/format.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_cloud.h"

namespace orlu::testing {

namespace {

// Gives the string at `key`, or an empty string when the body is not an object, lacks the key or
// holds a non-string there, so a missing field reads the same as an empty one.
std::string body_text(const Json& body, const char* key) {
  auto it = body.is_object() ? body.find(key) : body.end();
  return body.is_object() && it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Keeps every share made, in creation order, under `mu`; nothing removes a share, so an id is
// always its position plus one.
struct FakeCloud::ShareState {
  mutable std::mutex mu;
  std::vector<Share> shares;

  Share& add(std::int64_t account_id, Json body) {
    Share s;
    // Ids count up from 1 with the vector's size and the code follows the id: the twelfth share
    // gets id 12 and code "C12", so codes are unique.
    s.id = static_cast<std::int64_t>(shares.size()) + 1;
    s.account_id = account_id;
    s.code = fmt::format("C{}", s.id);
    s.passcode = body_text(body, "passcode");
    s.body = std::move(body);
    // Only the seconds vary, as id % 60: share 61 gets seconds 01.
    s.created_at = fmt::format("2026-03-01 10:00:{:02d}", s.id % 60);
    shares.push_back(std::move(s));
    // The reference points into the vector and goes stale on the next push_back, so callers use it
    // under `mu` before any other add.
    return shares.back();
  }
  // The share of a code or of a link ending in "/s/" and the code.
  Share* find(std::string code) {
    // Everything up to and including the last "/s/" is dropped, so a link ending "/s/C7" and the
    // bare "C7" both find share C7.
    if (auto at = code.rfind("/s/"); at != std::string::npos) code.erase(0, at + 3);
    for (auto& s : shares) {
      if (s.code == code) return &s;
    }
    return nullptr;
  }
};

std::string FakeCloud::add_share(std::int64_t account_id, Json body) {
  std::lock_guard lock(share_->mu);
  return share_->add(account_id, std::move(body)).code;
}

std::vector<FakeCloud::Share> FakeCloud::shares() const {
  std::lock_guard lock(share_->mu);
  return share_->shares;
}

void FakeCloud::add_share_routes() {
  // The handlers hold `st` by reference while `share_` owns the state.
  share_ = std::make_shared<ShareState>();
  ShareState& st = *share_;
  // The whole request body is stored; has_passcode is true only for a non-empty string passcode.
  route_signed_in("POST", "/api/share/create", [this, &st](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(st.mu);
    const Share& s = st.add(who.account_id, r.json());
    std::string url = base_url() + "/s/" + s.code;
    return FakeReply::ok({{"id", s.id},
                          {"code", s.code},
                          {"url", url},
                          {"owner_url", url + "?owner=1"},
                          {"has_passcode", !s.passcode.empty()},
                          {"expires_at", "2026-03-08 10:00:00"}});
  });
  route_signed_in("POST", R"(/api/share/(\d+)/revoke)", [&st](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(st.mu);
    // The capture holds only digits; another account's share is refused like a missing id, and a
    // second revoke still succeeds.
    std::int64_t id = std::stoll(r.captures.at(0));
    for (auto& s : st.shares) {
      if (s.id != id || s.account_id != who.account_id) continue;
      s.revoked_at = "2026-03-02 10:00:00";
      return FakeReply::ok(nullptr, "已撤销");
    }
    return FakeReply::refuse("分享不存在");
  });
  route_signed_in("POST", "/api/share/import", [&st](const FakeRequest& r, const Caller&) {
    Json body = r.json();
    std::lock_guard lock(st.mu);
    Share* s = st.find(body_text(body, "code"));
    // Checks run in order: unknown code, then revoked, then passcode, so a revoked share is
    // refused whatever passcode is sent.
    if (s == nullptr) return FakeReply::refuse("分享不存在");
    if (!s->revoked_at.empty()) return FakeReply::refuse("分享已撤销");
    if (s->passcode != body_text(body, "passcode")) return FakeReply::refuse("访问口令错误");
    // Only these fields of the stored body reach the importer, with a null payload when the body
    // has none.
    Json doc = {{"doc_type", body_text(s->body, "doc_type")},
                {"title", body_text(s->body, "title")},
                {"merchant_name", body_text(s->body, "merchant_name")},
                {"counterparty_name", body_text(s->body, "counterparty_name")},
                {"payload", s->body.is_object() && s->body.contains("payload") ? s->body["payload"] : Json()},
                {"created_at", s->created_at}};
    return FakeReply::ok(std::move(doc));
  });
  route_signed_in("POST", R"(/api/share/ack/([^/]+))", [&st](const FakeRequest& r, const Caller& who) {
    auto segments = r.path_segments();
    std::lock_guard lock(st.mu);
    Share* s = st.find(segments.back());
    if (s == nullptr) return FakeReply::refuse("分享不存在");
    if (s->account_id == who.account_id) return FakeReply::refuse("不能接收自己分享");
    // received_by 0 means nobody yet; the same receiver may confirm again, overwriting its order
    // number, while any other account is refused.
    if (s->received_by != 0 && s->received_by != who.account_id) return FakeReply::refuse("已被其他人接收");
    s->received_by = who.account_id;
    s->received_order_no = body_text(r.json(), "received_order_no");
    return FakeReply::ok(nullptr, "已确认收单");
  });
  route_signed_in("GET", "/api/share/list", [&st](const FakeRequest&, const Caller& who) {
    std::lock_guard lock(st.mu);
    Json items = Json::array();
    // Reverse iteration lists the caller's shares newest first, revoked ones included.
    for (auto it = st.shares.rbegin(); it != st.shares.rend(); ++it) {
      if (it->account_id != who.account_id) continue;
      items.push_back({{"id", it->id},
                       {"code", it->code},
                       {"doc_type", body_text(it->body, "doc_type")},
                       {"title", body_text(it->body, "title")},
                       {"created_at", it->created_at},
                       {"revoked_at", it->revoked_at},
                       {"received_order_no", it->received_order_no}});
    }
    return FakeReply::ok({{"items", std::move(items)}});
  });
}

}  // namespace orlu::testing
