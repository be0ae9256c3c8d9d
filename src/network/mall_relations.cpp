/*
 * Wraps the marketplace relation calls and turns accepted relations into partners of the open
 * book. Every relation call goes through mall_request, and the relation path is built from the id.
 * sync_friend_partners fetches the list first and only then takes the process-wide sync mutex. It
 * then makes one write transaction in which the online-friend type is ensured and each accepted
 * relation is found by code or added, and linked to that type.
 */
#include "network/mall_relations.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <utility>

#include "books/current_book.h"
#include "db/tx_helpers.h"
#include "network/mall_request.h"

namespace orlu {

namespace {

// The data object of the list reply; only `items` is read.
struct relationList {
  std::vector<relationListItem> items;
};
ORLU_CLOUD_FIELDS(relationList, items)

std::string relation_path(std::int64_t id) { return fmt::format("/api/mall/relation/{}", id); }

// The first row's first column as an id; none when there is no row or the
// query fails.
std::optional<std::int64_t> first_id(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto row = q.QueryRow(sql, params);
  // `!row` is a failed query and `!*row` an empty result; both give no id, so callers cannot tell
  // them apart.
  if (!row || !*row) return std::nullopt;
  return (*row)->get_int(0);
}

// The partner page's refresh and the link dialog may sync at the same time;
// partner codes are not unique, so two runs at once would add a friend twice.
std::mutex& friend_sync_mutex() {
  // A function-local static is built once, on first use, and is shared by every call in the
  // process.
  static std::mutex mu;
  return mu;
}

}  // namespace

Result<cloud::ServiceReply> mall_relation_list() { return mall_request("GET", "/api/mall/relation/list"); }

Result<cloud::ServiceReply> mall_relation_lookup(const std::string& no) {
  // Escaped as a query value, so a number holding "&" or "=" stays one value.
  return mall_request("GET", "/api/mall/relation/lookup?no=" + cloud::query_escape(no));
}

Result<cloud::ServiceReply> mall_relation_apply(const std::string& shop_no, const std::string& alias) {
  Json body = {{"shop_no", shop_no}, {"alias", alias}};
  return mall_request("POST", "/api/mall/relation/apply", &body);
}

// Same endpoint as mall_relation_apply; only the key of the body differs.
Result<cloud::ServiceReply> mall_relation_apply_by_no(const std::string& merchant_no, const std::string& alias) {
  Json body = {{"merchant_no", merchant_no}, {"alias", alias}};
  return mall_request("POST", "/api/mall/relation/apply", &body);
}

Result<cloud::ServiceReply> mall_relation_accept(std::int64_t id) {
  // The id is formatted in decimal and needs no escaping, e.g. 7 gives
  // "/api/mall/relation/7/accept".
  return mall_request("POST", relation_path(id) + "/accept");
}

Result<cloud::ServiceReply> mall_relation_reject(std::int64_t id) {
  return mall_request("POST", relation_path(id) + "/reject");
}

Result<cloud::ServiceReply> mall_relation_delete(std::int64_t id) { return mall_request("DELETE", relation_path(id)); }

Result<cloud::ServiceReply> mall_relation_set_tier(std::int64_t id, std::int64_t tier_id) {
  Json body = {{"tier_id", tier_id}};
  return mall_request("PUT", relation_path(id) + "/tier", &body);
}

std::int64_t ensureOnlineFriendType(db::Queryer& q) {
  if (auto id = first_id(q, "SELECT id FROM partner_type WHERE code = ? ORDER BY id LIMIT 1", {"online_friend"})) {
    return *id;
  }
  // A type matched only by name gets the code stamped on it, so the next call finds it in the
  // first lookup; the update's result is ignored and the id is returned either way.
  if (auto id = first_id(q, "SELECT id FROM partner_type WHERE name = ? ORDER BY id LIMIT 1", {"线上友商"})) {
    (void)q.Exec("UPDATE partner_type SET code = ? WHERE id = ?", {"online_friend", *id});
    return *id;
  }
  auto inserted = q.Exec("INSERT INTO partner_type (code, name, sort_order, built_in) VALUES (?, ?, 100, 1)",
                         {"online_friend", "线上友商"});
  // A failed insert answers 0, which makes the sync skip linking.
  return inserted ? inserted->last_insert_id : 0;
}

Result<FriendSync> sync_friend_partners() {
  auto db = books::psiGetDB();
  if (!db) return std::unexpected(db.error());
  db::Database& q = **db;

  auto resp = mallReq("GET", "/api/mall/relation/list");
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  std::vector<relationListItem> items;
  // Data that is no relation list leaves `items` empty: the run adds nothing and answers {0, 0}
  // rather than failing.
  if (auto list = cloud::read_strict<relationList>(resp->data)) items = std::move(list->items);

  // Taken after the request, so two runs may fetch at once, but only one at a time reads and
  // writes the book.
  std::lock_guard lock(friend_sync_mutex());
  // The lookups and the additions share one write transaction, so that a run
  // of another process on the same book either has added its friends before
  // or waits until this one has.
  int added = 0;
  int linked = 0;
  auto synced = db::in_transaction(q, [&](db::Tx& tx) -> Status {
    // Called with the transaction, so the type it may create is written together with the
    // partners.
    const std::int64_t type_id = ensureOnlineFriendType(tx);
    for (const auto& item : items) {
      if (item.status != 1 || item.other_no.empty()) continue;
      std::int64_t partner_id = 0;
      // Codes may repeat; ORDER BY id makes the oldest partner with the code the one linked.
      auto found = tx.QueryRow("SELECT id FROM partner WHERE code = ? ORDER BY id LIMIT 1", {item.other_no});
      if (!found) continue;  // unreadable: adding could make a second partner
      if (*found) {
        partner_id = (*found)->get_int(0);
        ++linked;
      } else {
        // E.g. an empty shop name and the account name "A" give the name "A"; both empty give the
        // merchant number.
        const std::string& name = !item.other_shop_name.empty() ? item.other_shop_name
                                  : !item.other_name.empty()    ? item.other_name
                                                                : item.other_no;
        auto inserted = tx.Exec("INSERT INTO partner (code, name, remark, status) VALUES (?, ?, ?, 1)",
                                {item.other_no, name, "线上友商 " + item.other_no});
        // A failed insert skips this relation without ending the transaction, and it is counted in
        // neither total.
        if (!inserted) continue;
        partner_id = inserted->last_insert_id;
        ++added;
      }
      if (type_id >= 1 && partner_id >= 1) {
        (void)tx.Exec("INSERT OR IGNORE INTO partner_type_link (partner_id, type_id) VALUES (?, ?)",
                      {partner_id, type_id});
      }
    }
    return {};
  });
  if (!synced) return std::unexpected(synced.error());
  // E.g. three accepted relations, one of which already has a partner with its code, answer {2,
  // 1}.
  return FriendSync{added, linked};
}

}  // namespace orlu
