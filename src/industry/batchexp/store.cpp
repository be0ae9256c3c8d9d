/*
 * Reads the batch module's settings from batch_config, adds signed quantities to batch stock rows,
 * appends journal rows, and turns the alert_days text into tiers and a days-left count into an
 * alert level. The writes run through the Queryer they are given and pass database errors back
 * unchanged. The readers never fail and fall back to defaults. The tiers that parseAlertDays
 * returns are the list alertLevel searches.
 */
#include "industry/batchexp/store.h"

#include <charconv>

#include "base/clock.h"
#include "base/text.h"

namespace orlu::industry::batchexp {

Config loadConfig(db::Queryer& q) {
  Config config;
  auto rows = q.Query("SELECT key, value FROM batch_config");
  // A failed read returns the defaults whole; unknown keys are passed over.
  if (!rows) return config;
  for (const auto& row : *rows) {
    const std::string key = row.get_text(0);
    const std::string value = row.get_text(1);
    if (key == "outbound_strategy") {
      // Any other strategy text keeps the value already held, so a misspelt setting leaves "fefo"
      // in place.
      if (value == "manual" || value == "fefo") config.outbound_strategy = value;
    } else if (key == "alert_days") {
      if (!value.empty()) config.alert_days = value;
    } else if (key == "block_expired_sale") {
      // Only the exact text "0" turns the flag off; an empty or any other value turns it on.
      config.block_expired_sale = value == "0" ? 0 : 1;
    } else if (key == "require_batch_inbound") {
      config.require_batch_inbound = value == "0" ? 0 : 1;
    }
  }
  return config;
}

Status upsertBatch(db::Queryer& q, std::int64_t product_id, std::int64_t warehouse_id, const std::string& batch_no,
                   const std::string& prod_date, double quantity, double cost_price, const std::string& expire_date) {
  // On a conflict of product, warehouse and batch number the quantity is added, so a negative
  // quantity takes stock out; a new row takes the quantity as given, a negative one included.
  auto done = q.Exec(
      "INSERT INTO stock_batch (product_id, warehouse_id, batch_no, prod_date, expire_date, quantity, cost_price) "
      "VALUES (?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(product_id, warehouse_id, batch_no) DO UPDATE SET "
      "quantity = quantity + excluded.quantity, "
      "prod_date = CASE WHEN excluded.prod_date <> '' THEN excluded.prod_date ELSE prod_date END, "
      "expire_date = CASE WHEN excluded.expire_date <> '' THEN excluded.expire_date ELSE expire_date END, "
      "cost_price = CASE WHEN excluded.cost_price > 0 THEN excluded.cost_price ELSE cost_price END, "
      "updated_at = datetime('now','localtime')",
      {product_id, warehouse_id, batch_no, prod_date, expire_date, quantity, cost_price});
  if (!done) return std::unexpected(done.error());
  return {};
}

Status write_journal(db::Queryer& q, const JournalRow& row) {
  auto done = q.Exec(
      "INSERT INTO stock_batch_log (biz_type, biz_id, item_id, product_id, warehouse_id, batch_no, prod_date, "
      "expire_date, direction, quantity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {row.biz_type, row.biz_id, row.item_id, row.product_id, row.warehouse_id, row.batch_no, row.prod_date,
       row.expire_date, row.direction, row.quantity});
  if (!done) return std::unexpected(done.error());
  return {};
}

std::vector<std::int64_t> parseAlertDays(std::string_view text) {
  std::vector<std::int64_t> tiers;
  std::size_t start = 0;
  // Uses <= so that the piece after the last comma is read, even when it is empty.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string piece = trim_space(text.substr(start, comma - start));
    start = comma + 1;
    // An optional sign, then digits; what follows the digits is ignored.
    std::string_view digits = piece;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Empty pieces, pieces without leading digits and numbers too large for int64 are skipped.
    if (ec != std::errc() || end == digits.data()) continue;
    // Example: "30, 7x, -5, 0" gives 30 and 7: "7x" stops at the x, "-5" is negative and 0 is not
    // above 0.
    if (!negative && value > 0) tiers.push_back(value);
  }
  if (tiers.empty()) tiers = {30, 7};
  return tiers;
}

std::string alertLevel(std::int64_t days_left, const std::vector<std::int64_t>& tiers) {
  if (days_left < 0) return "expired";
  std::int64_t best = -1;
  for (auto tier : tiers) {
    // Picks the smallest tier not below days_left: with tiers 30 and 7, 5 days gives "7", 0 gives
    // "7", 10 gives "30" and 40 gives an empty text.
    if (tier >= days_left && (best < 0 || tier < best)) best = tier;
  }
  return best < 0 ? std::string() : std::to_string(best);
}

std::string today() { return local_date(now()); }

}  // namespace orlu::industry::batchexp
