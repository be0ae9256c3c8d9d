#pragma once
// Sales orders: goods sold to a customer from one warehouse, optionally for
// a member and shared by salesmen; lines with a negative quantity are
// returns. Saved unapproved and editable while unapproved; approval issues
// the stock, unapproval puts it back; deletion works in either state. After
// an approval, unapproval or deletion has committed, the member's totals,
// wallet and the order's commission follow; their failures only add
// warnings to the successful outcome.
#include <cstdint>
#include <string>
#include <vector>

#include "core/orders/order_outcome.h"
#include "core/orders/order_records.h"
#include "db/database.h"

namespace orlu::core {

// At most the 200 newest headers, narrowed by keyword (number or customer
// name) and by the operator's data scope.
Result<std::vector<PsiSalesOrder>> list_sales_orders(db::Database& db, const std::string& keyword);
// One order with its lines, salesmen and batch allocations; "订单不存在".
Result<PsiSalesOrder> get_sales_order(db::Database& db, std::int64_t id);
// Checks lines and salesmen, rounds the lines, resolves names (creating what
// is missing, outside the transaction), numbers and stamps a new order, and
// writes header, salesmen, lines and batch allocations in one transaction.
// The order as saved.
Result<Saved<PsiSalesOrder>> save_sales_order(db::Database& db, PsiSalesOrder order);
// Tests each tracked line against the stock before any moves, issues the
// tracked lines (returns come back in at the current cost), journals them
// and books batches, in one transaction; then recomputes the member and the
// commission. An order approved already is refused as a conflict.
Result<Committed> approve_sales_order(db::Database& db, std::int64_t id);
// Undoes the order's stock and batch movements; then recomputes the member,
// reverses the member's wallet movements of the order and claws back the
// commission.
Result<Committed> unapprove_sales_order(db::Database& db, std::int64_t id);
// Deletes the order whatever its status, its movements undone first; its
// payments remain. After the commit the member's wallet movements of the
// order are reversed, the member recomputed and the commission clawed back.
Result<Committed> delete_sales_order(db::Database& db, std::int64_t id);

// The order's salesmen in stored order; an empty list when none or when the
// query fails.
std::vector<PsiSalesSalesman> psiLoadOrderSalesmen(db::Queryer& db, std::int64_t order_id);

}  // namespace orlu::core
