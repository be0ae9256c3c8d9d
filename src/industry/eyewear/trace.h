#pragma once
// Traceability: from a supplier or a product forward to the sales and
// processing orders that hold the same goods, and from a sale, a customer, a
// member or a processing order back to the purchases that brought its goods
// in. Orders of every state take part; nothing is written.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::industry::eyewear {

// From `supplier_id` (which wins) or `product_id`: the newest 50 purchases
// with their lines, then the newest 100 sales and processing orders holding a
// product of any of those purchases. Neither key above 0 answers
// "请提供 supplier_id 或 product_id".
Result<Json> TraceForward(db::Database& db, const std::string& params);

// From `sales_id`, else `customer_id`, else `member_id` (sales) and from
// `processing_order_id`, else `member_id` (processing orders): the newest 50
// of each, then the newest 100 purchases of their products, without lines.
// Always succeeds.
Result<Json> TraceBackward(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
