/*
 * Reads the membership figures the core asks for directly from the vip tables and hands them over
 * as the two functions of core::MemberFigures. member_names looks up names by id, and
 * member_activity gives counts and sums over a range of days. Each activity figure is its own
 * single-row query, with the range bound as ?1 and ?2.
 */
#include "pos/member_figures.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlu::pos {

namespace {

// Each for the days ?1 to ?2; the created_at bounds repeat the range as a
// text range for an index.
#define ORLU_CREATED_IN_RANGE "created_at >= ?1 AND created_at < ?2 || '~' AND date(created_at) BETWEEN ?1 AND ?2"
constexpr std::string_view kNewMembers = "SELECT COUNT(*) FROM vip_member WHERE " ORLU_CREATED_IN_RANGE;
constexpr std::string_view kRecharge =
    "SELECT COALESCE(SUM(amount), 0) FROM vip_balance_log WHERE biz_type = 'recharge' AND " ORLU_CREATED_IN_RANGE;
// Consume rows are summed negated, so movements of -30 and -20 give 50 spent.
constexpr std::string_view kConsume =
    "SELECT COALESCE(SUM(-amount), 0) FROM vip_balance_log WHERE biz_type = 'consume' AND " ORLU_CREATED_IN_RANGE;
constexpr std::string_view kPointsEarned =
    "SELECT COALESCE(SUM(points), 0) FROM vip_point_log WHERE biz_type = 'earn' AND " ORLU_CREATED_IN_RANGE;
constexpr std::string_view kPointsUsed =
    "SELECT COALESCE(SUM(-points), 0) FROM vip_point_log WHERE biz_type = 'use' AND " ORLU_CREATED_IN_RANGE;
#undef ORLU_CREATED_IN_RANGE

// The first column of the figure's one row; 0 when its read fails.
db::Value figure(db::Queryer& q, std::string_view sql, const db::Params& range) {
  auto row = q.QueryRow(sql, range);
  // A failed query or a missing row gives 0, which member_activity then reads as 0 or 0.0.
  if (!row || !*row) return db::Value(0);
  return (*row)->at(0);
}

Result<core::MemberNames> member_names(db::Queryer& q, const std::vector<std::int64_t>& ids) {
  std::string sql = "SELECT id, COALESCE(name, '') FROM vip_member WHERE id IN (";
  db::Params params;
  params.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Three ids give IN (?, ?, ?), with each id bound as its own parameter.
    sql += i == 0 ? "?" : ", ?";
    params.emplace_back(ids[i]);
  }
  sql += ")";
  auto rows = q.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  core::MemberNames names;
  // Ids that have no member row are left out of the map.
  for (const auto& r : *rows) names[r.get_int(0)] = r.get_text(1);
  return names;
}

core::MemberActivity member_activity(db::Queryer& q, const std::string& date_from, const std::string& date_to,
                                     unsigned wanted) {
  namespace want = core::member_figure;
  const db::Params range{date_from, date_to};
  core::MemberActivity a;
  // Only the figures whose bit is set in `wanted` are queried; the others keep MemberActivity's
  // defaults.
  if ((wanted & want::kNewMembers) != 0) a.new_members = figure(q, kNewMembers, range).as_int();
  if ((wanted & want::kRecharge) != 0) a.recharge_amt = figure(q, kRecharge, range).as_double();
  if ((wanted & want::kConsume) != 0) a.balance_consume = figure(q, kConsume, range).as_double();
  if ((wanted & want::kPointsEarned) != 0) a.points_earned = figure(q, kPointsEarned, range).as_int();
  if ((wanted & want::kPointsUsed) != 0) a.points_used = figure(q, kPointsUsed, range).as_int();
  return a;
}

}  // namespace

core::MemberFigures member_figures() { return {member_names, member_activity}; }

}  // namespace orlu::pos
