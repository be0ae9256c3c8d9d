#pragma once
// The module's settings for this book (the settlement cycle) and the
// settlement period a business date falls in.
#include <string>
#include <string_view>

#include "db/database.h"
#include "industry/plugin.h"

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

ActionResult get_config(db::Database& db, const std::string& params);
ActionResult save_config(db::Database& db, const std::string& params);

}  // namespace orlu::industry::commission
