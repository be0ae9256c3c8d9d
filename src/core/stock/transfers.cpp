/*
 * Keeps stock transfers between two warehouses: headers in stock_transfer and lines in
 * stock_transfer_item. save_stock_transfer checks the warehouses and values, then save_transfer
 * runs one transaction. That transaction checks products, then either rewrites the header and
 * undoes the earlier save or inserts a new numbered header. For each line it checks the source
 * stock, stores the line, and books an outflow from the source and an inflow to the destination at
 * the line's cost. Allocations and the apply hook follow the lines; reads join both warehouse
 * names, and deletion goes through stock_flow.
 */
#include "core/stock/transfers.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/numbers.h"
#include "base/text.h"
#include "cloud/permissions.h"
#include "core/documents/document_hooks.h"
#include "core/documents/numbering.h"
#include "core/master_data/master_data.h"
#include "core/stock/stock_document_flow.h"
#include "core/stock/stock_ledger.h"
#include "db/records.h"
#include "db/tx_helpers.h"

namespace orlu::core {

namespace {

using stock_flow::kTransferTables;

// Returned when get_stock_transfer finds no header, and handed to update_header on a re-save.
constexpr const char* kNoTransfer = "调拨单不存在";

// The headers with the names of both warehouses; the transfers are "t". No WHERE clause.
constexpr std::string_view kHeaderSelect =
    "SELECT t.id AS id, t.order_no AS order_no, t.from_warehouse_id AS from_warehouse_id, "
    "COALESCE(wf.name, '') AS from_warehouse_name, t.to_warehouse_id AS to_warehouse_id, "
    "COALESCE(wt.name, '') AS to_warehouse_name, t.transfer_date AS transfer_date, t.remark AS remark, "
    "t.status AS status, t.operator_id AS operator_id, t.operator_name AS operator_name, "
    "t.created_at AS created_at FROM stock_transfer t "
    "LEFT JOIN warehouse wf ON wf.id = t.from_warehouse_id LEFT JOIN warehouse wt ON wt.id = t.to_warehouse_id";

// The lines of one transfer in insertion order, with product texts as '' when the product row is
// missing.
constexpr std::string_view kLineSelect =
    "SELECT i.id AS id, i.transfer_id AS transfer_id, i.product_id AS product_id, "
    "COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code, COALESCE(p.unit, '') AS unit, "
    "i.quantity AS quantity, i.cost_price AS cost_price, i.remark AS remark "
    "FROM stock_transfer_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.transfer_id = ? ORDER BY i.id";

// Quantities and costs the ledger can carry; checked before anything is read.
Status check_values(const std::vector<PsiStockTransferItem>& lines) {
  // Stops at the first line out of range, checking its quantity before its cost.
  for (const auto& line : lines) {
    if (!within_line_limit(line.quantity)) return fail(ErrorKind::invalid_input, "商品数量超出允许范围");
    if (!within_line_limit(line.cost_price)) return fail(ErrorKind::invalid_input, "商品成本价超出允许范围");
  }
  return {};
}

// Refuses a line that needs more than the source holds now, read through the
// transaction (after the lines before it have moved); both compared and
// shown as the ledger rounds them, so that binary noise never refuses
// moving what is on hand.
Status check_source(db::Queryer& tx, std::int64_t from_warehouse_id, const PsiStockTransferItem& line) {
  // The read runs inside the transaction, so earlier lines of the same product have already
  // lowered the source. For example, two lines of 6 against 10 on hand: the first passes (10 ≥ 6)
  // and moves, and the second sees 4 and is refused. A missing stock row counts as 0.
  auto row = tx.QueryRow("SELECT quantity FROM stock WHERE product_id = ? AND warehouse_id = ?",
                         {line.product_id, from_warehouse_id});
  if (!row) return std::unexpected(row.error());
  const double on_hand = ledger_quantity(*row ? (*row)->get_double(0) : 0) + 0.0;
  const double need = ledger_quantity(line.quantity) + 0.0;
  // Equal is enough: with both sides rounded to kQuantityDecimals, 0.1 + 0.2 on hand covers a need
  // of 0.3.
  if (on_hand >= need) return {};
  // A line without a name is identified by its product id; both amounts are shown with two
  // decimals, as in 当前4.00，需要6.00.
  const std::string name = line.product_name.empty() ? fmt::format("商品ID={}", line.product_id) : line.product_name;
  return fail(ErrorKind::refused, fmt::format("{} 库存不足（当前{:.2f}，需要{:.2f}）", name, on_hand, need));
}

// The transaction of a save: a re-save rewrites the header and undoes the
// earlier save; a new transfer is numbered and stamped; then every line is
// checked against the source, stored and moved, the allocations replaced and
// the batches moved.
Status save_transfer(db::Database& db, PsiStockTransfer& transfer) {
  // Refers into transfer.items, which save_stock_transfer has already found present and non-empty.
  const auto& lines = *transfer.items;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Every product is checked before any write, so one bad product fails the transaction with
    // nothing changed.
    for (const auto& line : lines) ORLU_RETURN_IF_ERROR(stock_flow::check_product(tx, line.product_id));
    // A non-zero id rewrites the header, including both warehouses. The earlier save is undone
    // before the new lines are checked, so the stock it moved is back in its source before any
    // check reads it.
    if (transfer.id != 0) {
      ORLU_RETURN_IF_ERROR(stock_flow::update_header(
          tx,
          "UPDATE stock_transfer SET from_warehouse_id = ?, "
          "to_warehouse_id = ?, transfer_date = ?, remark = ? WHERE id = ?",
          {transfer.from_warehouse_id, transfer.to_warehouse_id, transfer.transfer_date, transfer.remark, transfer.id},
          kNoTransfer));
      ORLU_RETURN_IF_ERROR(stock_flow::undo_document(tx, kTransferTables.biz_type, transfer.id));
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM stock_transfer_item WHERE transfer_id = ?", {transfer.id}));
    } else {
      // The number is drawn inside the transaction with the DB prefix, and an empty date becomes
      // today's local date. The operator is stamped only on creation; the re-save UPDATE leaves
      // it.
      transfer.order_no = psiNextOrderNo(tx, "DB", kTransferTables.header);
      if (transfer.transfer_date.empty()) transfer.transfer_date = local_date(now());
      const auto op = cloud::psiCurrentOperator();
      auto inserted = tx.Exec(
          "INSERT INTO stock_transfer (order_no, from_warehouse_id, to_warehouse_id, transfer_date, remark, "
          "operator_id, operator_name) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {transfer.order_no, transfer.from_warehouse_id, transfer.to_warehouse_id, transfer.transfer_date,
           transfer.remark, op.member_id, op.name});
      if (!inserted) return std::unexpected(inserted.error());
      // Written back so the lines, the journal and the returned record carry the new id.
      transfer.id = inserted->last_insert_id;
    }
    for (const auto& line : lines) {
      // Each line is checked just before it is booked, so a refusal rolls back every line booked
      // before it.
      ORLU_RETURN_IF_ERROR(check_source(tx, transfer.from_warehouse_id, line));
      ORLU_RETURN_IF_ERROR(db::run(tx,
                                   "INSERT INTO stock_transfer_item (transfer_id, product_id, quantity, cost_price, "
                                   "remark) VALUES (?, ?, ?, ?, ?)",
                                   {transfer.id, line.product_id, line.quantity, line.cost_price, line.remark}));
      // The source movement is passed as a negative quantity with direction −1 and the positive
      // amount. The destination then gets the same quantity with direction 1; both use the line's
      // cost price.
      ORLU_RETURN_IF_ERROR(stock_flow::book_movement(tx, kTransferTables.biz_type, transfer.id, line.product_id,
                                                     transfer.from_warehouse_id, -line.quantity, -1, line.quantity,
                                                     line.cost_price));
      ORLU_RETURN_IF_ERROR(stock_flow::book_movement(tx, kTransferTables.biz_type, transfer.id, line.product_id,
                                                     transfer.to_warehouse_id, line.quantity, 1, line.quantity,
                                                     line.cost_price));
    }
    // Absent batches are passed as an empty list; the apply hook runs last, after all lines have
    // moved.
    ORLU_RETURN_IF_ERROR(stock_flow::save_allocations(tx, kTransferTables.biz_type, transfer.id,
                                                      transfer.batches.value_or(std::vector<OrderAllocation>{})));
    return hooks::OnTransferApply(tx, transfer.id);
  });
}

}  // namespace

