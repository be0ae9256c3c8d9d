#pragma once
// The price history of products: prices recorded by hand or by peer
// transfers (`price_history`), merged with the prices of the counted lines of
// purchase and sales orders (order status 1, price above 0), and the alerts
// on purchase prices that run away.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "db/queryer.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

// Records one price in the caller's transaction, stamped with the local time;
// nothing for product 0 or a price of 0 or less. A failing insert fails the
// caller's transaction.
[[nodiscard]] Status recordPriceTx(db::Queryer& tx, std::int64_t product_id, std::string_view price_type,
                                   std::string_view source, double price);

struct PricePoint {
  std::int64_t product_id = 0;
  std::string price_type;
  double price = 0;
  std::string source;
  std::string recorded_at;
};
ORLU_JSON_FIELDS(PricePoint, product_id, price_type, price, source, recorded_at)

struct PriceAlert {
  std::int64_t product_id = 0;
  std::string product_name;
  std::string alert_type;
  double latest_price = 0;
  double ref_price = 0;
  std::string message;
};
ORLU_JSON_FIELDS(PriceAlert, product_id, product_name, alert_type, latest_price, ref_price, message)

struct PriceRecordParams {
  std::int64_t product_id = 0;
  std::string price_type;
  double price = 0;
  std::string source;
  std::string recorded_at;  // read, not used: the row is stamped now
};
ORLU_ACTION_PARAMS(PriceRecordParams, product_id, price_type, price, source, recorded_at)

struct PriceHistoryParams {
  std::int64_t product_id = 0;
  std::string price_type;
  std::int64_t days = 0;
};
ORLU_ACTION_PARAMS(PriceHistoryParams, product_id, price_type, days)

struct PriceAlertParams {
  std::int64_t days = 0;
};
ORLU_ACTION_PARAMS(PriceAlertParams, days)

// {product_id, price, price_type, source} → records one price by hand
// ("manual", "手动记录" when not given).
Status record_price(db::Database& db, const PriceRecordParams& p);
// {product_id, price_type, days} → the product's prices of the window (90
// days by default), oldest first.
Result<std::vector<PricePoint>> get_price_history(db::Database& db, const PriceHistoryParams& p);
// {days} → per product bought in the window, an alert when its latest
// purchase price runs 20% above the window's average or above its last
// selling price.
Result<std::vector<PriceAlert>> get_price_alerts(db::Database& db, const PriceAlertParams& p);

}  // namespace orlu::industry::digital
