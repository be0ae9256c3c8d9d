#pragma once
// What every document of the digital module shares: its daily number, the
// stock moves its completion books, and the guard that lets a document be
// completed once.
//
//   auto status = read_status(db, "assembly_order", id);      // before the transaction
//   if (status != 1) return fail(kRefusal);
//   auto done = db::in_transaction(db, [&](db::Tx& tx) -> Status {
//     ORLU_RETURN_IF_ERROR(complete_draft(tx, "assembly_order", id, kRefusal));  // first statement
//     ORLU_RETURN_IF_ERROR(move_out(tx, {"assembly", id, part, warehouse, qty, cost}));
//     ...
//   });
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"

namespace orlu::industry::digital {

// A document a save has just written: its id and its number.
struct SavedDocument {
  std::int64_t id = 0;
  std::string order_no;
};
ORLU_JSON_FIELDS(SavedDocument, id, order_no)

// The next number of a numbered table ("assembly_order", "disassembly_order",
// "peer_transfer", "peer_statement", "repair_order", "exchange_order",
// "trade_in_order"): the prefix, today's local date as eight digits and one
// more than the largest sequence of that day, at least three digits
// ("ZZ20260315001", after 999 "ZZ202603151000"). A plain read on a
// connection of its own, so it sees committed rows only and may be drawn
// while the caller holds a write transaction. Never fails: an unknown table
// or a failed read starts the day at 001.
std::string nextOrderNo(db::Database& db, std::string_view prefix, std::string_view table);

// One stock move of a completion and its journal row. Quantities are in the
// product's base unit; the journal keeps the quantity as the document holds
// it, the direction carries the sign. A product id of 0 or less moves nothing
// and writes no journal row.
struct StockMove {
  std::string_view biz_type;
  std::int64_t biz_id = 0;
  std::int64_t product_id = 0;
  std::int64_t warehouse_id = 0;
  double quantity = 0;
  double price = 0;  // journal price; the cost of a move in at cost
};

// Takes the quantity out through the stock ledger (a pair without a row gets
// one with the negative quantity) and journals direction -1 at `price`.
[[nodiscard]] Status move_out(db::Queryer& tx, const StockMove& move);
// Books the quantity in at `price` (moving average) and journals +1 at it.
[[nodiscard]] Status move_in_at_cost(db::Queryer& tx, const StockMove& move);
// Books the quantity in at the pair's current cost (0 without a row), so the
// cost stays, and journals +1 at price 0; replaying the journal keeps the
// cost over such rows (core::keeps_cost_on_replay names their types).
// `price` is not used.
[[nodiscard]] Status move_in_keeping_cost(db::Queryer& tx, const StockMove& move);

// Why a quantity or price of a document cannot be saved, or none: below 0
// ("<what>不能为负") or beyond the bound of every line value, infinities and
// NaN included ("<what>超出允许范围").
std::optional<std::string> value_refusal(double value, std::string_view what);

// The warehouse whose stock peer transfers, exchanges and trade-ins move:
// warehouse 1, or the book's default warehouse once warehouse 1 is gone.
[[nodiscard]] Result<std::int64_t> shop_warehouse(db::Queryer& tx);

// A document's `status` (integer), 0 when the row does not exist or cannot be
// read. `table` is one of the numbered tables.
std::int64_t read_status(db::Queryer& db, std::string_view table, std::int64_t id);

// The completion guard, the first statement of a completion's transaction:
// sets `status` from `from` to `to` and fails with `refusal` unless exactly
// that one row changed, so that of two completions of one document only one
// goes on to move stock (the other's failure is a conflict). A failing
// statement answers the database's error.
[[nodiscard]] Status claim_status(db::Queryer& tx, std::string_view table, std::int64_t id, std::int64_t from,
                                  std::int64_t to, std::string_view refusal);
// The guard for the usual case: draft (1) to completed (2).
[[nodiscard]] inline Status complete_draft(db::Queryer& tx, std::string_view table, std::int64_t id,
                                           std::string_view refusal) {
  return claim_status(tx, table, id, 1, 2, refusal);
}

// The row `sql` reads of a document by its id (the one parameter), inside the
// transaction that completes or returns it; fails with `refusal` when the row
// is gone. A failing statement answers the database's error.
[[nodiscard]] Result<db::Row> read_document(db::Queryer& tx, std::string_view sql, std::int64_t id,
                                            std::string_view refusal);
// The start of a draft's completion: the guard of complete_draft, then the
// document's row as read_document reads it.
[[nodiscard]] Result<db::Row> complete_and_read(db::Queryer& tx, std::string_view table, std::int64_t id,
                                                std::string_view sql, std::string_view refusal);

}  // namespace orlu::industry::digital
