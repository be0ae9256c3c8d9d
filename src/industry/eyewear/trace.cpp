/*
 * Follows goods between purchases and the orders that sell or process them, using only reads. A
 * trace first finds its starting orders with a direct condition, gathers the set of product ids on
 * their lines, and then finds orders of the other side that have a line of any of those products.
 * The id set is sorted and free of duplicates and goes into SQL as one JSON array parameter, so
 * the statement text does not grow with the number of ids.
 */
#include "industry/eyewear/trace.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

constexpr const char* kNeedStart = "请提供 supplier_id 或 product_id";
constexpr int kStartLimit = 50;
constexpr int kLinkedLimit = 100;

// A set of ids travels into a query as one bound JSON array, read there with
// json_each.
using IdSet = std::set<std::int64_t>;
constexpr const char* kInSet = " IN (SELECT value FROM json_each(?))";

// A set {3, 7} becomes "[3,7]", the text that json_each then splits back into rows.
std::string as_json_array(const IdSet& ids) { return Json(ids).dump(); }

// The condition on an order id: the order has a line of `item_table` whose
// product is in the bound set.
std::string holding_products(std::string_view item_table) {
  // For "sales_order_item" this gives " IN (SELECT order_id FROM sales_order_item WHERE product_id
  // IN (SELECT value FROM json_each(?)))", so the caller binds the array as its one parameter.
  return " IN (SELECT order_id FROM " + std::string(item_table) + " WHERE product_id" + kInSet + ")";
}

constexpr const char* kPurchaseSelect =
    "SELECT o.id AS id, ifnull(o.order_no, '') AS order_no, ifnull(o.order_date, '') AS order_date, "
    "ifnull(o.supplier_id, 0) AS supplier_id, ifnull(p.name, '') AS supplier_name "
    "FROM purchase_order o LEFT JOIN partner p ON p.id = o.supplier_id ";

// The partner's name wins over the member's; the kind says whose it is.
constexpr const char* kSalesSelect =
    "SELECT o.id AS id, ifnull(o.order_no, '') AS order_no, ifnull(o.order_date, '') AS order_date, "
    "ifnull(o.customer_id, 0) AS customer_id, ifnull(o.member_id, 0) AS member_id, "
    "CASE WHEN ifnull(c.name, '') <> '' THEN c.name WHEN ifnull(m.name, '') <> '' THEN m.name ELSE '' END "
    "AS customer_name, "
    "CASE WHEN ifnull(c.name, '') <> '' THEN 'customer' WHEN ifnull(m.name, '') <> '' THEN 'member' ELSE '' END "
    "AS customer_kind "
    "FROM sales_order o LEFT JOIN partner c ON c.id = o.customer_id LEFT JOIN vip_member m ON m.id = o.member_id ";

constexpr const char* kProcessingSelect =
    "SELECT id, ifnull(order_no, '') AS order_no, ifnull(order_date, '') AS order_date, "
    "ifnull(customer_id, 0) AS customer_id, ifnull(status, '') AS status FROM processing_order ";

// The query's rows newest first by id, at most `limit`.
std::string newest(std::string_view query, int limit) {
  // Appended after any WHERE clause; the queries it wraps all expose the order id under the name
  // id.
  return std::string(query) + " ORDER BY id DESC LIMIT " + std::to_string(limit);
}

// Adds the products of the listed orders' lines in `item_table`.
void collect_products(db::Database& db, std::string_view item_table, const Rows& orders, IdSet& into) {
  // Nothing is queried for no orders; a failed query leaves the set as it was.
  if (orders.list.empty()) return;
  IdSet ids;
  for (const auto& order : orders.list) ids.insert(order["id"].get<std::int64_t>());
  auto rows = db.Query("SELECT DISTINCT product_id FROM " + std::string(item_table) + " WHERE order_id" + kInSet,
                       {as_json_array(ids)});
  if (!rows) return;
  for (const auto& row : *rows) into.insert(row.get_int(0));
}

}  // namespace

void to_json(Json& j, const TracedPurchase& purchase) {
  j = purchase.row;
  j["items"] = purchase.items;
}

