/*
 * Builds the SQL for the record list and for the per-employee summary from one RecordFilter. A
 * condition and its bound argument are appended only for each filter field that is set. Both
 * queries share the member and date conditions through add_member_and_dates. Only the list also
 * filters by order number and status, joins the product and rule names, and keeps just the newest
 * kRecordLimit rows. The list's totals are summed in C++ over the returned rows, so they cover
 * those rows only, not every match.
 */
#include "industry/commission/records.h"

#include <string_view>
#include <utility>

#include "base/text.h"
#include "industry/action_params.h"

namespace orlu::industry::commission {

namespace {

// The cap applies to the list but not to the summary. When more rows match, those with the lowest
// ids drop out, and the list's totals drop them too.
constexpr int kRecordLimit = 500;

// The conditions of the filter's member and dates on `c.` rows.
void add_member_and_dates(const RecordFilter& f, std::string& sql, db::Params& args) {
  // A member_id of 0 or below means any employee, and an empty date leaves that side of the range
  // open.
  if (f.member_id > 0) {
    sql += " AND c.member_id = ?";
    args.emplace_back(f.member_id);
  }
  if (!f.date_from.empty()) {
    sql += " AND c.biz_date >= ?";
    args.emplace_back(f.date_from);
  }
  if (!f.date_to.empty()) {
    sql += " AND c.biz_date <= ?";
    args.emplace_back(f.date_to);
  }
}

}  // namespace

Result<RecordList> list_records(db::Database& db, const RecordFilter& f) {
  // WHERE 1 = 1 lets every added condition begin with AND. The LEFT JOINs keep a record whose
  // product or rule no longer exists, and its name then reads as ''.
  std::string sql =
      "SELECT c.id, c.biz_type, c.order_id, c.order_no, COALESCE(c.item_id, 0), COALESCE(c.product_id, 0), "
      "COALESCE(p.name, ''), c.member_id, COALESCE(c.member_name, ''), COALESCE(c.share_percent, 0), "
      "COALESCE(c.rule_id, 0), COALESCE(r.name, ''), COALESCE(c.base_type, ''), COALESCE(c.base_amount, 0), "
      "COALESCE(c.rate, 0), COALESCE(c.amount, 0), COALESCE(c.status, 0), COALESCE(c.settle_id, 0), c.biz_date, "
      "COALESCE(c.created_at, '') FROM commission_record c LEFT JOIN product p ON p.id = c.product_id "
      "LEFT JOIN commission_rule r ON r.id = c.rule_id WHERE 1 = 1";
  db::Params args;
  add_member_and_dates(f, sql, args);
  // The order number is matched with LIKE. like_pattern builds the bound pattern, and kLikeEscape
  // supplies the clause that goes after the placeholder.
  if (!f.order_no.empty()) {
    sql += " AND c.order_no LIKE ?";
    sql += kLikeEscape;
    args.emplace_back(like_pattern(f.order_no));
  }
  // The filter's default of -1 skips this condition, so the list returns both statuses.
  if (f.status == 0 || f.status == 1) {
    sql += " AND c.status = ?";
    args.emplace_back(f.status);
  }
  // The limit is a constant, so it is appended to the SQL text rather than bound as an argument.
  sql += " ORDER BY c.id DESC LIMIT " + std::to_string(kRecordLimit);
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  RecordList records;
  for (const auto& r : *rows) {
    // The positional reads follow the SELECT's column order and the field order of Record. A
    // column added to one must be added to both, at the same place.
    Record rec{r.get_int(0),     r.get_text(1),  r.get_int(2),   r.get_text(3),    r.get_int(4),
               r.get_int(5),     r.get_text(6),  r.get_int(7),   r.get_text(8),    r.get_double(9),
               r.get_int(10),    r.get_text(11), r.get_text(12), r.get_double(13), r.get_double(14),
               r.get_double(15), r.get_int(16),  r.get_int(17),  r.get_text(18),   r.get_text(19)};
    records.total_base += rec.base_amount;
    records.total_amount += rec.amount;
    records.list.push_back(std::move(rec));
  }
  return records;
}

Result<std::vector<SummaryRow>> summary(db::Database& db, const RecordFilter& f) {
  std::string sql =
      "SELECT c.member_id, COALESCE(c.member_name, ''), COALESCE(SUM(c.base_amount), 0), "
      "COALESCE(SUM(c.amount), 0), COUNT(*) FROM commission_record c WHERE 1 = 1";
  db::Params args;
  add_member_and_dates(f, sql, args);
  // Grouping by the name as well as the id splits one member_id into several rows when its records
  // carry different names.
  sql += " GROUP BY c.member_id, c.member_name ORDER BY SUM(c.amount) DESC";
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  std::vector<SummaryRow> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    list.push_back(SummaryRow{r.get_int(0), r.get_text(1), r.get_double(2), r.get_double(3), r.get_int(4)});
  }
  return list;
}

}  // namespace orlu::industry::commission
