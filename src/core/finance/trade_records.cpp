/*
 * Reads a partner's purchase and sales orders with two queries into one vector and sorts it by
 * date and id. A failure of either query is answered as a storage error whose message names which
 * list failed.
 */
#include "core/finance/trade_records.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace orlu::core {

namespace {

// Appends the rows of one kind of order, or answers the failure of the query.
Status read_orders(db::Database& db, std::string_view sql, std::int64_t partner_id, const char* kind,
                   std::vector<PsiPartnerTradeRecord>& out) {
  // partner_id is bound to the single placeholder, which is matched against supplier_id or
  // customer_id depending on the query.
  auto rows = db.Query(sql, {partner_id});
  if (!rows) return std::unexpected(rows.error());
  for (const auto& row : *rows) {
    // The positions follow the select lists, which both queries share in the same order, and the
    // field order of PsiPartnerTradeRecord after kind.
    out.push_back(PsiPartnerTradeRecord{kind, row.get_int(0), row.get_text(1), row.get_text(2), row.get_double(3),
                                        row.get_double(4), row.get_int(5), row.get_int(6), row.get_text(7)});
  }
  return {};
}

}  // namespace

Result<std::vector<PsiPartnerTradeRecord>> partner_trade_records(db::Database& db, std::int64_t partner_id) {
  std::vector<PsiPartnerTradeRecord> records;
  auto purchases = read_orders(db,
                               "SELECT id, order_no, order_date, COALESCE(total_amount, 0), COALESCE(paid_amount, 0), "
                               "COALESCE(audit_status, 0), COALESCE(payment_status, 0), COALESCE(created_at, '') "
                               "FROM purchase_order WHERE supplier_id = ? ORDER BY id DESC LIMIT 500",
                               partner_id, "purchase", records);
  if (!purchases) return fail(ErrorKind::storage, "查询采购单失败: " + purchases.error().message);
  auto sales = read_orders(db,
                           "SELECT id, order_no, order_date, COALESCE(total_amount, 0), COALESCE(paid_amount, 0), "
                           "COALESCE(audit_status, 0), COALESCE(payment_status, 0), COALESCE(created_at, '') "
                           "FROM sales_order WHERE customer_id = ? ORDER BY id DESC LIMIT 500",
                           partner_id, "sale", records);
  if (!sales) return fail(ErrorKind::storage, "查询销售单失败: " + sales.error().message);
  // Dates compare as strings, which orders YYYY-MM-DD values correctly. When a purchase and a sale
  // share both date and id, the stable sort keeps the purchase first, because it was appended
  // first.
  std::stable_sort(records.begin(), records.end(), [](const PsiPartnerTradeRecord& a, const PsiPartnerTradeRecord& b) {
    if (a.order_date != b.order_date) return a.order_date > b.order_date;
    return a.order_id > b.order_id;
  });
  return records;
}

}  // namespace orlu::core
