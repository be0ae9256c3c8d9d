#pragma once
// Purchase orders: goods bought from a supplier into one warehouse. Saved
// unapproved and editable while unapproved; approval receives the stock,
// unapproval takes it out again; deletion works in either state.
#include <cstdint>
#include <string>
#include <vector>

#include "core/orders/order_outcome.h"
#include "core/orders/order_records.h"
#include "db/database.h"

namespace orlu::core {

// At most the 200 newest headers, narrowed by keyword (number or supplier
// name) and by the operator's data scope.
Result<std::vector<PsiPurchaseOrder>> list_purchase_orders(db::Database& db, const std::string& keyword);
// One order with its lines and batch allocations; "订单不存在".
Result<PsiPurchaseOrder> get_purchase_order(db::Database& db, std::int64_t id);
// Checks and rounds the lines, resolves names (creating what is missing,
// outside the transaction), numbers and stamps a new order, and writes
// header, lines and batch allocations in one transaction. The order as
// saved.
Result<Saved<PsiPurchaseOrder>> save_purchase_order(db::Database& db, PsiPurchaseOrder order);
// Receives every stock-tracked line at its price per base unit, journals it
// and books batches, in one transaction. An order approved already is
// refused as a conflict.
Result<Committed> approve_purchase_order(db::Database& db, std::int64_t id);
// Undoes the order's stock and batch movements.
Result<Committed> unapprove_purchase_order(db::Database& db, std::int64_t id);
// Deletes the order whatever its status, its movements undone first; its
// payments remain.
Result<Committed> delete_purchase_order(db::Database& db, std::int64_t id);

}  // namespace orlu::core
