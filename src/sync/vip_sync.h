#pragma once
// The membership half of master-data synchronisation: levels and members
// pushed to the service, with the cloud ids and member numbers it gives
// them. The pull takes over no rows yet, without a request.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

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
// Number of cloud rows taken over.
int pullVipMapped(db::Queryer& q, std::string_view token);

}  // namespace orlu::sync
