#pragma once
// The lens-power remark that lens purchase lines carry, "SPH" + sphere +
// " CYL" + cylinder (for example "SPH-1.25 CYL-0.50"), and the lens SKU it
// names. Lines that arrive without a SKU id are matched to their SKU through
// it, when their stock is booked and when their goods are put away.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"

namespace orlu::industry {

// The two powers as the remark writes them.
struct LensPowers {
  std::string sphere;
  std::string cylinder;
};

// Compiles the pattern of the remark now. Start-up calls it before any
// account book opens, so that the pattern is built once, before any action.
void prepare_lens_power_pattern();

// The powers of the first lens-power remark in `remark`: "SPH", optional
// white space, a number (optional minus sign, digits, optionally a point and
// digits), at least one white-space character, "CYL", optional white space,
// a number of the same form. Case-sensitive and found anywhere in the text;
// none when there is no such remark.
std::optional<LensPowers> parse_lens_power_remark(std::string_view remark);

// The SKU of `product_id` named by the remark: the product_sku row (any
// status) with the lowest id whose first and second attribute texts equal
// the sphere and cylinder exactly as written. 0 when the remark names no
// powers or no SKU has them; the database's error when the lookup fails.
[[nodiscard]] Result<std::int64_t> sku_of_lens_power_remark(db::Queryer& q, std::int64_t product_id,
                                                            std::string_view remark);

}  // namespace orlu::industry
