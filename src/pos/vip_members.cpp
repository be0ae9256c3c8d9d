/*
 * Reads, searches, saves and changes member records in the book reached through psiVipDB, and
 * keeps each member's total spending and automatic level in step with approved sales orders. Every
 * read goes through query_members, which appends a caller's WHERE tail to kVipMemberSelect and
 * turns each row into a member with scanVipMember. Saving runs the uniqueness checks, the
 * automatic level, the choice of member number and the write in one transaction. A new member gets
 * a T-prefixed clock number while a cloud session is stored, and the next M-number otherwise.
 * Recalculation sums the member's approved, active sales orders and, unless the level is locked,
 * moves the member to the level vip_auto_level gives for that sum.
 */
#include "pos/vip_members.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/text.h"
#include "cloud/session.h"
#include "db/database.h"
#include "db/tx_helpers.h"
#include "pos/vip_book.h"
#include "pos/vip_levels.h"

namespace orlu::pos {

// Column order here is the index order scanVipMember reads, so a column added or moved must change
// both. The COALESCEs set what a missing value reads as: discount 100 for a member without a
// level, status 1, source 'manual', and empty text or zero otherwise.
const char* const kVipMemberSelect =
    "SELECT m.id, m.member_no, COALESCE(m.card_no, ''), m.name, COALESCE(m.phone, ''), COALESCE(m.gender, 0), "
    "COALESCE(m.birthday, ''), COALESCE(m.wechat, ''), COALESCE(m.level_id, 0), COALESCE(l.name, ''), "
    "COALESCE(m.level_locked, 0), COALESCE(l.discount, 100), COALESCE(m.balance, 0), COALESCE(m.points, 0), "
    "COALESCE(m.total_spent, 0), COALESCE(m.tags, ''), COALESCE(m.id_card_no, ''), COALESCE(m.remark, ''), "
    "COALESCE(m.status, 1), COALESCE(m.source, 'manual'), COALESCE(m.created_at, ''), COALESCE(m.updated_at, '') "
    "FROM vip_member m LEFT JOIN vip_level l ON l.id = m.level_id";

// Reads by position: index 0 is m.id, 11 the level's discount and 21 updated_at. The gender,
// level_locked and status integers are narrowed to int.
PsiVipMember scanVipMember(const db::Row& row) {
  PsiVipMember m;
  m.id = row.get_int(0);
  m.member_no = row.get_text(1);
  m.card_no = row.get_text(2);
  m.name = row.get_text(3);
  m.phone = row.get_text(4);
  m.gender = static_cast<int>(row.get_int(5));
  m.birthday = row.get_text(6);
  m.wechat = row.get_text(7);
  m.level_id = row.get_int(8);
  m.level_name = row.get_text(9);
  m.level_locked = static_cast<int>(row.get_int(10));
  m.discount = row.get_double(11);
  m.balance = row.get_double(12);
  m.points = row.get_int(13);
  m.total_spent = row.get_double(14);
  m.tags = row.get_text(15);
  m.id_card_no = row.get_text(16);
  m.remark = row.get_text(17);
  m.status = static_cast<int>(row.get_int(18));
  m.source = row.get_text(19);
  m.created_at = row.get_text(20);
  m.updated_at = row.get_text(21);
  return m;
}

namespace {

// The WHERE tail is appended as it is, so it must begin with a space. A failing query returns its
// error and no partial list.
Result<std::vector<PsiVipMember>> query_members(db::Queryer& db, std::string_view where, const db::Params& params) {
  auto rows = db.Query(std::string(kVipMemberSelect) + std::string(where), params);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PsiVipMember> members;
  members.reserve(rows->size());
  for (const auto& row : *rows) members.push_back(scanVipMember(row));
  return members;
}

// The optionally signed decimal integer at the start of `text`, reading up
// to the first character that does not belong to it; none when there is no
// digit or the number does not fit.
std::optional<std::int64_t> leading_int(std::string_view text) {
  // The sign is taken off before from_chars, which does not accept '+'. For example, "+12ab" gives
  // 12, "-7" gives -7, and both "x5" and "" give none.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return negative ? -value : value;
}

// Refuses as a conflict when the query yields a row: another member holds the value.
Status conflict_if_row(db::Queryer& q, std::string_view sql, const db::Params& params, const char* refusal) {
  return db::refuse_if_row(q, sql, params, refusal, ErrorKind::conflict);
}

}  // namespace

// Each filter adds its condition and its parameters in the same order, which keeps the
// placeholders aligned with params. "1=1" lets every condition begin with AND.
Result<std::vector<PsiVipMember>> vip_member_list(std::string keyword, std::int64_t level_id, int status,
                                                  std::string tag) {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  std::string where = " WHERE 1=1";
  db::Params params;
  keyword = trim_space(keyword);
  if (!keyword.empty()) {
    where +=
        " AND (m.name LIKE ? ESCAPE '\\' OR m.phone LIKE ? ESCAPE '\\' OR m.member_no LIKE ? ESCAPE '\\' "
        "OR m.card_no LIKE ? ESCAPE '\\')";
    // The one pattern fills all four placeholders: name, phone, number and card number.
    const std::string pattern = like_pattern(keyword);
    params.insert(params.end(), {pattern, pattern, pattern, pattern});
  }
  // Through the COALESCE, level 0 matches members whose level is null as well as those whose level
  // is 0.
  if (level_id >= 0) {
    where += " AND COALESCE(m.level_id, 0) = ?";
    params.emplace_back(level_id);
  }
  if (status >= 0) {
    where += " AND COALESCE(m.status, 1) = ?";
    params.emplace_back(status);
  }
  tag = trim_space(tag);
  // Both the stored tags and the tag are wrapped in commas, so only whole entries match. Tag "vip"
  // matches tags "a,vip" as ",a,vip,", but it does not match "vips".
  if (!tag.empty()) {
    where += " AND (',' || COALESCE(m.tags, '') || ',') LIKE ? ESCAPE '\\'";
    params.emplace_back(like_pattern("," + tag + ","));
  }
  where += " ORDER BY m.id DESC LIMIT 1000";
  return query_members(**db, where, params);
}

Result<std::vector<PsiVipMember>> vip_find(std::string text) {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  text = trim_space(text);
  std::vector<PsiVipMember> found;
  if (text.empty()) return found;
  std::set<std::int64_t> ids;
  // The text is not empty, so the conditions on empty numbers change nothing;
  // they let the partial phone and card indexes be used.
  auto exact = query_members(**db,
                             " WHERE m.status = 1 AND ((m.phone = ?1 AND m.phone <> '') OR m.member_no = ?1 "
                             "OR (m.card_no = ?1 AND m.card_no <> '')) ORDER BY m.id",
                             {text});
  // Only active members (status 1) are found. A failing exact query adds nothing, and the partial
  // search still runs.
  for (const auto& member : exact.value_or(std::vector<PsiVipMember>{})) {
    ids.insert(member.id);
    found.push_back(member);
  }
  auto partial = query_members(**db,
                               " WHERE m.status = 1 AND (m.name LIKE ?1 ESCAPE '\\' OR m.phone LIKE ?1 ESCAPE '\\' "
                               "OR m.member_no LIKE ?1 ESCAPE '\\' OR m.card_no LIKE ?1 ESCAPE '\\') LIMIT 20",
                               {like_pattern(text)});
  // The set drops members that were already found exactly. The 20-row limit counts those members,
  // so fewer than 20 may be added.
  for (const auto& member : partial.value_or(std::vector<PsiVipMember>{})) {
    if (ids.insert(member.id).second) found.push_back(member);
  }
  return found;
}

namespace {

std::int64_t clock_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
}

}  // namespace

