/*
 * Keeps stocktakes: headers in stock_adjust and lines in stock_adjust_item, with each line's
 * difference moved through the stock_flow helpers under the adjust tables' journal type.
 * save_stock_adjust validates the record and derives every difference with ledger_quantity.
 * save_adjust then does all writes in one transaction: it checks products, then either rewrites
 * the header and undoes the earlier save or inserts a new numbered header, then stores and moves
 * the lines, saves allocations and runs the apply hook last. Reads join product and warehouse
 * names and load batches through the hooks, and deletion is handed to stock_flow::delete_document.
 */
#include "core/stock/stocktakes.h"

#include <cmath>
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

using stock_flow::kAdjustTables;

// Returned when get_stock_adjust finds no header, and handed to update_header on a re-save.
constexpr const char* kNoAdjust = "盘点单不存在";

// The headers with their warehouse's name; the stocktakes are "a". No WHERE clause.
constexpr std::string_view kHeaderSelect =
    "SELECT a.id AS id, a.order_no AS order_no, a.warehouse_id AS warehouse_id, "
    "COALESCE(w.name, '') AS warehouse_name, a.adjust_date AS adjust_date, a.remark AS remark, "
    "a.status AS status, a.operator_id AS operator_id, a.operator_name AS operator_name, "
    "a.created_at AS created_at FROM stock_adjust a LEFT JOIN warehouse w ON w.id = a.warehouse_id";

// The lines of one stocktake in insertion order, with product texts as '' when the product row is
// missing; its only placeholder is the stocktake id.
constexpr std::string_view kLineSelect =
    "SELECT i.id AS id, i.adjust_id AS adjust_id, i.product_id AS product_id, "
    "COALESCE(p.name, '') AS product_name, COALESCE(p.code, '') AS product_code, COALESCE(p.unit, '') AS unit, "
    "i.system_qty AS system_qty, i.actual_qty AS actual_qty, i.diff_qty AS diff_qty, i.cost_price AS cost_price, "
    "i.remark AS remark FROM stock_adjust_item i LEFT JOIN product p ON p.id = i.product_id "
    "WHERE i.adjust_id = ? ORDER BY i.id";

// Quantities and costs the ledger can carry; checked before anything is read.
Status check_values(const std::vector<PsiStockAdjustItem>& lines) {
  // Stops at the first line whose shown quantity, counted quantity or cost is outside
  // within_line_limit; diff_qty is not checked because save_stock_adjust derives it afterwards.
  for (const auto& line : lines) {
    if (!within_line_limit(line.system_qty) || !within_line_limit(line.actual_qty)) {
      return fail(ErrorKind::invalid_input, "商品数量超出允许范围");
    }
    if (!within_line_limit(line.cost_price)) return fail(ErrorKind::invalid_input, "商品成本价超出允许范围");
  }
  return {};
}

// The transaction of a save: a re-save rewrites the header and undoes the
// earlier save; a new stocktake is numbered and stamped; then every line is
// stored and its difference moved, the allocations replaced and the batches
// booked.
Status save_adjust(db::Database& db, PsiStockAdjust& adjust) {
  // Refers into adjust.items, which save_stock_adjust has already found present and non-empty.
  const auto& lines = *adjust.items;
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Every product is checked before any write, so one bad product fails the transaction with
    // nothing changed.
    for (const auto& line : lines) ORLU_RETURN_IF_ERROR(stock_flow::check_product(tx, line.product_id));
    // An id of 0 means a new stocktake. Any other id is rewritten in place, and its earlier
    // movements are undone before its old lines are deleted, so stock never carries both saves.
    if (adjust.id != 0) {
      ORLU_RETURN_IF_ERROR(stock_flow::update_header(
          tx, "UPDATE stock_adjust SET warehouse_id = ?, adjust_date = ?, remark = ? WHERE id = ?",
          {adjust.warehouse_id, adjust.adjust_date, adjust.remark, adjust.id}, kNoAdjust));
      ORLU_RETURN_IF_ERROR(stock_flow::undo_document(tx, kAdjustTables.biz_type, adjust.id));
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM stock_adjust_item WHERE adjust_id = ?", {adjust.id}));
    } else {
      // The number is drawn inside the transaction with the PD prefix, and an empty date becomes
      // today's local date. The operator is stamped only here; a re-save's UPDATE keeps the
      // original operator.
      adjust.order_no = psiNextOrderNo(tx, "PD", kAdjustTables.header);
      if (adjust.adjust_date.empty()) adjust.adjust_date = local_date(now());
      const auto op = cloud::psiCurrentOperator();
      auto inserted = tx.Exec(
          "INSERT INTO stock_adjust (order_no, warehouse_id, adjust_date, remark, operator_id, operator_name) "
          "VALUES (?, ?, ?, ?, ?, ?)",
          {adjust.order_no, adjust.warehouse_id, adjust.adjust_date, adjust.remark, op.member_id, op.name});
      if (!inserted) return std::unexpected(inserted.error());
      // Written back into the record so the lines, the journal and the returned record all carry
      // the new id.
      adjust.id = inserted->last_insert_id;
    }
    for (const auto& line : lines) {
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "INSERT INTO stock_adjust_item (adjust_id, product_id, system_qty, actual_qty, "
          "diff_qty, cost_price, remark) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {adjust.id, line.product_id, line.system_qty, line.actual_qty, line.diff_qty, line.cost_price, line.remark}));
      // Every line is stored, but only a non-zero difference moves stock. For example, counted 12
      // against shown 10 books +2 as direction 1 with amount 2, and counted 8 against shown 10
      // books −2 as direction −1 with amount 2, both at the line's cost.
      if (line.diff_qty == 0) continue;
      ORLU_RETURN_IF_ERROR(stock_flow::book_movement(tx, kAdjustTables.biz_type, adjust.id, line.product_id,
                                                     adjust.warehouse_id, line.diff_qty, line.diff_qty > 0 ? 1 : -1,
                                                     std::abs(line.diff_qty), line.cost_price));
    }
    // Absent batches are passed as an empty list; the apply hook runs last, after lines and
    // allocations are in place.
    ORLU_RETURN_IF_ERROR(stock_flow::save_allocations(tx, kAdjustTables.biz_type, adjust.id,
                                                      adjust.batches.value_or(std::vector<OrderAllocation>{})));
    return hooks::OnAdjustApply(tx, adjust.id);
  });
}

}  // namespace

