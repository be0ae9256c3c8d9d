/*
 * Builds one filtered query over the union of purchase payments, sales payments and partner fund
 * records, reads its rows by position into PsiFundFlow values, and sums their amounts into
 * money-in and money-out totals that are rounded once at the end. Filters are appended to kFlows
 * in a fixed order, and each one's bound value is pushed onto params in that same order, so
 * placeholders and values line up.
 */
#include "core/finance/fund_flows.h"

#include <string_view>
#include <utility>

#include "base/numbers.h"

namespace orlu::core {

namespace {

// The three sources of money movements as one row set. Payments whose order
// is gone, and payments of any other biz type, are not part of it.
constexpr std::string_view kFlows =
    "SELECT * FROM ("
    "SELECT r.id AS id, 'order' AS source, 'purchase' AS biz_type, r.order_id AS order_id, "
    "COALESCE(o.order_no, '') AS order_no, COALESCE(o.supplier_id, 0) AS partner_id, "
    "COALESCE(p.name, '') AS partner_name, 'out' AS direction, COALESCE(r.amount, 0) AS amount, "
    "COALESCE(r.pay_method, '') AS pay_method, '' AS purpose, COALESCE(r.pay_date, '') AS flow_date, "
    "COALESCE(r.remark, '') AS remark, COALESCE(r.operator_name, '') AS operator_name, "
    "COALESCE(r.created_at, '') AS created_at "
    "FROM payment_record r JOIN purchase_order o ON o.id = r.order_id LEFT JOIN partner p ON p.id = o.supplier_id "
    "WHERE r.biz_type = 'purchase' "
    "UNION ALL "
    "SELECT r.id, 'order', 'sales', r.order_id, COALESCE(o.order_no, ''), COALESCE(o.customer_id, 0), "
    "COALESCE(p.name, ''), 'in', COALESCE(r.amount, 0), COALESCE(r.pay_method, ''), '', COALESCE(r.pay_date, ''), "
    "COALESCE(r.remark, ''), COALESCE(r.operator_name, ''), COALESCE(r.created_at, '') "
    "FROM payment_record r JOIN sales_order o ON o.id = r.order_id LEFT JOIN partner p ON p.id = o.customer_id "
    "WHERE r.biz_type = 'sales' "
    "UNION ALL "
    "SELECT f.id, 'partner', 'fund', 0, '', f.partner_id, COALESCE(p.name, ''), COALESCE(f.direction, ''), "
    "COALESCE(f.amount, 0), COALESCE(f.pay_method, ''), COALESCE(f.purpose, ''), COALESCE(f.fund_date, ''), "
    "COALESCE(f.remark, ''), COALESCE(f.operator_name, ''), COALESCE(f.created_at, '') "
    "FROM partner_fund_record f LEFT JOIN partner p ON p.id = f.partner_id"
    ") WHERE 1 = 1";

}  // namespace

Result<PsiFundFlowResult> list_fund_flows(db::Database& db, const PsiFundFlowQuery& query) {
  // kFlows ends in WHERE 1 = 1 so every filter present can be added as an AND clause. The outer
  // select exposes the aliases of the first union branch, which is why partner_id, direction and
  // flow_date can be filtered by name.
  std::string sql(kFlows);
  db::Params params;
  if (query.partner_id > 0) {
    sql += " AND partner_id = ?";
    params.emplace_back(query.partner_id);
  }
  if (query.direction == "in" || query.direction == "out") {
    sql += " AND direction = ?";
    params.emplace_back(query.direction);
  }
  if (!query.start_date.empty()) {
    sql += " AND flow_date >= ?";
    params.emplace_back(query.start_date);
  }
  if (!query.end_date.empty()) {
    sql += " AND flow_date <= ?";
    params.emplace_back(query.end_date);
  }
  // The same pattern is bound three times, once per placeholder; a search of ab becomes %ab% and
  // matches a row where any of the three columns contains it.
  if (!query.search.empty()) {
    const std::string like = "%" + query.search + "%";
    sql += " AND (partner_name LIKE ? OR order_no LIKE ? OR purpose LIKE ?)";
    params.insert(params.end(), {like, like, like});
  }
  sql += " ORDER BY flow_date DESC, created_at DESC";

  auto rows = db.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  PsiFundFlowResult result;
  for (const auto& row : *rows) {
    // The positions follow the column order of kFlows and the field order of PsiFundFlow; a column
    // added to one must be added to the other at the same place.
    PsiFundFlow flow{row.get_int(0),   row.get_text(1),  row.get_text(2),  row.get_int(3),    row.get_text(4),
                     row.get_int(5),   row.get_text(6),  row.get_text(7),  row.get_double(8), row.get_text(9),
                     row.get_text(10), row.get_text(11), row.get_text(12), row.get_text(13),  row.get_text(14)};
    // Any direction other than in, including an empty one coalesced from a fund record, counts
    // toward total_out.
    if (flow.direction == "in") {
      result.total_in += flow.amount;
    } else {
      result.total_out += flow.amount;
    }
    result.list.push_back(std::move(flow));
  }
  // The sums are rounded, not each amount: 0.1 + 0.2 sums to 0.30000000000000004 and is reported
  // as 0.3.
  result.total_in = round2(result.total_in);
  result.total_out = round2(result.total_out);
  return result;
}

}  // namespace orlu::core
