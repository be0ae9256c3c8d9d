#pragma once
// The stock ledger: per product and warehouse the quantity on hand in the
// product's base unit and its moving-average cost per base unit (`stock`),
// and the journal of the movements of the documents in effect (`stock_log`).
//
// Documents change stock only through these functions, inside their own
// transaction: `psiUpdateStockE` once per stock-tracked line (the caller then
// writes the line's journal row), `psiReverseStock` to undo every journal row
// of a document before it is unapproved, rewritten or deleted.
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "db/queryer.h"

namespace orlu::core {

// The ledger stores and compares quantities rounded to this many decimals:
// far finer than any shop's unit, and coarse enough that the binary error of
// decimal quantities (0.3 - 0.1 - 0.2) never refuses a sale of what is on
// hand nor shows in a message.
inline constexpr int kQuantityDecimals = 9;
// `quantity` rounded half away from zero to kQuantityDecimals decimals; a
// quantity too large to carry that many decimals, and one that is not
// finite, unchanged.
double ledger_quantity(double quantity);

// A line's unit factor as the ledger counts it: 0 or less counts as 1.
inline double unit_factor(double factor) { return factor > 0 ? factor : 1; }
// A line's quantity in base units: quantity × factor (0 or less counting as 1).
inline double base_quantity(double quantity, double factor) { return quantity * unit_factor(factor); }
// A line's price per base unit: price ÷ factor when the factor is above 0.
inline double base_price(double price, double factor) { return factor > 0 ? price / factor : price; }

// Books one movement of `quantity` base units (positive into stock, negative
// out) at `cost` per base unit; the movement and the new quantity are
// rounded by ledger_quantity. The first movement of a pair creates its row
// with that quantity and cost, also for an outflow. Otherwise an inflow that
// leaves the quantity above 0 averages the cost in (the old quantity with its
// sign); every other movement keeps the cost. Answers the database's error.
[[nodiscard]] Status psiUpdateStockE(db::Queryer& tx, std::int64_t product_id, std::int64_t warehouse_id,
                                     double quantity, double cost);

// Undoes every journal row of the document (`biz_type`, `biz_id`): the
// quantities go back (the new quantity rounded by ledger_quantity), the rows
// are deleted and each pair's cost is replayed.
// A pair without a stock row is left without one. Answers the first failing
// statement's error; the caller rolls back.
[[nodiscard]] Status psiReverseStock(db::Queryer& tx, std::string_view biz_type, std::int64_t biz_id);

// Journal types of inflows that come back at the cost already on hand (goods
// a customer returns or trades in): they are journaled at price 0, and the
// replay adds their quantity without averaging that 0 into the cost.
bool keeps_cost_on_replay(std::string_view biz_type);

// Replays the pair's journal from 0 and writes the replayed cost when the
// replayed quantity matches the stored one within 1e-6; otherwise, and on any
// failure, the cost keeps its value.
void psiRecalcCost(db::Queryer& tx, std::int64_t product_id, std::int64_t warehouse_id);

// The warehouse a new order falls back to: the lowest id marked default, else
// the lowest id, else 0 (status not considered).
std::int64_t psiDefaultWarehouseID(db::Queryer& db);

// The journal reads, for checking their query plans.
namespace ledger_sql {
inline constexpr std::string_view kDocumentJournal =
    "SELECT product_id, warehouse_id, direction, quantity FROM stock_log WHERE biz_type = ? AND biz_id = ? ORDER BY id";
inline constexpr std::string_view kPairJournal =
    "SELECT direction, quantity, price, biz_type FROM stock_log WHERE product_id = ? AND warehouse_id = ? ORDER BY id";
}  // namespace ledger_sql

}  // namespace orlu::core
