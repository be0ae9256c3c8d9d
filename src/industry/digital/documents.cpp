/*
 * Shared machinery behind the digital module's documents. A fixed list of numbered tables gates
 * every table name that is formatted into SQL text. The stock-move helpers pair each change to the
 * stock ledger with one stock_log journal row, both written through the caller's Queryer. A
 * completion runs its guard first (claim_status through complete_draft), then reads the row and
 * books its moves on the same transaction handle. read_status is only a pre-check outside the
 * transaction; the guard is what decides between two racing completions.
 */
#include "industry/digital/documents.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/numbers.h"
#include "core/documents/numbering.h"
#include "core/stock/stock_ledger.h"

namespace orlu::industry::digital {

namespace {

// Pairs a table with the column that holds its document number; nextOrderNo hands the pair to the
// numbering code.
struct NumberedTable {
  std::string_view table;
  std::string_view number_column;
};

// The only tables whose names reach SQL text here.
constexpr std::array<NumberedTable, 7> kNumberedTables = {{
    {"assembly_order", "order_no"},
    {"disassembly_order", "order_no"},
    {"peer_transfer", "order_no"},
    {"peer_statement", "statement_no"},
    {"repair_order", "order_no"},
    {"exchange_order", "order_no"},
    {"trade_in_order", "order_no"},
}};

// Looks the name up by exact match in kNumberedTables and answers nullopt for anything else.
// read_status and claim_status rely on this to keep unknown names out of their formatted SQL.
std::optional<NumberedTable> numbered_table(std::string_view table) {
  auto it = std::ranges::find(kNumberedTables, table, &NumberedTable::table);
  if (it == kNumberedTables.end()) return std::nullopt;
  return *it;
}

// Appends one stock_log row through the same Queryer as the stock update, so both writes belong to
// the caller's transaction. Quantity is written as given and the sign lives in direction: a move
// of 3 out is stored as quantity 3 with direction -1.
Status journal(db::Queryer& tx, const StockMove& move, int direction, double price) {
  auto written = tx.Exec(
      "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {move.biz_type, move.biz_id, move.product_id, move.warehouse_id, direction, move.quantity, price});
  if (!written) return std::unexpected(written.error());
  return {};
}

}  // namespace

// Resolves the table through the whitelist before any name reaches the numbering code.
std::string nextOrderNo(db::Database& db, std::string_view prefix, std::string_view table) {
  auto numbered = numbered_table(table);
  // An unknown table reads as a day without numbers.
  if (!numbered) return core::next_stored_number(db, prefix, "", "");
  return core::next_stored_number(db, prefix, numbered->table, numbered->number_column);
}

Status move_out(db::Queryer& tx, const StockMove& move) {
  // A non-positive product id is skipped before any write, so callers may pass every line without
  // filtering it first.
  if (move.product_id <= 0) return {};
  // The ledger receives the negated quantity, while the journal row written below keeps it
  // positive with direction -1.
  ORLU_RETURN_IF_ERROR(core::psiUpdateStockE(tx, move.product_id, move.warehouse_id, -move.quantity, move.price));
  return journal(tx, move, -1, move.price);
}

Status move_in_at_cost(db::Queryer& tx, const StockMove& move) {
  if (move.product_id <= 0) return {};
  ORLU_RETURN_IF_ERROR(core::psiUpdateStockE(tx, move.product_id, move.warehouse_id, move.quantity, move.price));
  return journal(tx, move, 1, move.price);
}

Status move_in_keeping_cost(db::Queryer& tx, const StockMove& move) {
  if (move.product_id <= 0) return {};
  // The pair's current cost is read first and passed back to the ledger as the incoming price.
  // With 10 units at cost 50 and 2 more booked at 50, the cost stays at 50.
  auto row = tx.QueryRow("SELECT cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                         {move.product_id, move.warehouse_id});
  if (!row) return std::unexpected(row.error());
  // An empty result means the pair has no stock row yet, so the goods come in at cost 0.
  const double cost = *row ? (*row)->get_double(0) : 0;
  ORLU_RETURN_IF_ERROR(core::psiUpdateStockE(tx, move.product_id, move.warehouse_id, move.quantity, cost));
  // The journal carries no price for goods that come back: the ledger's
  // replay keeps the running cost over these rows.
  return journal(tx, move, 1, 0);
}

std::optional<std::string> value_refusal(double value, std::string_view what) {
  // The checks run in order, so a negative value always gets the first message. NaN compares false
  // with 0, so it falls through to within_line_limit.
  if (value < 0) return fmt::format("{}不能为负", what);
  if (!within_line_limit(value)) return fmt::format("{}超出允许范围", what);
  return std::nullopt;
}

// Only the existence of warehouse 1 is tested; if it is not there, the ledger's default warehouse
// lookup answers instead.
Result<std::int64_t> shop_warehouse(db::Queryer& tx) {
  auto first = tx.QueryRow("SELECT 1 FROM warehouse WHERE id = 1");
  if (!first) return std::unexpected(first.error());
  if (*first) return 1;
  return core::psiDefaultWarehouseID(tx);
}

std::int64_t read_status(db::Queryer& db, std::string_view table, std::int64_t id) {
  // An unknown table answers 0 without any query, the same answer as a missing row.
  if (!numbered_table(table)) return 0;
  auto row = db.QueryRow(fmt::format("SELECT status FROM {} WHERE id = ?", table), {id});
  // A failed query and a missing row both come out as 0.
  return row && *row ? (*row)->get_int(0) : 0;
}

Status claim_status(db::Queryer& tx, std::string_view table, std::int64_t id, std::int64_t from, std::int64_t to,
                    std::string_view refusal) {
  // An unknown table is refused with the caller's own message, not with a conflict.
  if (!numbered_table(table)) return fail(std::string(refusal));
  // The condition on the old status makes this a compare-and-set, so the second of two racing
  // claims matches zero rows.
  auto claimed = tx.Exec(fmt::format("UPDATE {} SET status = ? WHERE id = ? AND status = ?", table), {to, id, from});
  if (!claimed) return std::unexpected(claimed.error());
  // Zero rows means the document is gone or is no longer in `from`; both cases are reported as a
  // conflict.
  if (claimed->rows_affected != 1) return fail(ErrorKind::conflict, std::string(refusal));
  return {};
}

Result<db::Row> read_document(db::Queryer& tx, std::string_view sql, std::int64_t id, std::string_view refusal) {
  auto row = tx.QueryRow(sql, {id});
  if (!row) return std::unexpected(row.error());
  // An empty result becomes the caller's refusal rather than a database error.
  if (!*row) return fail(std::string(refusal));
  return std::move(**row);
}

Result<db::Row> complete_and_read(db::Queryer& tx, std::string_view table, std::int64_t id, std::string_view sql,
                                  std::string_view refusal) {
  // The guard runs before the read, so the row that comes back belongs to a document this
  // transaction has already claimed.
  ORLU_RETURN_IF_ERROR(complete_draft(tx, table, id, refusal));
  return read_document(tx, sql, id, refusal);
}

}  // namespace orlu::industry::digital
