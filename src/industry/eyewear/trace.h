#pragma once
// Traceability: from a supplier or a product forward to the sales and
// processing orders that hold the same goods, and from a sale, a customer, a
// member or a processing order back to the purchases that brought its goods
// in. Orders of every state take part; nothing is written.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// Where a trace starts; a key of 0 or below is not given.
struct TraceKeys {
  std::int64_t supplier_id = 0;
  std::int64_t product_id = 0;
  std::int64_t customer_id = 0;
  std::int64_t member_id = 0;
  std::int64_t sales_id = 0;
  std::int64_t processing_order_id = 0;
};
ORLU_ACTION_PARAMS(TraceKeys, supplier_id, product_id, customer_id, member_id, sales_id, processing_order_id)

// Each list is rows as the database gives them: purchases (id, order_no,
// order_date, supplier_id, supplier_name), sales (id, order_no, order_date,
// customer_id, member_id, customer_name, customer_kind) and processing orders
// (id, order_no, order_date, customer_id, status). `products` stays empty.
struct Trace {
  Rows purchases;
  Rows sales;
  Rows processing_orders;
  Rows products;
};
ORLU_JSON_FIELDS(Trace, purchases, sales, processing_orders, products)

// A purchase of a forward trace: its row with its lines after it, as
// `items` (product_id, product_name, quantity, price).
struct TracedPurchase {
  Json row;
  Rows items;
};
void to_json(Json& j, const TracedPurchase& purchase);

// A forward trace: the purchases with their lines, then the orders holding
// their products.
struct ForwardTrace {
  std::vector<TracedPurchase> purchases;
  Rows sales;
  Rows processing_orders;
  Rows products;
};
ORLU_JSON_FIELDS(ForwardTrace, purchases, sales, processing_orders, products)

// From `supplier_id` (which wins) or `product_id`: the newest 50 purchases
// with their lines, then the newest 100 sales and processing orders holding a
// product of any of those purchases. Neither key above 0 answers
// "请提供 supplier_id 或 product_id".
Result<ForwardTrace> TraceForward(db::Database& db, const TraceKeys& params);

// From `sales_id`, else `customer_id`, else `member_id` (sales) and from
// `processing_order_id`, else `member_id` (processing orders): the newest 50
// of each, then the newest 100 purchases of their products, without lines.
// Always succeeds.
Result<Trace> TraceBackward(db::Database& db, const TraceKeys& params);

}  // namespace orlu::industry::eyewear
