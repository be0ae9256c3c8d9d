#pragma once
// The membership half of master-data synchronisation: levels and members
// pushed to the service, with the cloud ids and member numbers it gives
// them, and the service's levels and members merged back into the book.
// Stored value, points and spending never go up; they come down with a
// member whose cloud copy is newer.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"
#include "sync/master_pull.h"

namespace orlu::sync {

struct pushVipLevel {
  std::int64_t local_id = 0;
  std::string name;
  double threshold = 0;
  double discount = 100;
  double point_rate = 1;
  std::string color;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(pushVipLevel, local_id, name, threshold, discount, point_rate, color, sort_order)

struct pushVipMember {
  std::int64_t local_id = 0;
  std::int64_t cloud_id = 0;  // from the id map, 0 when none
  std::string member_no;
  std::string card_no;
  std::string name;
  std::string phone;
  std::int64_t gender = 0;
  std::string birthday;
  std::string wechat;
  std::int64_t level_local_id = 0;
  std::int64_t level_locked = 0;
  std::string tags;
  std::string id_card_no;
  std::string remark;
  std::int64_t status = 1;
  std::string source = "manual";
  std::string updated_at;
};
ORLU_JSON_FIELDS(pushVipMember, local_id, cloud_id, member_no, card_no, name, phone, gender, birthday, wechat,
                 level_local_id, level_locked, tags, id_card_no, remark, status, source, updated_at)

// The request body of the membership push: {levels, members}, every level
// and every member each time (balances, points and spending never go up),
// an empty list as null; null when the book has neither.
Json vip_push_body(db::Queryer& q);

// Sends all levels and members to "/api/sync/vip/push" and records the pairs
// of the reply's `level_map` and `member_map` under "vip_level" and
// "vip_member"; each member named in `member_no_map` takes the number the
// service gave it, unless another member already carries that number.
// Answers the number of pairs recorded; nothing to send: 0 without a
// request. Errors: the transport's or the refusal's message.
[[nodiscard]] Result<int> pushVipMaster(db::Queryer& q, std::string_view token);

// The service's levels merged in order: a paired level takes the cloud's
// name, threshold, discount, point rate, colour and sort order every time; an
// unpaired one is paired with the local level of the same name, else
// inserted. A discount of 0 or less (or none) is stored as 100. Rows without
// id or name and rows the service marks deleted are passed over. Answers the
// rows taken over (updated, matched or inserted).
int merge_vip_levels(db::Queryer& q, const Json& rows);
// The service's members merged in order: a paired member takes the cloud's
// values, its wallet columns included, only when the cloud's `updated_at` is
// strictly newer; an unpaired one is paired unchanged with the local member of
// the same phone, else of the same member number (not counted), else
// inserted. The cloud level becomes its local partner, 0 when unpaired. Rows
// without id, name or member number and rows the service marks deleted are
// passed over. Answers the rows applied or inserted.
int merge_vip_members(db::Queryer& q, const Json& rows);
// Fetches and merges "vip_level", then "vip_member"; the sum of both counts.
// The levels are merged as merge_in_one_transaction merges them (a failed
// transaction counts 0); a member's statements each stand on their own.
int pullVipMapped(db::Queryer& q, const PullRequest& req);

}  // namespace orlu::sync
