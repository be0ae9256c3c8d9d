/*
 * Holds the steps that saving and deleting stocktakes and transfers share. Every step except
 * deletion runs in the caller's transaction and stops at the first error. A movement updates the
 * stock ledger and then adds its journal row, and undoing a document reverses its stock through
 * the ledger before the batch hooks reverse its batches. Deletion wraps the undo and the row
 * removals in a transaction of its own, and the undo comes first because it reads the journal rows
 * being removed.
 */
#include "core/stock/stock_document_flow.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "core/documents/document_hooks.h"
#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"

namespace orlu::core::stock_flow {

namespace {

// Puts `prefix` before the error's text.
Status prefixed(Status s, std::string_view prefix) {
  // Success passes through. A failure keeps its kind and detail and gets only the prefixed text.
  if (s) return s;
  return fail(s.error().kind, std::string(prefix) + s.error().message, s.error().detail);
}

}  // namespace

Status check_product(db::Queryer& tx, std::int64_t product_id) {
  if (product_id == 0) return fail(ErrorKind::invalid_input, "请选择商品");
  // A query error is passed on; a missing row becomes an input error rather than a database one.
  auto exists = db::has_row(tx, "SELECT 1 FROM product WHERE id = ?", {product_id});
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return fail(ErrorKind::invalid_input, "商品不存在");
  return {};
}

Status update_header(db::Queryer& tx, std::string_view sql, const db::Params& params, const char* missing) {
  auto updated = tx.Exec(sql, params);
  if (!updated) return std::unexpected(updated.error());
  // Zero rows affected means no header has that id.
  if (updated->rows_affected == 0) return fail(ErrorKind::not_found, missing);
  return {};
}

Status undo_document(db::Queryer& tx, std::string_view biz_type, std::int64_t id) {
  // The stock is reversed first, and a stock failure returns without touching the batches.
  ORLU_RETURN_IF_ERROR(psiReverseStock(tx, biz_type, id));
  return prefixed(hooks::Reverse(tx, biz_type, id), "回滚批次失败：");
}

Status book_movement(db::Queryer& tx, std::string_view biz_type, std::int64_t id, std::int64_t product_id,
                     std::int64_t warehouse_id, double movement, int direction, double journal_quantity, double cost) {
  // The ledger is updated before the journal row is written. The journaled quantity is rounded
  // like stock, so 0.1 + 0.2 is stored as 0.3.
  ORLU_RETURN_IF_ERROR(psiUpdateStockE(tx, product_id, warehouse_id, movement, cost));
  return db::run(tx,
                 "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {biz_type, id, product_id, warehouse_id, direction, ledger_quantity(journal_quantity), cost});
}

Status save_allocations(db::Queryer& tx, std::string_view biz_type, std::int64_t id,
                        const std::vector<OrderAllocation>& batches) {
  return prefixed(hooks::SaveOrderAllocations(tx, biz_type, id, batches), "保存批次分配失败：");
}

Status delete_document(db::Database& db, const DocumentTables& tables, std::int64_t id) {
  // The undo runs first because it reads the document's journal; all the deletes after it commit
  // or roll back together with it.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(undo_document(tx, tables.biz_type, id));
    ORLU_RETURN_IF_ERROR(
        db::run(tx, "DELETE FROM order_item_batch WHERE biz_type = ? AND order_id = ?", {tables.biz_type, id}));
    ORLU_RETURN_IF_ERROR(db::run(tx, fmt::format("DELETE FROM {} WHERE {} = ?", tables.lines, tables.link), {id}));
    ORLU_RETURN_IF_ERROR(db::run(tx, fmt::format("DELETE FROM {} WHERE id = ?", tables.header), {id}));
    // Removes any journal rows of the document still present after the undo.
    return db::run(tx, "DELETE FROM stock_log WHERE biz_type = ? AND biz_id = ?", {tables.biz_type, id});
  });
}

}  // namespace orlu::core::stock_flow
