#pragma once
// The stock on hand per product and warehouse with its value, for the stock
// query page.
#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::core {

// One stock row; the texts are empty when the product or warehouse is missing.
struct PsiStockItem {
  std::int64_t product_id = 0;
  std::string product_code;
  std::string product_name;
  std::string spec;
  std::string unit;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  double quantity = 0;     // base units
  double cost_price = 0;   // moving-average unit cost
  double stock_value = 0;  // quantity × cost_price
};
ORLU_JSON_FIELDS(PsiStockItem, product_id, product_code, product_name, spec, unit, warehouse_id, warehouse_name,
                 quantity, cost_price, stock_value)

// Every stock row whose quantity is not 0, negative ones included, by
// product name (rows without a product first); not paged and not filtered by
// the product's status, recycle bin or stock tracking. A non-empty keyword
// keeps the rows whose product name or code is LIKE "%" + keyword + "%", the
// keyword taken as given (its own "%" and "_" match only themselves).
[[nodiscard]] Result<std::vector<PsiStockItem>> list_stock(db::Database& db, const std::string& keyword);

// The read, for checking its query plan.
namespace stock_list_sql {
inline constexpr std::string_view kSelect =
    "SELECT s.product_id, COALESCE(p.code, '') AS product_code, COALESCE(p.name, '') AS product_name, "
    "COALESCE(p.spec, '') AS spec, COALESCE(p.unit, '') AS unit, s.warehouse_id, "
    "COALESCE(w.name, '') AS warehouse_name, s.quantity, COALESCE(s.cost_price, 0) AS cost_price, "
    "s.quantity * COALESCE(s.cost_price, 0) AS stock_value "
    "FROM stock s LEFT JOIN product p ON p.id = s.product_id LEFT JOIN warehouse w ON w.id = s.warehouse_id "
    "WHERE s.quantity <> 0";
}  // namespace stock_list_sql

}  // namespace orlu::core