Result<std::vector<PsiStockTransfer>> list_stock_transfers(db::Database& db, const std::string& keyword) {
  // WHERE 1 = 1 lets the keyword and scope clauses begin with AND; one pattern is bound three
  // times, for the number and both warehouse names.
  std::string sql = std::string(kHeaderSelect) + " WHERE 1 = 1";
  db::Params params;
  if (!keyword.empty()) {
    const std::string like = "LIKE ?" + std::string(kLikeEscape);
    sql += " AND (t.order_no " + like + " OR wf.name " + like + " OR wt.name " + like + ")";
    const std::string pattern = like_pattern(keyword);
    params = {pattern, pattern, pattern};
  }
  // The scope's SQL and arguments follow the keyword's, in placeholder order.
  const auto scope = cloud::psiScopeFilter("t");
  sql += scope.sql;
  params.insert(params.end(), scope.args.begin(), scope.args.end());
  sql += " ORDER BY t.id DESC LIMIT 200";
  return db::query_records<PsiStockTransfer>(db, sql, params);
}

Result<PsiStockTransfer> get_stock_transfer(db::Database& db, std::int64_t id) {
  auto found = db::query_records<PsiStockTransfer>(db, std::string(kHeaderSelect) + " WHERE t.id = ?", {id});
  if (!found) return std::unexpected(found.error());
  // A missing header is not_found; lines and batches are read only once the header exists.
  if (found->empty()) return fail(ErrorKind::not_found, kNoTransfer);
  PsiStockTransfer transfer = std::move(found->front());
  auto items = db::query_records<PsiStockTransferItem>(db, std::string(kLineSelect), {id});
  if (!items) return std::unexpected(items.error());
  transfer.items = std::move(*items);
  transfer.batches = hooks::LoadOrderAllocations(db, kTransferTables.biz_type, id);
  return transfer;
}

Result<PsiStockTransfer> save_stock_transfer(db::Database& db, PsiStockTransfer transfer) {
  // These checks need no database; a missing warehouse is tested before equality, so two zero ids
  // report the missing choice.
  if (!transfer.items || transfer.items->empty()) return fail(ErrorKind::invalid_input, "请添加调拨商品");
  if (transfer.from_warehouse_id == 0 || transfer.to_warehouse_id == 0) {
    return fail(ErrorKind::invalid_input, "请选择调出和调入仓库");
  }
  if (transfer.from_warehouse_id == transfer.to_warehouse_id) {
    return fail(ErrorKind::invalid_input, "调出和调入仓库不能相同");
  }
  // Values are checked up front, while the source stock can only be checked inside the
  // transaction.
  ORLU_RETURN_IF_ERROR(check_values(*transfer.items));
  ORLU_RETURN_IF_ERROR(save_transfer(db, transfer));
  return transfer;
}

Status delete_stock_transfer(db::Database& db, std::int64_t id) {
  // Wholly delegated to stock_flow with the transfer table set.
  return stock_flow::delete_document(db, kTransferTables, id);
}

}  // namespace orlu::core