// Unlike the overload, this checks no member of the book.
std::string vipTempMemberNo() { return fmt::format("T{}", clock_nanoseconds()); }

std::string vipTempMemberNo(db::Queryer& db) {
  std::int64_t nanoseconds = clock_nanoseconds();
  // A coarse or stepped-back clock repeats a time; the next free nanosecond
  // after it is taken instead. A failing probe counts as free: the insert's
  // unique number then has the last word.
  for (;;) {
    std::string number = fmt::format("T{}", nanoseconds);
    auto taken = db::has_row(db, "SELECT 1 FROM vip_member WHERE member_no = ?", {number});
    if (!taken || !*taken) return number;
    ++nanoseconds;
  }
}

// SQLite's LIKE ignores ASCII case, so numbers beginning with a lower-case "m" are read too; the
// check on 'M' then skips them.
std::string vipNextLocalMemberNo(db::Queryer& db) {
  std::int64_t largest = 0;
  auto rows = db.Query("SELECT member_no FROM vip_member WHERE member_no LIKE 'M%'");
  if (rows) {
    for (const auto& row : *rows) {
      const std::string number = row.get_text(0);
      if (number.empty() || number.front() != 'M') continue;
      // For example, "M0007", "M12ab" and "Mx" give 7, 12 and none, so the next number is "M0013".
      // A negative number never raises largest above 0.
      auto value = leading_int(std::string_view(number).substr(1));
      // The very largest number has no successor; it is left out.
      if (value && *value < std::numeric_limits<std::int64_t>::max()) largest = std::max(largest, *value);
    }
  }
  // The width of 4 is only a minimum: after 9999 comes "M10000".
  return fmt::format("M{:04d}", largest + 1);
}