Result<ForwardTrace> TraceForward(db::Database& db, const TraceKeys& keys) {
  ForwardTrace trace;
  Rows purchases;
  // The supplier key is tested first, so with both keys the product key is ignored.
  if (keys.supplier_id > 0) {
    purchases = rows_or_empty(db, newest(std::string(kPurchaseSelect) + "WHERE o.supplier_id = ?", kStartLimit),
                              {keys.supplier_id});
  } else if (keys.product_id > 0) {
    purchases = rows_or_empty(
        db,
        newest(std::string(kPurchaseSelect) + "WHERE o.id IN (SELECT order_id FROM purchase_order_item WHERE "
                                              "product_id = ?)",
               kStartLimit),
        {keys.product_id});
  } else {
    return fail(ErrorKind::invalid_input, kNeedStart);
  }

  IdSet products;
  for (auto& row : purchases.list) {
    TracedPurchase purchase{.row = std::move(row), .items = {}};
    // One query per purchase, up to 50, for its lines.
    purchase.items = rows_or_empty(
        db,
        "SELECT i.product_id AS product_id, ifnull(p.name, '') AS product_name, ifnull(i.quantity, 0) AS quantity, "
        "ifnull(i.price, 0) AS price FROM purchase_order_item i LEFT JOIN product p ON p.id = i.product_id "
        "WHERE i.order_id = ?",
        {purchase.row["id"].get<std::int64_t>()});
    for (const auto& item : purchase.items.list) products.insert(item["product_id"].get<std::int64_t>());
    trace.purchases.push_back(std::move(purchase));
  }
  // Without any product there is nothing to link, and the sales and processing lists stay empty.
  if (products.empty()) return trace;

  // Built once and bound to both linked queries.
  const std::string set = as_json_array(products);
  trace.sales = rows_or_empty(
      db, newest(std::string(kSalesSelect) + "WHERE o.id" + holding_products("sales_order_item"), kLinkedLimit), {set});
  trace.processing_orders = rows_or_empty(
      db, newest(std::string(kProcessingSelect) + "WHERE id" + holding_products("processing_order_item"), kLinkedLimit),
      {set});
  return trace;
}

Result<Trace> TraceBackward(db::Database& db, const TraceKeys& keys) {
  Trace trace;

  Rows sales;
  if (keys.sales_id > 0) {
    // A single sale by id takes no limit; the customer and member starts take the newest 50.
    sales = rows_or_empty(db, std::string(kSalesSelect) + "WHERE o.id = ?", {keys.sales_id});
  } else if (keys.customer_id > 0) {
    sales = rows_or_empty(db, newest(std::string(kSalesSelect) + "WHERE o.customer_id = ?", kStartLimit),
                          {keys.customer_id});
  } else if (keys.member_id > 0) {
    sales =
        rows_or_empty(db, newest(std::string(kSalesSelect) + "WHERE o.member_id = ?", kStartLimit), {keys.member_id});
  }

  // Processing orders record the member they are made for; a partner id is
  // never read as a member id.
  Rows processing;
  // Chosen independently of the sales start, so a member id can start both lists at once.
  if (keys.processing_order_id > 0) {
    processing = rows_or_empty(db, std::string(kProcessingSelect) + "WHERE id = ?", {keys.processing_order_id});
  } else if (keys.member_id > 0) {
    processing = rows_or_empty(db, newest(std::string(kProcessingSelect) + "WHERE customer_id = ?", kStartLimit),
                               {keys.member_id});
  }

  IdSet products;
  collect_products(db, "sales_order_item", sales, products);
  collect_products(db, "processing_order_item", processing, products);
  trace.sales = std::move(sales);
  trace.processing_orders = std::move(processing);
  // With no key given, both start lists are empty, no product is collected and every list of the
  // result stays empty.
  if (!products.empty()) {
    trace.purchases = rows_or_empty(
        db, newest(std::string(kPurchaseSelect) + "WHERE o.id" + holding_products("purchase_order_item"), kLinkedLimit),
        {as_json_array(products)});
  }
  return trace;
}

}  // namespace orlu::industry::eyewear
