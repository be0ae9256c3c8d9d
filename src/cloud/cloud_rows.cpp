/*
 * Turns the loosely typed values of cloud rows into integers, doubles and text, and cuts time
 * stamps to a comparable form. Each keyed overload looks the key up with row_value, whose static
 * null stands in for a missing key or a non-object row, then converts with the value overload.
 */
#include "cloud/cloud_rows.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "base/numbers.h"
#include "base/text.h"

namespace orlu::cloud {

const Json& row_value(const Json& row, std::string_view key) {
  // Function-local static, so the returned reference stays valid after the call.
  static const Json kNull;
  if (!row.is_object()) return kNull;
  auto it = row.find(key);
  return it == row.end() ? kNull : *it;
}

std::int64_t jInt(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    // An unsigned value above the int64 maximum gives 0 instead of wrapping.
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    // Truncates toward zero: 3.9 gives 3, -3.9 gives -3, and 1e19 gives 0.
    double d = std::trunc(v.get<double>());
    // 2^63 is the first double beyond the range.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
    return static_cast<std::int64_t>(d);
  }
  return 0;
}

std::int64_t jInt(const Json& row, std::string_view key) { return jInt(row_value(row, key)); }

double jFloat(const Json& v) { return v.is_number() ? v.get<double>() : 0.0; }

double jFloat(const Json& row, std::string_view key) { return jFloat(row_value(row, key)); }

std::string row_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_unsigned()) return fmt::format("{}", v.get<std::uint64_t>());
  if (v.is_number_integer()) return fmt::format("{}", v.get<std::int64_t>());
  if (v.is_number_float()) {
    double d = v.get<double>();
    // A whole number keeps its digits: codes, barcodes and phone numbers
    // sent as numbers must not turn into exponent form.
    if (std::isfinite(d) && d == std::trunc(d)) return fmt::format("{:.0f}", d == 0 ? 0.0 : d);
    return format_g(d);
  }
  return to_text(v);
}

std::string row_text(const Json& row, std::string_view key) { return row_text(row_value(row, key)); }

// Only a blank deleted_at means not deleted; a number such as 0 turns into "0" and so counts as
// deleted.
bool cloudDeleted(const Json& row) { return !trim_space(row_text(row, "deleted_at")).empty(); }

std::string normTime(std::string_view text) {
  std::string out = trim_space(text);
  // Only the first "T" is replaced, and cutting at 19 bytes drops fractions and zone suffixes.
  if (auto t = out.find('T'); t != std::string::npos) out[t] = ' ';
  if (out.size() > 19) out.resize(19);
  return out;
}

}  // namespace orlu::cloud