// Only an update needs vip.edit, and that check comes before the book is opened. Creating a member
// is open.
Result<PsiVipMember> vip_member_save(PsiVipMember member) {
  if (member.id != 0) ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  member.name = trim_space(member.name);
  member.phone = trim_space(member.phone);
  member.card_no = trim_space(member.card_no);
  member.id_card_no = trim_space(member.id_card_no);
  if (member.name.empty()) return fail(ErrorKind::invalid_input, "会员姓名不能为空");
  // This is decided before the transaction. A new member without a number gets a temporary
  // T-number while a cloud session is stored, and the next local M-number otherwise.
  const bool temporary_number = member.id == 0 && member.member_no.empty() && !cloud::loadSessionLocal().empty();

  // The checks, the number and the write share one write transaction, so
  // that two windows saving at once never draw the same number.
  auto saved = db::in_transaction(**db, [&](db::Tx& tx) -> Status {
    // An empty phone or card number skips its check, so any number of members may have none. The
    // id <> ? leaves the member's own row out; a new member's id 0 excludes no row.
    if (!member.phone.empty()) {
      ORLU_RETURN_IF_ERROR(conflict_if_row(tx, "SELECT 1 FROM vip_member WHERE phone = ? AND id <> ? LIMIT 1",
                                           {member.phone, member.id}, "手机号已被其他会员使用"));
    }
    if (!member.card_no.empty()) {
      ORLU_RETURN_IF_ERROR(conflict_if_row(tx, "SELECT 1 FROM vip_member WHERE card_no = ? AND id <> ? LIMIT 1",
                                           {member.card_no, member.id}, "卡号已被其他会员使用"));
    }
    // When the level is not locked, the level computed from total_spent replaces any level_id
    // passed in.
    if (member.level_locked == 0) {
      auto level = vip_auto_level(tx, member.total_spent);
      if (!level) return std::unexpected(level.error());
      member.level_id = *level;
    }
    // An update writes none of the member number, status, source, total_spent or cached balance
    // and points. A number is drawn only for an insert.
    if (member.id != 0) {
      return db::run(tx,
                     "UPDATE vip_member SET card_no = ?, name = ?, phone = ?, gender = ?, birthday = ?, wechat = ?, "
                     "level_id = ?, level_locked = ?, tags = ?, id_card_no = ?, remark = ?, "
                     "updated_at = datetime('now','localtime') WHERE id = ?",
                     {member.card_no, member.name, member.phone, member.gender, member.birthday, member.wechat,
                      member.level_id, member.level_locked, member.tags, member.id_card_no, member.remark, member.id});
    }
    if (member.member_no.empty()) member.member_no = temporary_number ? vipTempMemberNo(tx) : vipNextLocalMemberNo(tx);
    if (member.source.empty()) member.source = "manual";
    // A status of 0 on a new member becomes 1, so a member is never created frozen.
    if (member.status == 0) member.status = 1;
    auto inserted = tx.Exec(
        "INSERT INTO vip_member (member_no, card_no, name, phone, gender, birthday, wechat, level_id, level_locked, "
        "tags, id_card_no, remark, status, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {member.member_no, member.card_no, member.name, member.phone, member.gender, member.birthday, member.wechat,
         member.level_id, member.level_locked, member.tags, member.id_card_no, member.remark, member.status,
         member.source});
    if (!inserted) return std::unexpected(inserted.error());
    // The record returned is the one passed in, with the id, number, level, status and source set
    // here. Columns the book fills, such as created_at and level_name, are not read back.
    member.id = inserted->last_insert_id;
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return member;
}

Status vip_member_set_status(std::int64_t id, int status) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  // Any status other than 0 or 1 is refused, and this check comes after the permission check.
  if (status != 0 && status != 1) return fail(ErrorKind::invalid_input, "无效状态");
  return db::run(**db, "UPDATE vip_member SET status = ?, updated_at = datetime('now','localtime') WHERE id = ?",
                 {status, id});
}

