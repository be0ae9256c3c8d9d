#pragma once
// Business dates as texts: year, month and day joined by hyphens
// ("2024-05-01"), the form every document and batch date is stored in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlu {

// Whether `text` is exactly a valid calendar date written YYYY-MM-DD.
bool is_ymd(std::string_view text);

// The date `days` calendar days after `ymd` (before it when negative), or
// no value when `ymd` is not a valid YYYY-MM-DD date or the result falls
// outside the years 0000 to 9999.
std::optional<std::string> add_days(std::string_view ymd, std::int64_t days);

}  // namespace orlu