Result<std::vector<PsiStockAdjust>> list_stock_adjusts(db::Database& db, const std::string& keyword) {
  // WHERE 1 = 1 lets both the keyword and the scope clauses begin with AND; the pattern is bound
  // twice, once for the number and once for the warehouse name.
  std::string sql = std::string(kHeaderSelect) + " WHERE 1 = 1";
  db::Params params;
  if (!keyword.empty()) {
    sql += " AND (a.order_no LIKE ?" + std::string(kLikeEscape) + " OR w.name LIKE ?" + std::string(kLikeEscape) + ")";
    const std::string pattern = like_pattern(keyword);
    params = {pattern, pattern};
  }
  // The scope's SQL and arguments follow the keyword's, in the same order as their placeholders.
  const auto scope = cloud::psiScopeFilter("a");
  sql += scope.sql;
  params.insert(params.end(), scope.args.begin(), scope.args.end());
  sql += " ORDER BY a.id DESC LIMIT 200";
  return db::query_records<PsiStockAdjust>(db, sql, params);
}

Result<PsiStockAdjust> get_stock_adjust(db::Database& db, std::int64_t id) {
  auto found = db::query_records<PsiStockAdjust>(db, std::string(kHeaderSelect) + " WHERE a.id = ?", {id});
  if (!found) return std::unexpected(found.error());
  // A missing header is not_found; lines and batches are read only once the header exists.
  if (found->empty()) return fail(ErrorKind::not_found, kNoAdjust);
  PsiStockAdjust adjust = std::move(found->front());
  auto items = db::query_records<PsiStockAdjustItem>(db, std::string(kLineSelect), {id});
  if (!items) return std::unexpected(items.error());
  adjust.items = std::move(*items);
  adjust.batches = hooks::LoadOrderAllocations(db, kAdjustTables.biz_type, id);
  return adjust;
}

Result<PsiStockAdjust> save_stock_adjust(db::Database& db, PsiStockAdjust adjust) {
  // These checks need no database: lines present, warehouse chosen, and values within limits.
  if (!adjust.items || adjust.items->empty()) return fail(ErrorKind::invalid_input, "请添加盘点明细");
  if (adjust.warehouse_id == 0) return fail(ErrorKind::invalid_input, "请选择仓库");
  ORLU_RETURN_IF_ERROR(check_values(*adjust.items));
  // The difference as the ledger counts: 0.3 counted against 0.1 + 0.2 shown
  // moves nothing.
  for (auto& line : *adjust.items) line.diff_qty = ledger_quantity(line.actual_qty - line.system_qty) + 0.0;
  // By here any diff_qty the caller sent has been replaced. The + 0.0 above turns a rounded −0
  // into 0, so a stored difference never reads −0.
  ORLU_RETURN_IF_ERROR(save_adjust(db, adjust));
  return adjust;
}

Status delete_stock_adjust(db::Database& db, std::int64_t id) {
  // Wholly delegated to stock_flow with the stocktake table set.
  return stock_flow::delete_document(db, kAdjustTables, id);
}

Result<PsiSystemStock> get_system_stock(db::Database& db, std::int64_t product_id, std::int64_t warehouse_id) {
  auto row = db.QueryRow("SELECT quantity, cost_price FROM stock WHERE product_id = ? AND warehouse_id = ?",
                         {product_id, warehouse_id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return PsiSystemStock{};
  // The quantity is rounded the way the ledger compares it, with + 0.0 turning −0 into 0; the cost
  // is returned as stored.
  return PsiSystemStock{ledger_quantity((*row)->get_double(0)) + 0.0, (*row)->get_double(1)};
}

}  // namespace orlu::core
