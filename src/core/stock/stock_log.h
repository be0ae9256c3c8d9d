#pragma once
// Two read-only views of stock: the newest rows of the stock journal with
// the number and a readable label of the document that moved the stock, and
// the products whose stock over all warehouses is below their minimum.
#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::core {

// One row of the stock journal.
struct PsiStockLogItem {
  std::int64_t id = 0;
  std::string biz_type;        // as stored
  std::string biz_type_label;  // see stock_log_label
  std::int64_t biz_id = 0;
  std::string order_no;  // of the four core kinds only; empty when the document is gone
  std::int64_t product_id = 0;
  std::string product_code;
  std::string product_name;
  std::string unit;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  std::int64_t direction = 0;  // 1 into stock, -1 out of stock
  double quantity = 0;         // base units, as journalled
  double price = 0;
  double amount = 0;  // quantity × price
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiStockLogItem, id, biz_type, biz_type_label, biz_id, order_no, product_id, product_code,
                 product_name, unit, warehouse_id, warehouse_name, direction, quantity, price, amount, created_at)

// One product below its minimum stock.
struct PsiLowStockItem {
  std::int64_t product_id = 0;
  std::string product_code;
  std::string product_name;
  std::string unit;
  double current_qty = 0;  // over all warehouses, 0 without stock rows
  double min_stock = 0;
  double gap = 0;  // min_stock - current_qty
};
ORLU_JSON_FIELDS(PsiLowStockItem, product_id, product_code, product_name, unit, current_qty, min_stock, gap)

// The most rows the stock log answers.
inline constexpr int kStockLogLimit = 500;

// The readable label of a journal kind: the four core kinds have their
// names, any other kind (movements of industry modules) reads as itself.
std::string stock_log_label(std::string_view biz_type);

// The newest journal rows, at most kStockLogLimit, newest first. Each filter
// applies only when given: a product id above 0, a non-empty biz type, and
// start and end dates (YYYY-MM-DD) bounding the calendar date of the row's
// own stamp, both inclusive.
[[nodiscard]] Result<std::vector<PsiStockLogItem>> list_stock_log(db::Database& db, std::int64_t product_id,
                                                                  const std::string& biz_type,
                                                                  const std::string& start_date,
                                                                  const std::string& end_date);

// The active, stock-tracked products outside the recycle bin with a minimum
// above 0 whose stock over all warehouses is below it, the largest shortfall
// first; no row limit.
[[nodiscard]] Result<std::vector<PsiLowStockItem>> list_low_stock(db::Database& db);

// The reads, for checking their query plans.
namespace stock_log_sql {
inline constexpr std::string_view kLogSelect =
    "SELECT sl.id, sl.biz_type, COALESCE(sl.biz_id, 0) AS biz_id, COALESCE(CASE sl.biz_type "
    "WHEN 'purchase' THEN (SELECT o.order_no FROM purchase_order o WHERE o.id = sl.biz_id) "
    "WHEN 'sales' THEN (SELECT o.order_no FROM sales_order o WHERE o.id = sl.biz_id) "
    "WHEN 'adjust' THEN (SELECT o.order_no FROM stock_adjust o WHERE o.id = sl.biz_id) "
    "WHEN 'transfer' THEN (SELECT o.order_no FROM stock_transfer o WHERE o.id = sl.biz_id) END, '') AS order_no, "
    "sl.product_id, COALESCE(p.code, '') AS product_code, COALESCE(p.name, '') AS product_name, "
    "COALESCE(p.unit, '') AS unit, sl.warehouse_id, COALESCE(w.name, '') AS warehouse_name, sl.direction, "
    "COALESCE(sl.quantity, 0) AS quantity, COALESCE(sl.price, 0) AS price, "
    "COALESCE(sl.quantity, 0) * COALESCE(sl.price, 0) AS amount, COALESCE(sl.created_at, '') AS created_at "
    "FROM stock_log sl LEFT JOIN product p ON p.id = sl.product_id "
    "LEFT JOIN warehouse w ON w.id = sl.warehouse_id WHERE 1 = 1";
inline constexpr std::string_view kLowStock =
    "SELECT product_id, product_code, product_name, unit, current_qty, min_stock, "
    "min_stock - current_qty AS gap FROM ("
    "SELECT p.id AS product_id, COALESCE(p.code, '') AS product_code, COALESCE(p.name, '') AS product_name, "
    "COALESCE(p.unit, '') AS unit, COALESCE(p.min_stock, 0) AS min_stock, "
    "COALESCE((SELECT SUM(s.quantity) FROM stock s WHERE s.product_id = p.id), 0) AS current_qty "
    "FROM product p WHERE p.status = 1 AND (p.deleted_at IS NULL OR p.deleted_at = '') "
    "AND (p.track_stock IS NULL OR p.track_stock = 1) AND COALESCE(p.min_stock, 0) > 0) "
    "WHERE current_qty < min_stock ORDER BY gap DESC, product_id";
}  // namespace stock_log_sql

}  // namespace orlu::core
