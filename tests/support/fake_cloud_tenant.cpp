// The claiming endpoints of the fake cloud service ("/api/tenant/").
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "support/fake_cloud.h"

namespace orlu::testing {

namespace {

// One map, shared by the activate and release handlers and locked by `mu`, records which account
// has claimed each book.
struct Claims {
  std::mutex mu;
  // (device id, book id as sent) -> claiming account
  std::map<std::pair<std::string, std::string>, std::int64_t> by_book;
};

std::string text_of_key(const Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body.at(key).is_string()) return "";
  return body.at(key).get<std::string>();
}

}  // namespace

void FakeCloud::add_tenant_routes() {
  // Each handler copies this shared_ptr, so the map lives as long as the handlers do.
  auto claims = std::make_shared<Claims>();
  // A book is named by device_id and tenant_local_id, only for product_code "psi" and only when
  // both are non-empty strings; anything else yields nullopt, answered with status 400.
  auto book_of = [](const FakeRequest& r) -> std::optional<std::pair<std::string, std::string>> {
    const Json body = r.json();
    if (text_of_key(body, "product_code") != "psi") return std::nullopt;
    std::string device = text_of_key(body, "device_id");
    std::string local_id = text_of_key(body, "tenant_local_id");
    if (device.empty() || local_id.empty()) return std::nullopt;
    return std::make_pair(std::move(device), std::move(local_id));
  };
  route_signed_in("POST", "/api/tenant/activate", [claims, book_of](const FakeRequest& r, const Caller& who) {
    auto book = book_of(r);
    if (!book || text_of_key(r.json(), "tenant_name").empty()) return FakeReply::refuse("参数错误", 400);
    std::lock_guard lock(claims->mu);
    // try_emplace keeps the first claimer: the same account activating again succeeds, another
    // account is refused.
    auto [it, added] = claims->by_book.try_emplace(*book, who.account_id);
    if (!added && it->second != who.account_id) return FakeReply::refuse("该账套已被其他账号认领");
    return FakeReply::ok(nullptr, "认领成功");
  });
  route_signed_in("POST", "/api/tenant/release", [claims, book_of](const FakeRequest& r, const Caller& who) {
    auto book = book_of(r);
    if (!book) return FakeReply::refuse("参数错误", 400);
    std::lock_guard lock(claims->mu);
    auto it = claims->by_book.find(*book);
    // Releasing a book nobody has claimed also succeeds; only a claim held by another account is
    // refused.
    if (it != claims->by_book.end() && it->second != who.account_id) return FakeReply::refuse("无权释放该账套");
    if (it != claims->by_book.end()) claims->by_book.erase(it);
    return FakeReply::ok(nullptr, "释放成功");
  });
}

}  // namespace orlu::testing
