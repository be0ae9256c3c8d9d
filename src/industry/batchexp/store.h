#pragma once
// The batch stock, its journal and the settings, shared by the batch actions
// and the document hooks. Every routine takes a `db::Queryer&`, so that it
// runs inside the caller's transaction when there is one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"
#include "industry/action_params.h"

namespace orlu::industry::batchexp {

// The module's settings; a key without a stored row keeps its default.
struct Config {
  std::string outbound_strategy = "fefo";  // "fefo" or "manual"
  std::string alert_days = "30,7";         // alert tiers in days, comma-separated
  std::int64_t block_expired_sale = 1;
  std::int64_t require_batch_inbound = 1;
};
ORLU_JSON_FIELDS(Config, outbound_strategy, alert_days, block_expired_sale, require_batch_inbound)
ORLU_ACTION_PARAMS(Config, outbound_strategy, alert_days, block_expired_sale, require_batch_inbound)

// The settings as stored; the defaults for whatever cannot be read. Never fails.
Config loadConfig(db::Queryer& q);

// Adds `quantity` (signed, base units) to the batch of a product in a
// warehouse, creating the row with the given values when it is missing. An
// existing row takes only non-empty dates and a unit cost above 0.
[[nodiscard]] Status upsertBatch(db::Queryer& q, std::int64_t product_id, std::int64_t warehouse_id,
                                 const std::string& batch_no, const std::string& prod_date, double quantity,
                                 double cost_price, const std::string& expire_date);

// One row of the batch movement journal.
struct JournalRow {
  std::string biz_type;  // "purchase", "sales", "adjust", "transfer" or "batch_adjust"
  std::int64_t biz_id = 0;
  std::int64_t item_id = 0;
  std::int64_t product_id = 0;
  std::int64_t warehouse_id = 0;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  int direction = 1;  // +1 into the batch, -1 out of it
  double quantity = 0;
};
[[nodiscard]] Status write_journal(db::Queryer& q, const JournalRow& row);

// The alert tiers of an "alert_days" text: each comma-separated piece's
// leading whole number when above 0, in order; 30 and 7 when none is.
std::vector<std::int64_t> parseAlertDays(std::string_view text);
// "expired" below 0 days; else the smallest tier reaching the days left, as
// text; empty when none does.
std::string alertLevel(std::int64_t days_left, const std::vector<std::int64_t>& tiers);

// Today's local date, YYYY-MM-DD.
std::string today();

}  // namespace orlu::industry::batchexp
