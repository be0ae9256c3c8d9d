/*
 * Pulls the sphere and cylinder texts out of a lens-power remark with one shared pattern, then
 * looks up the SKU of a product whose first two attribute values equal those texts.
 */
#include "industry/lens_power_remark.h"

#include <re2/re2.h>

namespace orlu::industry {

namespace {

// Compiled once: at start-up, or else on first use.
const re2::RE2& lens_power_pattern() {
  static const re2::RE2 pattern(R"(SPH\s*(-?\d+(?:\.\d+)?)\s+CYL\s*(-?\d+(?:\.\d+)?))");
  return pattern;
}

}  // namespace

void prepare_lens_power_pattern() { (void)lens_power_pattern(); }

std::optional<LensPowers> parse_lens_power_remark(std::string_view remark) {
  LensPowers powers;
  // PartialMatch finds the pattern anywhere in the text and stores both capture groups as text, so
  // "SPH-1.25 CYL-0.50" gives "-1.25" and "-0.50".
  if (!re2::RE2::PartialMatch(remark, lens_power_pattern(), &powers.sphere, &powers.cylinder)) return std::nullopt;
  return powers;
}

Result<std::int64_t> sku_of_lens_power_remark(db::Queryer& q, std::int64_t product_id, std::string_view remark) {
  const auto powers = parse_lens_power_remark(remark);
  // A remark without powers is not an error: it gives 0, the same result as a lookup that finds no
  // row.
  if (!powers) return 0;
  auto row = q.QueryRow(
      "SELECT id FROM product_sku WHERE product_id = ? AND attr1_value = ? AND attr2_value = ? ORDER BY id LIMIT 1",
      {product_id, powers->sphere, powers->cylinder});
  if (!row) return std::unexpected(row.error());
  return *row ? (*row)->get_int(0) : 0;
}

}  // namespace orlu::industry
