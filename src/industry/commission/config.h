#pragma once
// The module's settings for this book (the settlement cycle) and the
// settlement period a business date falls in.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"

namespace orlu::industry::commission {

// The stored value of `key`, or `fallback` when the row is missing, its value
// is empty or it cannot be read.
std::string config_value(db::Queryer& q, std::string_view key, std::string_view fallback);

struct Period {
  std::string from;  // YYYY-MM-DD, first day
  std::string to;    // YYYY-MM-DD, last day
};

// The configured settlement period that contains `date` (YYYY-MM-DD; a text
// that does not read as a date stands for today).
Period periodRange(db::Queryer& q, std::string_view date);

// The settlement cycle as the settings page shows it: "week", "month",
// "quarter" or "custom", and the days of a custom cycle as text.
struct CycleConfig {
  std::string settle_cycle;
  std::string settle_cycle_days;
};
ORLU_JSON_FIELDS(CycleConfig, settle_cycle, settle_cycle_days)

struct ConfigParams {
  std::string settle_cycle;
  std::int64_t settle_cycle_days = 0;
};
ORLU_ACTION_PARAMS(ConfigParams, settle_cycle, settle_cycle_days)

Result<CycleConfig> get_config(db::Database& db);
Status save_config(db::Database& db, const ConfigParams& p);

}  // namespace orlu::industry::commission
