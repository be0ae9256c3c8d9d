// The marketplace endpoints of the fake cloud service ("/api/mall/").
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_cloud.h"

namespace orlu::testing {

namespace {

// Runs an in-memory marketplace for tests: shops, relations between accounts, listings, price
// tiers with per-listing tier and special prices, orders that move through status steps,
// settlements, after-sales and notifications. All of it lives in one MallState behind one mutex.
// add_mall_routes creates that state, and every handler holds a reference to it. The add_/mall_
// methods on FakeCloud seed and read the same state, so they rely on add_mall_routes having run
// first. The small JSON readers turn a missing or mistyped field into an empty string or zero, so
// most handlers do not need type checks.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" sequences decoded; anything else (a "+" included) kept as it is.
std::string unescape_segment(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both hex digits must be present and valid. A trailing "%4" or "%zz" is copied literally.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      // The high digit is multiplied by 16 and the low digit added, so "%41" becomes byte 65.
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The account id is zero-padded to eight digits: account 42 becomes "M-00000042", and longer ids
// print in full.
std::string mall_no(std::int64_t account_id) { return fmt::format("M-{:08d}", account_id); }

// A non-object body, a missing key or a non-string value all give an empty string.
std::string text_at(const Json& body, const char* key) {
  auto it = body.is_object() ? body.find(key) : body.end();
  return body.is_object() && it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t int_at(const Json& body, const char* key) {
  auto it = body.is_object() ? body.find(key) : body.end();
  // Only integer JSON numbers count. A float such as 3.5, or a numeric string, gives 0.
  return body.is_object() && it != body.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

double number_at(const Json& body, const char* key) {
  auto it = body.is_object() ? body.find(key) : body.end();
  // Any JSON number is accepted and converted to double, integers included.
  return body.is_object() && it != body.end() && it->is_number() ? it->get<double>() : 0;
}

// Parses the first regex capture. The routes limit that capture to at most 18 digits, which always
// fits in int64.
std::int64_t captured_id(const FakeRequest& r) { return std::stoll(r.captures.at(0)); }

}  // namespace

// Splits the path part of the target, with any query dropped and one leading slash skipped. Each
// piece is unescaped separately, so an escaped "%2F" stays inside its segment.
std::vector<std::string> FakeRequest::path_segments() const {
  std::string raw = target.substr(0, target.find('?'));
  std::vector<std::string> out;
  std::size_t start = raw.empty() || raw[0] != '/' ? 0 : 1;
  // Because the loop runs while start <= size, a trailing slash adds a final empty segment:
  // "/a/b/" gives "a", "b" and "". The routes' segment-count checks therefore reject it.
  while (start <= raw.size()) {
    std::size_t end = raw.find('/', start);
    if (end == std::string::npos) end = raw.size();
    out.push_back(unescape_segment(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

// next_id is one counter shared by relations, listings, tiers, order lines, orders, after-sales
// and notifications, so ids are unique across all of them. mu guards every collection.
struct FakeCloud::MallState {
  struct Shop {
    std::string no;
    std::string name;
    std::string logo;
    std::string intro;
    // Only shops with status 1 appear in the public shop list.
    int status = 1;
  };
  struct Tier {
    std::int64_t id = 0;
    std::int64_t account_id = 0;
    std::string code;
    std::string name;
    double discount_rate = 0;
    std::int64_t sort = 0;
  };
  // set_price fills exactly one of tier_id and buyer_account_id, so each stored price is either a
  // tier price or a special price.
  struct Price {
    std::int64_t listing_id = 0;
    std::int64_t tier_id = 0;           // a tier price
    std::int64_t buyer_account_id = 0;  // a special price
    double price = 0;
  };

  std::mutex mu;
  std::int64_t next_id = 1;
  // Shop numbers use their own counter, independent of next_id.
  int next_shop = 1;
  std::map<std::int64_t, Shop> shops;  // by account
  std::vector<MallRelation> relations;
  // Listings are the seller's posted JSON bodies with "id", "account_id" and "status" ("on" or
  // "off") written over.
  std::vector<Json> listings;
  std::vector<Tier> tiers;
  std::vector<Price> prices;
  std::vector<Json> logs;
  std::vector<Json> orders;
  // Order numbers come from this separate counter, while the order's "id" still comes from
  // next_id.
  int next_order = 1;
  std::vector<Json> notifications;  // with `account_id`

  // operator[] creates a default Shop the first time an account is seen. The number is assigned
  // only once, so later calls return the same value; the first shop gets "S000001".
  std::string open_shop(std::int64_t account_id) {
    Shop& shop = shops[account_id];
    if (shop.no.empty()) shop.no = fmt::format("S{:06d}", next_shop++);
    return shop.no;
  }
  // Matches on both id and owner, so asking for another seller's listing returns null and the
  // routes refuse.
  Json* listing(std::int64_t id, std::int64_t account_id) {
    for (auto& l : listings) {
      if (l["id"] == id && l["account_id"] == account_id) return &l;
    }
    return nullptr;
  }
  // The price a buyer sees: a special price, else the price of the tier
  // the seller gave the buyer's relation, else the sale price.
  double price_for(const Json& listing, std::int64_t seller, std::int64_t buyer) const {
    std::int64_t id = listing["id"].get<std::int64_t>();
    for (const auto& p : prices) {
      // The buyer != 0 test matters because tier prices store buyer 0; without it, a zero buyer
      // would pick up a tier price here.
      if (p.listing_id == id && p.buyer_account_id == buyer && buyer != 0) return p.price;
    }
    for (const auto& rel : relations) {
      // The relation may point in either direction. Only accepted relations (status 1) with a tier
      // count, and the first tier price found wins.
      bool between = (rel.from_account == seller && rel.to_account == buyer) ||
                     (rel.from_account == buyer && rel.to_account == seller);
      if (!between || rel.status != 1 || rel.tier_id == 0) continue;
      for (const auto& p : prices) {
        if (p.listing_id == id && p.tier_id == rel.tier_id) return p.price;
      }
    }
    // With no matching price the listing's sale_price is used, or 0 if it has none.
    return number_at(listing, "sale_price");
  }
  Json* order(const std::string& no) {
    for (auto& o : orders) {
      if (text_at(o, "order_no") == no) return &o;
    }
    return nullptr;
  }
  // The order as `account_id` sees it.
  static Json served(Json o, std::int64_t account_id) {
    // o is taken by value, so the stored order is unchanged. Any account that is not the seller is
    // labelled "buyer".
    o["role"] = int_at(o, "seller_id") == account_id ? "seller" : "buyer";
    return o;
  }
  static bool party_to(const Json& o, std::int64_t account_id) {
    return int_at(o, "buyer_id") == account_id || int_at(o, "seller_id") == account_id;
  }
  // The orders of `account_id` as served, narrowed by the request's query
  // values `role` and `status`.
  Json orders_seen(const FakeRequest& r, std::int64_t account_id) const {
    // The query values are compared as strings against the served order. For example,
    // "role=seller&status=pending" keeps the caller's pending orders as seller.
    auto role = r.query.find("role");
    auto status = r.query.find("status");
    Json items = Json::array();
    for (const auto& o : orders) {
      if (!party_to(o, account_id)) continue;
      Json seen = served(o, account_id);
      if (role != r.query.end() && seen["role"] != role->second) continue;
      if (status != r.query.end() && seen["status"] != status->second) continue;
      items.push_back(std::move(seen));
    }
    return items;
  }
};

// Seeds a relation with no alias and no tier. It takes its id from the same counter as the routes,
// so the ids never clash.
std::int64_t FakeCloud::add_mall_relation(std::int64_t from_account, std::int64_t to_account, int status) {
  std::lock_guard lock(mall_->mu);
  MallRelation rel{mall_->next_id++, from_account, to_account, status, "", 0};
  mall_->relations.push_back(rel);
  return rel.id;
}

// Returns a copy taken under the lock, so the caller can read it without holding the mutex.
std::vector<FakeCloud::MallRelation> FakeCloud::mall_relations() const {
  std::lock_guard lock(mall_->mu);
  return mall_->relations;
}

// Opens the shop if needed and keeps any existing number. Logo and status are left as they were.
std::string FakeCloud::add_mall_shop(std::int64_t account_id, std::string name, std::string intro) {
  std::lock_guard lock(mall_->mu);
  std::string no = mall_->open_shop(account_id);
  mall_->shops[account_id].name = std::move(name);
  mall_->shops[account_id].intro = std::move(intro);
  return no;
}

std::vector<Json> FakeCloud::mall_listings() const {
  std::lock_guard lock(mall_->mu);
  return mall_->listings;
}

// An order whose order_no is already stored replaces that order; otherwise it is appended. An
// order without order_no is keyed by the empty string.
void FakeCloud::add_mall_order(Json order) {
  std::lock_guard lock(mall_->mu);
  if (Json* o = mall_->order(text_at(order, "order_no"))) {
    *o = std::move(order);
  } else {
    mall_->orders.push_back(std::move(order));
  }
}

// Returns a copy, so later route activity does not change what the caller holds.
std::optional<Json> FakeCloud::mall_order(const std::string& order_no) const {
  std::lock_guard lock(mall_->mu);
  Json* o = mall_->order(order_no);
  if (o == nullptr) return std::nullopt;
  return *o;
}

// The id, owner and unread flag overwrite any such keys in the given notification. The returned id
// is the one just assigned.
std::int64_t FakeCloud::add_mall_notification(std::int64_t account_id, Json notification) {
  std::lock_guard lock(mall_->mu);
  notification["id"] = mall_->next_id++;
  notification["account_id"] = account_id;
  notification["read"] = false;
  mall_->notifications.push_back(std::move(notification));
  return mall_->notifications.back()["id"].get<std::int64_t>();
}

std::vector<Json> FakeCloud::mall_notifications() const {
  std::lock_guard lock(mall_->mu);
  return mall_->notifications;
}

void FakeCloud::add_mall_routes() {
  // Each call builds fresh state, and every handler below keeps a reference to this object.
  mall_ = std::make_shared<MallState>();
  MallState& m = *mall_;
  // The account a merchant number or phone stands for; 0 when none.
  auto account_of = [this](const std::string& no) -> std::int64_t {
    for (const auto& a : accounts()) {
      if (no == mall_no(a.id) || (!a.phone.empty() && no == a.phone)) return a.id;
    }
    return 0;
  };
  // Returns an empty name for an unknown account.
  auto nick_of = [this](std::int64_t account_id) {
    for (const auto& a : accounts()) {
      if (a.id == account_id) return a.nick_name;
    }
    return std::string();
  };

  // ---- shop
  route_signed_in("GET", "/api/mall/shop", [&m](const FakeRequest&, const Caller& who) {
    std::lock_guard lock(m.mu);
    auto it = m.shops.find(who.account_id);
    // A caller without a shop gets a success reply with null data, not a refusal.
    if (it == m.shops.end()) return FakeReply::ok(nullptr);
    const auto& s = it->second;
    return FakeReply::ok(
        {{"shop_no", s.no}, {"name", s.name}, {"logo", s.logo}, {"intro", s.intro}, {"status", s.status}});
  });
  route_signed_in("PUT", "/api/mall/shop", [&m](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    // The name is required and is checked before the lock is taken.
    if (text_at(body, "name").empty()) return FakeReply::refuse("店铺名称不能为空");
    std::lock_guard lock(m.mu);
    // The first save opens the shop. Logo and intro are always overwritten, becoming empty when
    // absent.
    std::string no = m.open_shop(who.account_id);
    auto& s = m.shops[who.account_id];
    s.name = text_at(body, "name");
    s.logo = text_at(body, "logo");
    s.intro = text_at(body, "intro");
    // status changes only when the key is present; a non-integer value reads as 0, which hides the
    // shop from the list.
    if (body.contains("status")) s.status = static_cast<int>(int_at(body, "status"));
    return FakeReply::ok({{"shop_no", no}}, "保存成功");
  });
  route_signed_in("GET", "/api/mall/shops", [&m](const FakeRequest&, const Caller&) {
    std::lock_guard lock(m.mu);
    Json list = Json::array();
    // The list is ordered by account id because shops is a std::map.
    for (const auto& [account, s] : m.shops) {
      if (s.status != 1) continue;
      list.push_back({{"shop_no", s.no}, {"name", s.name}, {"logo", s.logo}, {"intro", s.intro}});
    }
    return FakeReply::ok(list);
  });
  route_signed_in("GET", "/api/mall/shops/(.+)/listings", [&m](const FakeRequest& r, const Caller& who) {
    // The capture can span slashes, so counting decoded segments turns a path such as
    // ".../shops/a/b/listings" into a 404.
    auto segments = r.path_segments();  // api, mall, shops, {no}, listings
    if (segments.size() != 5) return FakeReply::refuse("接口不存在", 404);
    const std::string& no = segments[3];
    std::lock_guard lock(m.mu);
    for (const auto& [account, s] : m.shops) {
      if (s.no != no) continue;
      Json items = Json::array();
      for (const auto& l : m.listings) {
        // Only the shop owner's listings that are "on" are shown.
        if (l["account_id"] != account || l["status"] != "on") continue;
        items.push_back({{"id", l["id"]},
                         {"title", l.value("title", "")},
                         {"spec", l.value("spec", "")},
                         {"unit", l.value("unit", "")},
                         {"price", m.price_for(l, account, who.account_id)},
                         {"image", l.value("image", "")},
                         {"available_qty", l.value("available_qty", 0.0)},
                         {"min_order_qty", l.value("min_order_qty", 0.0)},
                         {"step_qty", l.value("step_qty", 0.0)}});
      }
      return FakeReply::ok({{"shop", {{"shop_no", s.no}, {"name", s.name}, {"intro", s.intro}}}, {"items", items}});
    }
    return FakeReply::refuse("店铺不存在");
  });

  // ---- relations
  route_signed_in("GET", "/api/mall/relation/list", [&m, nick_of](const FakeRequest&, const Caller& who) {
    std::vector<MallRelation> mine;
    std::map<std::int64_t, MallState::Shop> shops;
    {
      // Relations and shops are copied under the lock, which is released before nick_of is called.
      std::lock_guard lock(m.mu);
      for (const auto& rel : m.relations) {
        if (rel.from_account == who.account_id || rel.to_account == who.account_id) mine.push_back(rel);
      }
      shops = m.shops;
    }
    Json items = Json::array();
    for (const auto& rel : mine) {
      // A relation is incoming when the caller is the account that was applied to.
      bool incoming = rel.to_account == who.account_id;
      std::int64_t other = incoming ? rel.from_account : rel.to_account;
      auto shop = shops.find(other);
      items.push_back({{"id", rel.id},
                       {"status", rel.status},
                       {"incoming", incoming},
                       {"alias", rel.alias},
                       {"tier_id", rel.tier_id},
                       {"other_account_id", other},
                       {"other_name", nick_of(other)},
                       {"other_no", mall_no(other)},
                       {"other_shop_name", shop != shops.end() ? shop->second.name : ""},
                       {"other_shop_no", shop != shops.end() ? shop->second.no : ""}});
    }
    return FakeReply::ok({{"items", items}});
  });
  route_signed_in("GET", "/api/mall/relation/lookup", [account_of, nick_of](const FakeRequest& r, const Caller&) {
    auto no = r.query.find("no");
    // A missing "no" parameter gives account 0 and the same refusal as an unknown number.
    std::int64_t account = no == r.query.end() ? 0 : account_of(no->second);
    if (account == 0) return FakeReply::refuse("未找到该用户");
    return FakeReply::ok({{"account_id", account}, {"name", nick_of(account)}, {"no", mall_no(account)}});
  });
  route_signed_in("POST", "/api/mall/relation/apply", [&m, account_of](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    std::int64_t target = 0;
    // merchant_no is resolved before the lock is taken. A shop_no, when given, is resolved under
    // the lock and takes precedence.
    if (!text_at(body, "merchant_no").empty()) target = account_of(text_at(body, "merchant_no"));
    std::lock_guard lock(m.mu);
    if (!text_at(body, "shop_no").empty()) {
      for (const auto& [account, s] : m.shops) {
        if (s.no == text_at(body, "shop_no")) target = account;
      }
    }
    if (target == 0) return FakeReply::refuse("未找到该用户");
    if (target == who.account_id) return FakeReply::refuse("不能添加自己");
    // An existing relation in either direction blocks a new application unless it was rejected
    // (status 2). A rejected pair may apply again, which adds a second entry.
    for (const auto& rel : m.relations) {
      bool between = (rel.from_account == who.account_id && rel.to_account == target) ||
                     (rel.from_account == target && rel.to_account == who.account_id);
      if (between && rel.status != 2) return FakeReply::refuse("已申请或已是友商");
    }
    // A new relation starts pending (status 0) with no tier, pointing from the applicant to the
    // target.
    MallRelation rel{m.next_id++, who.account_id, target, 0, text_at(body, "alias"), 0};
    m.relations.push_back(rel);
    return FakeReply::ok({{"id", rel.id}}, "申请已发送");
  });
  // Builds the accept and reject handlers. Only the target of a pending relation may answer,
  // setting status 1 or 2.
  auto answer = [&m](int status, const char* done) {
    return [&m, status, done](const FakeRequest& r, const Caller& who) {
      std::lock_guard lock(m.mu);
      for (auto& rel : m.relations) {
        if (rel.id != captured_id(r)) continue;
        // A matching id owned by someone else, or already answered, stops the search and gets the
        // same refusal as a missing one.
        if (rel.to_account != who.account_id || rel.status != 0) break;
        rel.status = status;
        return FakeReply::ok(nullptr, done);
      }
      return FakeReply::refuse("申请不存在");
    };
  };
  route_signed_in("POST", R"(/api/mall/relation/(\d{1,18})/accept)", answer(1, "已接受"));
  route_signed_in("POST", R"(/api/mall/relation/(\d{1,18})/reject)", answer(2, "已拒绝"));
  // Either party may delete a relation in any status, and it is removed outright.
  route_signed_in("DELETE", R"(/api/mall/relation/(\d{1,18}))", [&m](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(m.mu);
    auto it = std::find_if(m.relations.begin(), m.relations.end(), [&](const MallRelation& rel) {
      return rel.id == captured_id(r) && (rel.from_account == who.account_id || rel.to_account == who.account_id);
    });
    if (it == m.relations.end()) return FakeReply::refuse("关系不存在");
    m.relations.erase(it);
    return FakeReply::ok(nullptr, "已删除");
  });
  route_signed_in("PUT", R"(/api/mall/relation/(\d{1,18})/tier)", [&m](const FakeRequest& r, const Caller& who) {
    // A missing tier_id sets 0, which turns tier pricing off for the pair. The id is not checked
    // against existing tiers.
    std::int64_t tier_id = int_at(r.json(), "tier_id");
    std::lock_guard lock(m.mu);
    for (auto& rel : m.relations) {
      if (rel.id != captured_id(r) || (rel.from_account != who.account_id && rel.to_account != who.account_id)) {
        continue;
      }
      rel.tier_id = tier_id;
      return FakeReply::ok(nullptr, "已设置");
    }
    return FakeReply::refuse("关系不存在");
  });

  // ---- listings
  route_signed_in("GET", "/api/mall/listings", [&m](const FakeRequest& r, const Caller& who) {
    auto status = r.query.find("status");
    std::lock_guard lock(m.mu);
    Json items = Json::array();
    for (const auto& l : m.listings) {
      if (l["account_id"] != who.account_id) continue;
      // The optional status filter is compared as a string, such as "on" or "off".
      if (status != r.query.end() && l["status"] != status->second) continue;
      items.push_back(l);
    }
    return FakeReply::ok(items);
  });
  route_signed_in("POST", "/api/mall/listings", [&m](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    // product_cloud_id must be a positive integer. The rest of the body is stored as sent, with
    // id, owner and status overwritten.
    if (!body.is_object() || int_at(body, "product_cloud_id") <= 0) return FakeReply::refuse("缺少云端商品");
    std::lock_guard lock(m.mu);
    body["id"] = m.next_id++;
    body["account_id"] = who.account_id;
    body["status"] = "on";
    m.listings.push_back(body);
    return FakeReply::ok({{"id", body["id"]}}, "上线成功");
  });
  route_signed_in("PUT", R"(/api/mall/listings/(\d{1,18}))", [&m](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    if (!body.is_object()) return FakeReply::refuse("参数错误");
    std::lock_guard lock(m.mu);
    Json* l = m.listing(captured_id(r), who.account_id);
    if (l == nullptr) return FakeReply::refuse("商品不存在");
    // Keys are merged into the listing. id and account_id are protected, but status can be set,
    // including back to "on".
    for (auto it = body.begin(); it != body.end(); ++it) {
      if (it.key() != "id" && it.key() != "account_id") (*l)[it.key()] = it.value();
    }
    return FakeReply::ok(nullptr, "已更新");
  });
  route_signed_in("PATCH", R"(/api/mall/listings/(\d{1,18})/stock)", [&m](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    // Both stock fields are replaced, so a body without one of them sets it to 0.
    std::lock_guard lock(m.mu);
    Json* l = m.listing(captured_id(r), who.account_id);
    if (l == nullptr) return FakeReply::refuse("商品不存在");
    (*l)["available_qty"] = number_at(body, "available_qty");
    (*l)["cost_ref"] = number_at(body, "cost_ref");
    return FakeReply::ok(nullptr, "库存已更新");
  });
  route_signed_in("POST", R"(/api/mall/listings/(\d{1,18})/offline)", [&m](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(m.mu);
    Json* l = m.listing(captured_id(r), who.account_id);
    if (l == nullptr) return FakeReply::refuse("商品不存在");
    (*l)["status"] = "off";
    return FakeReply::ok(nullptr, "已下架");
  });
  route_signed_in("GET", R"(/api/mall/listings/(\d{1,18})/prices)", [&m](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(m.mu);
    // Only the listing's owner may read its prices.
    if (m.listing(captured_id(r), who.account_id) == nullptr) return FakeReply::refuse("商品不存在");
    Json tier = Json::array();
    Json special = Json::array();
    for (const auto& p : m.prices) {
      if (p.listing_id != captured_id(r)) continue;
      // Each price goes to the list named by whichever of its ids is non-zero.
      if (p.tier_id != 0) tier.push_back({{"tier_id", p.tier_id}, {"price", p.price}});
      if (p.buyer_account_id != 0) special.push_back({{"buyer_account_id", p.buyer_account_id}, {"price", p.price}});
    }
    return FakeReply::ok({{"tier_prices", tier}, {"special_prices", special}});
  });
  // Sets a tier price (key "tier_id") or a special price ("buyer_account_id").
  auto set_price = [&m](const char* key) {
    return [&m, key](const FakeRequest& r, const Caller& who) {
      Json body = r.json();
      std::int64_t other = int_at(body, key);
      // The tier or buyer id must be a positive integer. This is what keeps the zero/non-zero
      // split of Price reliable.
      if (other <= 0) return FakeReply::refuse("参数错误");
      std::lock_guard lock(m.mu);
      if (m.listing(captured_id(r), who.account_id) == nullptr) return FakeReply::refuse("商品不存在");
      // The key decides the kind: "tier_id" makes a tier price, anything else a special price.
      bool tier = std::string(key) == "tier_id";
      MallState::Price price{captured_id(r), tier ? other : 0, tier ? 0 : other, number_at(body, "price")};
      // Removing any earlier entry for the same listing and tier or buyer before appending keeps
      // one price per pair, so setting again replaces.
      std::erase_if(m.prices, [&](const MallState::Price& p) {
        return p.listing_id == price.listing_id && p.tier_id == price.tier_id &&
               p.buyer_account_id == price.buyer_account_id;
      });
      m.prices.push_back(price);
      // Every price set is appended to the caller's price log, including repeats.
      m.logs.push_back(
          {{"account_id", who.account_id}, {"listing_id", price.listing_id}, {key, other}, {"price", price.price}});
      return FakeReply::ok(nullptr, "价格已设置");
    };
  };
  route_signed_in("PUT", R"(/api/mall/listings/(\d{1,18})/tier-price)", set_price("tier_id"));
  route_signed_in("PUT", R"(/api/mall/listings/(\d{1,18})/special-price)", set_price("buyer_account_id"));

  // ---- orders
  route_signed_in("POST", "/api/mall/orders", [&m, nick_of](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    // items must be a non-empty array.
    if (!body.is_object() || !body.contains("items") || !body["items"].is_array() || body["items"].empty()) {
      return FakeReply::refuse("请选择商品");
    }
    // The buyer's nickname is read before the lock is taken.
    std::string buyer_name = nick_of(who.account_id);
    std::lock_guard lock(m.mu);
    std::int64_t seller = 0;
    for (const auto& [account, s] : m.shops) {
      // A missing shop_no reads as "", which matches no shop because open_shop always assigns a
      // number.
      if (s.no == text_at(body, "shop_no")) seller = account;
    }
    if (seller == 0) return FakeReply::refuse("店铺不存在");
    if (seller == who.account_id) return FakeReply::refuse("不能在自己的店铺下单");
    Json items = Json::array();
    // Items are checked one by one. A listing that is missing, off or belongs to another seller,
    // or a quantity that is not positive, refuses the whole order and nothing is stored.
    for (const auto& wanted : body["items"]) {
      Json* l = m.listing(int_at(wanted, "listing_id"), seller);
      if (l == nullptr || (*l)["status"] != "on") return FakeReply::refuse("商品已下架");
      double qty = number_at(wanted, "qty");
      if (qty <= 0) return FakeReply::refuse("数量必须大于0");
      // The price is fixed when the order is placed: qty 2.5 at price 4 gives amount 10.
      double price = m.price_for(*l, seller, who.account_id);
      items.push_back({{"id", m.next_id++},
                       {"listing_id", (*l)["id"]},
                       {"product_cloud_id", int_at(*l, "product_cloud_id")},
                       {"product_local_sel", int_at(*l, "product_local_id")},
                       {"sku_code", text_at(*l, "sku_code")},
                       {"barcode", text_at(*l, "barcode")},
                       {"title", text_at(*l, "title")},
                       {"spec", text_at(*l, "spec")},
                       {"unit", text_at(*l, "unit")},
                       {"qty", qty},
                       {"price", price},
                       {"amount", qty * price},
                       {"received_qty", 0}});
    }
    // The first order is "MO000001".
    std::string no = fmt::format("MO{:06d}", m.next_order++);
    // The seller was found in shops, so operator[] here finds the existing shop and does not
    // create one.
    const auto& shop = m.shops[seller];
    m.orders.push_back({{"id", m.next_id++},
                        {"order_no", no},
                        {"buyer_id", who.account_id},
                        {"seller_id", seller},
                        {"shop_no", shop.no},
                        {"buyer_name", buyer_name},
                        {"seller_name", ""},
                        {"shop_name", shop.name},
                        {"status", "pending"},
                        {"share_code", ""},
                        {"seller_local_so_id", 0},
                        {"buyer_local_po_id", 0},
                        {"remark", text_at(body, "remark")},
                        {"items", items}});
    return FakeReply::ok({{"order_no", no}}, "下单成功");
  });
  route_signed_in("GET", "/api/mall/orders", [&m](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(m.mu);
    return FakeReply::ok({{"items", m.orders_seen(r, who.account_id)}});
  });
  // Any number but "reconcile", which is an endpoint of its own.
  route_signed_in("GET", "/api/mall/orders/(?!reconcile$).+", [&m](const FakeRequest& r, const Caller& who) {
    auto segments = r.path_segments();  // api, mall, orders, {no}
    if (segments.size() != 4) return FakeReply::refuse("接口不存在", 404);
    std::lock_guard lock(m.mu);
    Json* o = m.order(segments[3]);
    if (o == nullptr || !MallState::party_to(*o, who.account_id)) return FakeReply::refuse("订单不存在");
    return FakeReply::ok(MallState::served(*o, who.account_id));
  });
  // Runs the order steps. From pending, the buyer may cancel, or the seller may reject or confirm.
  // A confirmed order is shipped by the seller and then received by the buyer. Either party may
  // close any order that is not canceled or rejected.
  route_signed_in("POST", "/api/mall/orders/.+", [&m](const FakeRequest& r, const Caller& who) {
    auto segments = r.path_segments();  // api, mall, orders, {no}, {step}
    if (segments.size() != 5) return FakeReply::refuse("接口不存在", 404);
    const std::string& step = segments[4];
    Json body = r.json();
    std::lock_guard lock(m.mu);
    Json* o = m.order(segments[3]);
    if (o == nullptr || !MallState::party_to(*o, who.account_id)) return FakeReply::refuse("订单不存在");
    const bool seller = int_at(*o, "seller_id") == who.account_id;
    const bool buyer = int_at(*o, "buyer_id") == who.account_id;
    const std::string status = text_at(*o, "status");
    auto refuse = [] { return FakeReply::refuse("订单状态不允许此操作"); };
    if (step == "cancel") {
      if (!buyer || status != "pending") return refuse();
      (*o)["status"] = "canceled";
      return FakeReply::ok(nullptr, "已取消");
    }
    if (step == "reject") {
      if (!seller || status != "pending") return refuse();
      (*o)["status"] = "rejected";
      (*o)["reject_reason"] = text_at(body, "reason");
      return FakeReply::ok(nullptr, "已拒单");
    }
    if (step == "confirm") {
      if (!seller || status != "pending") return refuse();
      // On confirm the seller's local id changes only when a positive one is given.
      if (int_at(body, "seller_local_so_id") > 0) (*o)["seller_local_so_id"] = int_at(body, "seller_local_so_id");
      (*o)["status"] = "confirmed";
      return FakeReply::ok(nullptr, "已接单");
    }
    if (step == "ship") {
      if (!seller || status != "confirmed") return refuse();
      // Shipping needs a share code. The seller's local id is overwritten, becoming 0 when absent.
      if (text_at(body, "share_code").empty()) return FakeReply::refuse("缺少分享码");
      (*o)["share_code"] = text_at(body, "share_code");
      (*o)["seller_local_so_id"] = int_at(body, "seller_local_so_id");
      (*o)["status"] = "shipped";
      return FakeReply::ok(nullptr, "已发货");
    }
    if (step == "receive") {
      if (!buyer || status != "shipped") return refuse();
      (*o)["buyer_local_po_id"] = int_at(body, "buyer_local_po_id");
      if (body.contains("items") && body["items"].is_array()) {
        for (const auto& got : body["items"]) {
          for (auto& line : (*o)["items"]) {
            // Received quantities are matched by order-line id. Unknown ids are ignored, and lines
            // not listed keep their previous value.
            if (line["id"] == int_at(got, "item_id")) line["received_qty"] = number_at(got, "received_qty");
          }
        }
      }
      (*o)["status"] = "received";
      return FakeReply::ok(nullptr, "已验收");
    }
    if (step == "close") {
      // Closing also works from pending and from closed.
      if (status == "canceled" || status == "rejected") return refuse();
      (*o)["status"] = "closed";
      return FakeReply::ok(nullptr, "已完成");
    }
    // An unknown step gives a 404.
    return FakeReply::refuse("接口不存在", 404);
  });

  // ---- price tiers and the price log
  route_signed_in("GET", "/api/mall/price/tiers", [&m](const FakeRequest&, const Caller& who) {
    std::lock_guard lock(m.mu);
    Json list = Json::array();
    // Each caller sees only their own tiers.
    for (const auto& t : m.tiers) {
      if (t.account_id != who.account_id) continue;
      list.push_back(
          {{"id", t.id}, {"code", t.code}, {"name", t.name}, {"discount_rate", t.discount_rate}, {"sort", t.sort}});
    }
    return FakeReply::ok(list);
  });
  // Serves both routes. With no capture (POST) it creates a tier; with a capture (PUT) it updates
  // the caller's tier of that id.
  auto save_tier = [&m](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    if (text_at(body, "name").empty()) return FakeReply::refuse("等级名称不能为空");
    std::lock_guard lock(m.mu);
    MallState::Tier* tier = nullptr;
    if (!r.captures.empty()) {
      for (auto& t : m.tiers) {
        if (t.id == captured_id(r) && t.account_id == who.account_id) tier = &t;
      }
      if (tier == nullptr) return FakeReply::refuse("等级不存在");
    } else {
      m.tiers.push_back({m.next_id++, who.account_id, "", "", 0, 0});
      // Taking the address of back() is fine here because nothing else is pushed before the
      // handler returns.
      tier = &m.tiers.back();
    }
    tier->code = text_at(body, "code");
    tier->name = text_at(body, "name");
    // discount_rate is kept when absent on update. code and sort are always overwritten, becoming
    // "" or 0.
    if (body.contains("discount_rate")) tier->discount_rate = number_at(body, "discount_rate");
    tier->sort = int_at(body, "sort");
    return FakeReply::ok({{"id", tier->id}}, "保存成功");
  };
  route_signed_in("POST", "/api/mall/price/tiers", save_tier);
  route_signed_in("PUT", R"(/api/mall/price/tiers/(\d{1,18}))", save_tier);
  route_signed_in("DELETE", R"(/api/mall/price/tiers/(\d{1,18}))", [&m](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(m.mu);
    // Deleting a tier leaves relations' tier_id and stored tier prices in place.
    auto removed = std::erase_if(
        m.tiers, [&](const MallState::Tier& t) { return t.id == captured_id(r) && t.account_id == who.account_id; });
    if (removed == 0) return FakeReply::refuse("等级不存在");
    return FakeReply::ok(nullptr, "已删除");
  });
  route_signed_in("GET", "/api/mall/price/logs", [&m](const FakeRequest&, const Caller& who) {
    std::lock_guard lock(m.mu);
    Json list = Json::array();
    // Only log entries written by the caller are returned.
    for (const auto& log : m.logs) {
      if (log["account_id"] == who.account_id) list.push_back(log);
    }
    return FakeReply::ok(list);
  });

  // ---- reconciliation, settlement, after-sales (registered after the
  // order routes, so that they are tried first)
  route_signed_in("GET", "/api/mall/orders/reconcile", [&m](const FakeRequest& r, const Caller& who) {
    std::lock_guard lock(m.mu);
    Json items = Json::array();
    // Reusing orders_seen applies the same role and status filters. settled_amount is 0 for an
    // order never settled.
    for (const auto& seen : m.orders_seen(r, who.account_id)) {
      items.push_back({{"order_no", seen["order_no"]},
                       {"role", seen["role"]},
                       {"status", seen.value("status", "")},
                       {"settled_amount", number_at(seen, "settled_amount")}});
    }
    return FakeReply::ok({{"items", items}});
  });
  // The order of a request ".../orders/{no}/..." that the caller is party to.
  auto party_order = [&m](const FakeRequest& r, const Caller& who) -> Json* {
    auto segments = r.path_segments();
    // Only segments[3], the order number, is used. Callers already hold the mutex when they call
    // this.
    if (segments.size() < 5) return nullptr;
    Json* o = m.order(segments[3]);
    return o != nullptr && MallState::party_to(*o, who.account_id) ? o : nullptr;
  };
  route_signed_in("POST", "/api/mall/orders/[^/]+/settle", [&m, party_order](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    std::lock_guard lock(m.mu);
    Json* o = party_order(r, who);
    if (o == nullptr) return FakeReply::refuse("订单不存在");
    double amount = number_at(body, "amount");
    // The amount must be positive and is added to the running total: settling 30 and then 20 gives
    // 50.
    if (amount <= 0) return FakeReply::refuse("结算金额无效");
    (*o)["settled_amount"] = number_at(*o, "settled_amount") + amount;
    (*o)["settlements"].push_back({{"amount", amount}, {"note", text_at(body, "note")}, {"by", who.account_id}});
    return FakeReply::ok(nullptr, "结算成功");
  });
  route_signed_in("GET", "/api/mall/orders/[^/]+/after-sales",
                  [&m, party_order](const FakeRequest& r, const Caller& who) {
                    std::lock_guard lock(m.mu);
                    Json* o = party_order(r, who);
                    if (o == nullptr) return FakeReply::refuse("订单不存在");
                    // An order with no after-sales gives an empty array.
                    return FakeReply::ok(o->value("after_sales", Json::array()));
                  });
  route_signed_in("POST", "/api/mall/orders/[^/]+/after-sale",
                  [&m, party_order](const FakeRequest& r, const Caller& who) {
                    Json body = r.json();
                    std::lock_guard lock(m.mu);
                    Json* o = party_order(r, who);
                    if (o == nullptr) return FakeReply::refuse("订单不存在");
                    // Either party may raise an after-sale on an order in any status. It starts
                    // "open" and records who raised it.
                    Json item = {{"id", m.next_id++},
                                 {"type", text_at(body, "type")},
                                 {"note", text_at(body, "note")},
                                 {"items", body.value("items", Json::array())},
                                 {"status", "open"},
                                 {"raised_by", who.account_id}};
                    (*o)["after_sales"].push_back(item);
                    return FakeReply::ok({{"id", item["id"]}}, "售后已提交");
                  });
  route_signed_in("POST", "/api/mall/orders/[^/]+/after-sale/resolve",
                  [&m, party_order](const FakeRequest& r, const Caller& who) {
                    Json body = r.json();
                    std::lock_guard lock(m.mu);
                    Json* o = party_order(r, who);
                    if (o == nullptr) return FakeReply::refuse("订单不存在");
                    // Only the first open after-sale is resolved, by either party; more open ones
                    // need further calls.
                    if (o->contains("after_sales")) {
                      for (auto& a : (*o)["after_sales"]) {
                        if (a["status"] != "open") continue;
                        a["status"] = "resolved";
                        a["action"] = text_at(body, "action");
                        a["resolve_note"] = text_at(body, "resolve_note");
                        return FakeReply::ok(nullptr, "售后已处理");
                      }
                    }
                    return FakeReply::refuse("没有待处理的售后");
                  });

  // ---- notifications
  route_signed_in("GET", "/api/mall/notifications", [&m](const FakeRequest& r, const Caller& who) {
    auto unread = r.query.find("unread");
    // The filter applies only when the unread value is exactly "1".
    bool unread_only = unread != r.query.end() && unread->second == "1";
    std::lock_guard lock(m.mu);
    Json items = Json::array();
    for (const auto& n : m.notifications) {
      if (n["account_id"] != who.account_id || (unread_only && n["read"] == true)) continue;
      items.push_back(n);
    }
    return FakeReply::ok({{"items", items}});
  });
  route_signed_in("GET", "/api/mall/notifications/unread-count", [&m](const FakeRequest&, const Caller& who) {
    std::lock_guard lock(m.mu);
    // Counts the caller's notifications whose read flag is false.
    auto count = std::count_if(m.notifications.begin(), m.notifications.end(),
                               [&](const Json& n) { return n["account_id"] == who.account_id && n["read"] == false; });
    return FakeReply::ok({{"count", count}});
  });
  route_signed_in("POST", "/api/mall/notifications/read", [&m](const FakeRequest& r, const Caller& who) {
    Json body = r.json();
    // all must be the boolean true. Otherwise ids must be a non-empty array.
    bool all = body.is_object() && body.value("all", false) == true;
    Json ids = body.is_object() ? body.value("ids", Json::array()) : Json::array();
    if (!all && (!ids.is_array() || ids.empty())) return FakeReply::refuse("参数错误");
    std::lock_guard lock(m.mu);
    for (auto& n : m.notifications) {
      if (n["account_id"] != who.account_id) continue;
      // Ids are compared as JSON values against the caller's own notifications only. Unknown ids,
      // or ids belonging to other accounts, are silently ignored.
      if (all || std::find(ids.begin(), ids.end(), n["id"]) != ids.end()) n["read"] = true;
    }
    return FakeReply::ok(nullptr, "已标记");
  });
}

}  // namespace orlu::testing
