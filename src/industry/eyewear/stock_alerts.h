#pragma once
// Stock alerts of lens products: per product, when its SKU stock counts as too
// low (the series together or each SKU) and how many days before expiry a SKU
// is flagged; and the evaluation of the active settings.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

// Every setting, newest first, with its product's name.
Result<Rows> ListStockAlertConfigs(db::Database& db);

struct AlertConfig {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string alert_mode;
  std::int64_t series_min_total = 0;
  std::int64_t series_min_variety = 0;
  std::int64_t sku_min_qty = 0;
  std::int64_t expiry_warn_days = 0;
  std::int64_t is_active = 0;
  std::string created_at;
};
ORLU_ACTION_PARAMS(AlertConfig, id, product_id, product_name, alert_mode, series_min_total, series_min_variety,
                   sku_min_qty, expiry_warn_days, is_active, created_at)

// The refusal of a setting's parameters that do not decode (whatever is
// wrong in them), and of a setting of no product.
inline constexpr char kNeedProduct[] = "参数错误：需要 product_id";

// How the entry of SaveStockAlertConfig reads its parameters: as the
// module's rule, but any decoding error is refused with kNeedProduct alone.
inline constexpr ParamRule kAlertConfigRule{ParamRule::Refusal::kAlone, kNeedProduct, IntegerRule::kWrittenWhole};

// Creates the product's setting or replaces its values (it keeps its id);
// no product (0 or below) answers kNeedProduct.
Status SaveStockAlertConfig(db::Database& db, const AlertConfig& params);

// {id}: deletes one setting, also when there was none.
Status DeleteStockAlertConfig(db::Database& db, const RecordId& params);

// One current alert of an active setting. Every alert names its `type`
// ("series_total", "series_variety", "sku_low", "expiry") and its product;
// the other fields are written only for the kinds that have them:
//   series_total:   current (stock, a number), threshold
//   series_variety: current (SKUs in stock, an integer), threshold
//   sku_low:        sku_id, sku_attrs ("sph cyl"), current, threshold
//   expiry:         sku_id, sku_attrs (sph), batch_no, days_left, expiry_date, current
struct StockAlert {
  std::string type;
  std::int64_t product_id = 0;
  std::string product_name;
  std::optional<std::int64_t> sku_id;
  std::optional<std::string> sku_attrs;
  std::optional<std::string> batch_no;
  std::optional<int> days_left;
  std::optional<std::string> expiry_date;
  std::variant<double, std::int64_t> current = 0.0;
  std::optional<std::int64_t> threshold;
};
// The keys in the order of the fields; absent fields are left out.
void to_json(Json& j, const StockAlert& alert);

// The current alerts of the active settings: series total and variety, SKUs
// below their minimum, and SKUs in stock that expire soon or have expired.
Result<std::vector<StockAlert>> GetStockAlerts(db::Database& db);

}  // namespace orlu::industry::eyewear
