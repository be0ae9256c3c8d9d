/*
 * Keeps the stock table, which holds a quantity and a moving average cost for each product and
 * warehouse pair, in step with the stock_log journal. psiUpdateStockE applies one movement and
 * averages the cost on inflows. psiReverseStock takes a document's journaled movements back out,
 * deletes those rows, then has psiRecalcCost replay each affected pair's remaining journal to
 * rebuild its cost. Stored quantities are rounded to nine decimals through ledger_quantity.
 */
#include "core/stock/stock_ledger.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orlu::core {

double ledger_quantity(double quantity) {
  static constexpr double kScale = 1e9;
  static_assert(kQuantityDecimals == 9);
  // Beyond this the scaled quantity has no fraction left to round.
  static constexpr double kLargest = 9e6;
  // NaN also fails this test and is returned unrounded. 9e6 × 1e9 is already close to 2^53, so
  // larger values are returned as they are.
  if (!(std::abs(quantity) < kLargest)) return quantity;
  return std::round(quantity * kScale) / kScale;
}

Status psiUpdateStockE(db::Queryer& tx, std::int64_t product_id, std::int64_t warehouse_id, double quantity,
                       double cost) {
  auto row = tx.QueryRow("SELECT quantity, cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                         {product_id, warehouse_id});
  if (!row) return std::unexpected(row.error());
  quantity = ledger_quantity(quantity);
  // A first movement creates the row with the quantity and cost as given, even when the quantity
  // is negative.
  if (!*row) {
    auto inserted = tx.Exec("INSERT INTO stock (product_id, warehouse_id, quantity, cost_price) VALUES (?, ?, ?, ?)",
                            {product_id, warehouse_id, quantity, cost});
    if (!inserted) return std::unexpected(inserted.error());
    return {};
  }
  const double old_quantity = (*row)->get_double(0);
  double new_cost = (*row)->get_double(1);
  const double new_quantity = ledger_quantity(old_quantity + quantity);
  // Only an inflow that leaves positive stock changes the average. For 10 at 2 plus 5 at 3, (20 +
  // 15) / 15 ≈ 2.333. Outflows keep the cost.
  if (quantity > 0 && new_quantity > 0) {
    new_cost = (new_cost * old_quantity + cost * quantity) / new_quantity;
  }
  auto updated = tx.Exec(
      "UPDATE stock SET quantity = ?, cost_price = ?, updated_at = datetime('now','localtime') "
      "WHERE product_id = ? AND warehouse_id = ?",
      {new_quantity, new_cost, product_id, warehouse_id});
  if (!updated) return std::unexpected(updated.error());
  return {};
}

Status psiReverseStock(db::Queryer& tx, std::string_view biz_type, std::int64_t biz_id) {
  auto rows = tx.Query(ledger_sql::kDocumentJournal, {biz_type, biz_id});
  if (!rows) return std::unexpected(rows.error());
  // The change of each pair: an inflow is taken out again; any other row (a
  // return line's negative quantity included) is put back.
  std::map<std::pair<std::int64_t, std::int64_t>, double> changes;
  // Columns: product, warehouse, direction, quantity. Summing per pair means one stock update per
  // pair, whatever the number of lines.
  for (const auto& r : *rows) {
    const double quantity = r.get_double(3);
    changes[{r.get_int(0), r.get_int(1)}] += r.get_int(2) == 1 ? -quantity : quantity;
  }
  for (const auto& [pair, change] : changes) {
    const auto& [product_id, warehouse_id] = pair;
    auto row =
        tx.QueryRow("SELECT quantity FROM stock WHERE product_id = ? AND warehouse_id = ?", {product_id, warehouse_id});
    if (!row) return std::unexpected(row.error());
    // A pair with no stock row is skipped, so nothing is created to reverse.
    if (!*row) continue;
    auto updated = tx.Exec("UPDATE stock SET quantity = ? WHERE product_id = ? AND warehouse_id = ?",
                           {ledger_quantity((*row)->get_double(0) + change), product_id, warehouse_id});
    if (!updated) return std::unexpected(updated.error());
  }
  // The journal rows are deleted before the recalculation, so the replay sees only the movements
  // that remain.
  auto deleted = tx.Exec("DELETE FROM stock_log WHERE biz_type = ? AND biz_id = ?", {biz_type, biz_id});
  if (!deleted) return std::unexpected(deleted.error());
  // A recalculation that cannot finish leaves the stored cost as it was and does not fail the
  // reversal.
  for (const auto& [pair, change] : changes) psiRecalcCost(tx, pair.first, pair.second);
  return {};
}

bool keeps_cost_on_replay(std::string_view biz_type) {
  // An inflow of these kinds adds quantity during a replay but leaves the running cost unchanged.
  return biz_type == "exchange_return" || biz_type == "trade_in_old";
}

void psiRecalcCost(db::Queryer& tx, std::int64_t product_id, std::int64_t warehouse_id) {
  double quantity = 0;
  double cost = 0;
  // Columns: direction, quantity, price, biz_type. Inflows are averaged in, and every other row
  // takes its quantity out without changing the cost.
  auto replayed = tx.query_each(ledger_sql::kPairJournal, {product_id, warehouse_id}, [&](const db::Row& r) -> Status {
    const double row_quantity = r.get_double(1);
    if (r.get_int(0) == 1) {
      const double next = quantity + row_quantity;
      if (next > 0 && !keeps_cost_on_replay(r.get_text(3))) {
        cost = (quantity * cost + r.get_double(2) * row_quantity) / next;
      }
      quantity = next;
    } else {
      quantity -= row_quantity;
    }
    return {};
  });
  // A replay that fails leaves the cost untouched.
  if (!replayed) return;
  auto stored =
      tx.QueryRow("SELECT quantity FROM stock WHERE product_id = ? AND warehouse_id = ?", {product_id, warehouse_id});
  if (!stored || !*stored) return;
  // Stock that came without journal rows: the journal cannot explain the cost.
  if (std::abs((*stored)->get_double(0) - quantity) > 1e-6) return;
  (void)tx.Exec("UPDATE stock SET cost_price = ? WHERE product_id = ? AND warehouse_id = ?",
                {cost, product_id, warehouse_id});
}

std::int64_t psiDefaultWarehouseID(db::Queryer& db) {
  // Prefers the lowest id marked as default, then the lowest id of any warehouse, and answers 0
  // when neither query yields a row.
  auto marked = db.QueryRow("SELECT MIN(id) FROM warehouse WHERE is_default = 1");
  if (marked && *marked && (*marked)->get_int(0) > 0) return (*marked)->get_int(0);
  auto lowest = db.QueryRow("SELECT MIN(id) FROM warehouse");
  if (lowest && *lowest) return (*lowest)->get_int(0);
  return 0;
}

}  // namespace orlu::core
