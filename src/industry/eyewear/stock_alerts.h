#pragma once
// Stock alerts of lens products: per product, when its SKU stock counts as too
// low (the series together or each SKU) and how many days before expiry a SKU
// is flagged; and the evaluation of the active settings.
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::industry::eyewear {

// Every setting, newest first, with its product's name.
Result<Json> ListStockAlertConfigs(db::Database& db, const std::string& params);

// Creates the product's setting or replaces its values (it keeps its id).
// Parameters that do not decode, or no product, answer
// "参数错误：需要 product_id".
Status SaveStockAlertConfig(db::Database& db, const std::string& params);

// {id}: deletes one setting, also when there was none.
Status DeleteStockAlertConfig(db::Database& db, const std::string& params);

// The current alerts of the active settings: series total and variety, SKUs
// below their minimum, and SKUs in stock that expire soon or have expired.
Result<Json> GetStockAlerts(db::Database& db, const std::string& params);

}  // namespace orlu::industry::eyewear