Status vip_member_rebind_card(std::int64_t id, std::string card_no) {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  card_no = trim_space(card_no);
  // The check and the update share one transaction, so no other write can take the card between
  // them. An empty number skips the check.
  return db::in_transaction(**db, [&](db::Tx& tx) -> Status {
    if (!card_no.empty()) {
      ORLU_RETURN_IF_ERROR(conflict_if_row(tx, "SELECT 1 FROM vip_member WHERE card_no = ? AND id <> ? LIMIT 1",
                                           {card_no, id}, "新卡号已被其他会员使用"));
    }
    return db::run(tx, "UPDATE vip_member SET card_no = ?, updated_at = datetime('now','localtime') WHERE id = ?",
                   {card_no, id});
  });
}

Result<PsiVipMemberDetail> vip_member_get(std::int64_t id) {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  auto members = query_members(**db, " WHERE m.id = ?", {id});
  if (!members) return std::unexpected(members.error());
  if (members->empty()) return fail(ErrorKind::not_found, "会员不存在");
  // The member is moved out of the query result into the detail, and the order list starts empty.
  PsiVipMemberDetail detail{std::move(members->front()), {}};
  // Orders that cannot be read leave the list empty.
  auto rows = (*db)->Query(
      "SELECT id, order_no, order_date, total_amount, COALESCE(paid_amount, 0), COALESCE(audit_status, 0), status, "
      "created_at FROM sales_order WHERE member_id = ? ORDER BY id DESC LIMIT 200",
      {id});
  for (const auto& row : rows.value_or(std::vector<db::Row>{})) {
    detail.orders.push_back(PsiVipMemberOrder{row.get_int(0), row.get_text(1), row.get_text(2), row.get_double(3),
                                              row.get_double(4), row.get_int(5), row.get_int(6), row.get_text(7)});
  }
  return detail;
}

namespace {

// Sums paid_amount, not total_amount, over orders that are approved (audit_status 1) and active
// (status 1). An order without an audit status counts as unapproved.
void recalc_member(db::Queryer& db, std::int64_t member_id) {
  auto total = db.QueryRow(
      "SELECT COALESCE(SUM(paid_amount), 0) FROM sales_order "
      "WHERE member_id = ? AND COALESCE(audit_status, 0) = 1 AND status = 1",
      {member_id});
  // A failed read, or a failed update just below, stops here and leaves the earlier values.
  // Nothing is reported.
  if (!total || !*total) return;
  const double spent = (*total)->get_double(0);
  if (!db.Exec("UPDATE vip_member SET total_spent = ?, updated_at = datetime('now','localtime') WHERE id = ?",
               {spent, member_id})) {
    return;
  }
  auto locked = db.QueryRow("SELECT COALESCE(level_locked, 0) FROM vip_member WHERE id = ?", {member_id});
  // A locked level, or a member row that cannot be read, keeps the level as it is.
  if (!locked || !*locked || (*locked)->get_int(0) != 0) return;
  // A level that cannot be computed leaves the member's level as it is.
  auto level = vip_auto_level(db, spent);
  if (!level) return;
  (void)db.Exec("UPDATE vip_member SET level_id = ? WHERE id = ? AND COALESCE(level_id, 0) <> ?",
                {*level, member_id, *level});
}

}  // namespace

void vipRecalcMember(db::Queryer& db, std::int64_t member_id) {
  // Ids below 1 include orders without a member, which psiVipRecalcOrderMember passes on as 0.
  if (member_id < 1) return;
  // On the book's handle the total is read and written in one write
  // transaction: a recalculation that read before another order's approval
  // cannot write its older total over the newer one. On a caller's
  // transaction it already is.
  (void)db::in_own_transaction(db, [&](db::Queryer& q) -> Status {
    recalc_member(q, member_id);
    return {};
  });
}

void psiVipRecalcOrderMember(db::Queryer& db, std::int64_t sales_order_id) {
  auto row = db.QueryRow("SELECT COALESCE(member_id, 0) FROM sales_order WHERE id = ?", {sales_order_id});
  // A missing order, or one without a member, gives 0, which vipRecalcMember ignores.
  vipRecalcMember(db, row && *row ? (*row)->get_int(0) : 0);
}

}  // namespace orlu::pos
