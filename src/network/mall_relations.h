#pragma once
// Marketplace relations between merchants ("线上友商"): requests, acceptance,
// price tiers of a relation, and the local partners of accepted relations.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_json.h"
#include "db/queryer.h"
#include "network/mall_request.h"

namespace orlu {

// One relation of the relation list's `items`, as far as the program reads
// it; the interface reads the rest of the reply.
struct relationListItem {
  std::int64_t status = 0;  // 1: accepted
  std::string other_name;
  std::string other_shop_name;
  std::string other_no;  // the other merchant's number
};
ORLU_CLOUD_FIELDS(relationListItem, status, other_name, other_shop_name, other_no)

// GET /api/mall/relation/list: the user's relations, incoming and outgoing.
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_list();
// GET /api/mall/relation/lookup?no=: the account behind a merchant or phone number.
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_lookup(const std::string& no);
// POST /api/mall/relation/apply {shop_no, alias}.
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_apply(const std::string& shop_no, const std::string& alias);
// POST /api/mall/relation/apply {merchant_no, alias}.
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_apply_by_no(const std::string& merchant_no,
                                                                    const std::string& alias);
// POST /api/mall/relation/{id}/accept, POST .../reject, DELETE /api/mall/relation/{id}.
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_accept(std::int64_t id);
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_reject(std::int64_t id);
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_delete(std::int64_t id);
// PUT /api/mall/relation/{id}/tier {tier_id}.
[[nodiscard]] Result<cloud::ServiceReply> mall_relation_set_tier(std::int64_t id, std::int64_t tier_id);

// The id of the partner type of online friends (code "online_friend"): found
// by code, else the type named "线上友商" given that code, else created
// ("线上友商", sort order 100, built in). 0 when it can be neither found nor
// created.
std::int64_t ensureOnlineFriendType(db::Queryer& q);

// Makes every accepted relation (status 1, merchant number not empty) of the
// relation list a partner of the open book: a partner whose code is the
// number counts as linked; otherwise one is added (code the number, name the
// shop name, else the account name, else the number; remark "线上友商 " and
// the number). Both kinds are linked to the online-friend type. Answers
// the counts {added, linked}. Runs of the process take turns, so that two
// runs at once add a friend once.
struct FriendSync {
  int added = 0;
  int linked = 0;
};
ORLU_JSON_FIELDS(FriendSync, added, linked)
[[nodiscard]] Result<FriendSync> sync_friend_partners();

}  // namespace orlu
