/*
 * Reads every local level and member into push records, posts them in one request, then writes
 * back the cloud ids and member numbers the reply assigns. On the way down, each service row is
 * applied to the local partner named in the id map; failing that, it is paired with a local row
 * found by name, phone or member number, or inserted. Levels must be merged before members,
 * because a member's cloud level_id resolves to a local level only through pairs the level merge
 * records.
 */
#include "sync/vip_sync.h"

#include <vector>

#include "base/text.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_rows.h"
#include "db/master_map.h"
#include "sync/master_push.h"
#include "sync/push_rows.h"

namespace orlu::sync {

namespace {

// The COALESCE defaults match a default-built pushVipLevel, so a NULL column goes up as threshold
// 0, discount 100, point rate 1 and sort order 0.
std::vector<pushVipLevel> local_levels(db::Queryer& q) {
  return read_rows_or_empty(
      q,
      "SELECT id, name, COALESCE(threshold, 0), COALESCE(discount, 100), COALESCE(point_rate, 1), "
      "COALESCE(color, ''), COALESCE(sort_order, 0) FROM vip_level",
      [](const db::Row& r) {
        // Positional: the aggregate fills fields in declaration order from the SELECT's column
        // order, so reordering either the SQL or the struct shifts values silently.
        return pushVipLevel{r.get_int(0),    r.get_text(1), r.get_double(2), r.get_double(3),
                            r.get_double(4), r.get_text(5), r.get_int(6)};
      });
}

// The correlated subquery takes the member's cloud id from master_map, 0 when unpaired; LIMIT 1
// takes a single row if several map rows name the same local id.
std::vector<pushVipMember> local_members(db::Queryer& q) {
  return read_rows_or_empty(
      q,
      "SELECT m.id, COALESCE((SELECT mm.cloud_id FROM master_map mm WHERE mm.table_name = 'vip_member' "
      "AND mm.local_id = m.id LIMIT 1), 0), m.member_no, COALESCE(m.card_no, ''), m.name, COALESCE(m.phone, ''), "
      "COALESCE(m.gender, 0), COALESCE(m.birthday, ''), COALESCE(m.wechat, ''), COALESCE(m.level_id, 0), "
      "COALESCE(m.level_locked, 0), COALESCE(m.tags, ''), COALESCE(m.id_card_no, ''), COALESCE(m.remark, ''), "
      "COALESCE(m.status, 1), COALESCE(m.source, 'manual'), COALESCE(m.updated_at, '') FROM vip_member m",
      [](const db::Row& r) {
        pushVipMember m;
        m.local_id = r.get_int(0);
        m.cloud_id = r.get_int(1);
        m.member_no = r.get_text(2);
        m.card_no = r.get_text(3);
        m.name = r.get_text(4);
        m.phone = r.get_text(5);
        m.gender = r.get_int(6);
        m.birthday = r.get_text(7);
        m.wechat = r.get_text(8);
        m.level_local_id = r.get_int(9);
        m.level_locked = r.get_int(10);
        m.tags = r.get_text(11);
        m.id_card_no = r.get_text(12);
        m.remark = r.get_text(13);
        m.status = r.get_int(14);
        m.source = r.get_text(15);
        m.updated_at = r.get_text(16);
        return m;
      });
}

// The numbers the service gave: an entry counts when its key reads as a
// local id above 0 and its number is a text that is not empty. A number
// another member carries is refused by the table and the member keeps its own.
void take_member_numbers(db::Queryer& q, const Json& numbers) {
  // A missing or non-object member_no_map leaves every member number as it is.
  if (!numbers.is_object()) return;
  for (auto it = numbers.begin(); it != numbers.end(); ++it) {
    // reply_key_id yields 0 for a key that does not read as a number, and the check below skips
    // it.
    const std::int64_t local_id = reply_key_id(it.key());
    if (local_id <= 0 || !it.value().is_string()) continue;
    const std::string number = it.value().get<std::string>();
    // The member_no <> ? clause skips a member that already carries the number. The update's
    // result is discarded, so a refused entry does not stop the remaining ones.
    if (number.empty()) continue;
    (void)q.Exec("UPDATE vip_member SET member_no = ? WHERE id = ? AND member_no <> ?", {number, local_id, number});
  }
}

}  // namespace

// Both reads turn a failed query into an empty list, so a book whose tables cannot be read yields
// null and pushVipMaster sends nothing.
Json vip_push_body(db::Queryer& q) {
  auto levels = local_levels(q);
  auto members = local_members(q);
  if (levels.empty() && members.empty()) return nullptr;
  // Example: a book with two levels and no members gives {levels: [two records], members: null}.
  return {{"levels", list_or_null(levels)}, {"members", list_or_null(members)}};
}

Result<int> pushVipMaster(db::Queryer& q, std::string_view token) {
  Json body = vip_push_body(q);
  if (body.is_null()) return 0;
  auto data = post_push("/api/sync/vip/push", body, token);
  // A failed post touches no map and takes no numbers, so the stored pairs stay as they were.
  if (!data) return std::unexpected(data.error());
  int pairs = record_reply_map(q, cloud::row_value(*data, "level_map"), "vip_level");
  pairs += record_reply_map(q, cloud::row_value(*data, "member_map"), "vip_member");
  // Member numbers are keyed by local id, not through the member map, and are not counted in the
  // answer.
  take_member_numbers(q, cloud::row_value(*data, "member_no_map"));
  return pairs;
}

int merge_vip_levels(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    const std::int64_t cloud_id = cloud::jInt(row, "id");
    const std::string name = trim_space(cloud::row_text(row, "name"));
    // A level the service deleted must not come back, nor overwrite the local one.
    if (cloud_id == 0 || name.empty() || cloud::cloudDeleted(row)) continue;
    const double threshold = cloud::jFloat(row, "threshold");
    double discount = cloud::jFloat(row, "discount");
    if (discount <= 0) discount = 100;
    const double point_rate = cloud::jFloat(row, "point_rate");
    const std::string color = cloud::row_text(row, "color");
    const std::int64_t sort_order = cloud::jInt(row, "sort_order");
    // A paired level is overwritten in place and counted only when changed_row accepts the
    // update's result.
    if (auto local = db::mapGetLocal(q, "vip_level", cloud_id)) {
      if (changed_row(q.Exec("UPDATE vip_level SET name=?, threshold=?, discount=?, point_rate=?, color=?, "
                             "sort_order=? WHERE id=?",
                             {name, threshold, discount, point_rate, color, sort_order, *local}))) {
        ++count;
      }
      continue;
    }
    // found_id looks up a same-named local level first; match_or_insert receives that match (or
    // none) along with the insert, and the count rises only when it reports success.
    if (match_or_insert(q, "vip_level", cloud_id, found_id(q, "SELECT id FROM vip_level WHERE name=? LIMIT 1", {name}),
                        "INSERT INTO vip_level (name, threshold, discount, point_rate, color, sort_order) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {name, threshold, discount, point_rate, color, sort_order})) {
      ++count;
    }
  }
  return count;
}

int merge_vip_members(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    const std::int64_t cloud_id = cloud::jInt(row, "id");
    const std::string name = trim_space(cloud::row_text(row, "name"));
    const std::string member_no = trim_space(cloud::row_text(row, "member_no"));
    // A member the service deleted must neither come back nor overwrite the
    // stored value and points of the local one.
    if (cloud_id == 0 || name.empty() || member_no.empty() || cloud::cloudDeleted(row)) continue;
    const std::string phone = trim_space(cloud::row_text(row, "phone"));
    const std::string card_no = trim_space(cloud::row_text(row, "card_no"));
    const std::string updated_at = trim_space(cloud::row_text(row, "updated_at"));
    const std::int64_t cloud_level = cloud::jInt(row, "level_id");
    // Example: a member whose cloud level was skipped above for an empty name, or never sent, gets
    // level 0 rather than a wrong local level.
    const std::int64_t level_id = cloud_level == 0 ? 0 : db::mapGetLocal(q, "vip_level", cloud_level).value_or(0);
    // The columns an update and an insert write, in this order.
    db::Params values = {member_no,
                         card_no,
                         name,
                         phone,
                         cloud::jInt(row, "gender"),
                         cloud::row_text(row, "birthday"),
                         cloud::row_text(row, "wechat"),
                         level_id,
                         cloud::jInt(row, "level_locked"),
                         cloud::jFloat(row, "balance"),
                         cloud::jInt(row, "points"),
                         cloud::jFloat(row, "total_spent"),
                         cloud::row_text(row, "tags"),
                         cloud::row_text(row, "id_card_no"),
                         cloud::row_text(row, "remark"),
                         cloud::jInt(row, "status"),
                         updated_at};

    if (auto local = db::mapGetLocal(q, "vip_member", cloud_id)) {
      // When cloud_row_newer declines, the local member stays untouched and uncounted, wallet
      // columns included.
      if (!cloud_row_newer(q, "SELECT COALESCE(updated_at, '') FROM vip_member WHERE id=?", *local, updated_at)) {
        continue;
      }
      // The local id goes last to bind the WHERE id=? after the seventeen SET values.
      values.push_back(*local);
      (void)q.Exec(
          "UPDATE vip_member SET member_no=?, card_no=?, name=?, phone=?, gender=?, birthday=?, wechat=?, level_id=?, "
          "level_locked=?, balance=?, points=?, total_spent=?, tags=?, id_card_no=?, remark=?, status=?, "
          "updated_at=? WHERE id=?",
          values);
      // The count rises whatever the update's outcome, which is not checked.
      ++count;
      continue;
    }
    std::optional<std::int64_t> match;
    // Phone is tried only when the cloud row has one, so an empty phone never matches local
    // members stored with an empty phone.
    if (!phone.empty()) match = found_id(q, "SELECT id FROM vip_member WHERE phone=? LIMIT 1", {phone});
    if (!match) match = found_id(q, "SELECT id FROM vip_member WHERE member_no=? LIMIT 1", {member_no});
    if (match) {
      // Only the pair is recorded; the matched member's own values, wallet included, are not
      // overwritten.
      db::mapRecord(q, "vip_member", cloud_id, *match);
      continue;
    }
    // source fills the insert's eighteenth column; the update path never writes it.
    values.push_back(cloud::row_text(row, "source"));
    // Both lookups have already failed here, so no match is passed and the row can only be
    // inserted.
    if (match_or_insert(q, "vip_member", cloud_id, std::nullopt,
                        "INSERT INTO vip_member (member_no, card_no, name, phone, gender, birthday, wechat, level_id, "
                        "level_locked, balance, points, total_spent, tags, id_card_no, remark, status, updated_at, "
                        "source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        values)) {
      ++count;
    }
  }
  return count;
}

// Levels go first so that members' level ids can be mapped to local levels within the same pull.
int pullVipMapped(db::Queryer& q, const PullRequest& req) {
  int count = merge_in_one_transaction(q, fetchTable(req, "vip_level"), merge_vip_levels).value_or(0);
  count += merge_vip_members(q, fetchTable(req, "vip_member"));
  return count;
}

}  // namespace orlu::sync
