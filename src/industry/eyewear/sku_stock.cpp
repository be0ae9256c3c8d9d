/*
 * Keeps the per-SKU lens stock in step with order approval and its undo. The two public hooks
 * first pick the line table and direction by document type, then check for the tables they need
 * and do nothing when one is missing. book_lines moves each qualifying line into stock_sku and
 * writes the same amount to stock_sku_log; reverse_lines replays that journal backwards and
 * deletes it. Every failure leaves through prefixed, so the caller sees one message prefix and can
 * roll back.
 */
#include "industry/eyewear/sku_stock.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"
#include "industry/lens_power_remark.h"

namespace orlu::industry::eyewear {

namespace {

// What differs between document types: the line table, the sign applied to each quantity, and
// whether a line without a sku_id may take one from its remark.
struct DocumentLines {
  std::string_view table;
  int direction = 0;  // +1 into stock, -1 out of stock
  bool remark_fallback = false;
};

// The line table of a document type; none for the types that carry no SKU.
std::optional<DocumentLines> lines_of(std::string_view doc_type) {
  if (doc_type == "purchase") return DocumentLines{"purchase_order_item", 1, true};
  if (doc_type == "sales") return DocumentLines{"sales_order_item", -1, false};
  return std::nullopt;
}

Result<bool> has_table(db::Queryer& q, std::string_view table) {
  return db::has_row(q, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
}

// Puts a failure of the SKU stock into words the user can place.
Status prefixed(Status s) {
  // Success passes through untouched; a failure keeps its detail and gets the prefix before its
  // message.
  if (s) return s;
  return fail("更新SKU库存失败：" + s.error().message, s.error().detail);
}

Status book_lines(db::Queryer& q, std::string_view doc_type, const DocumentLines& kind, std::int64_t order_id,
                  std::int64_t warehouse_id) {
  // The same lines the core moves: those of products that track stock (a
  // missing product counts as tracked).
  auto rows = q.Query(fmt::format("SELECT i.product_id, COALESCE(i.sku_id, 0), COALESCE(i.remark, ''), "
                                  "COALESCE(i.quantity, 0), COALESCE(i.unit_factor, 1) "
                                  "FROM {} i LEFT JOIN product p ON p.id = i.product_id "
                                  "WHERE i.order_id = ? AND COALESCE(p.track_stock, 1) <> 0 ORDER BY i.id",
                                  kind.table),
                      {order_id});
  if (!rows) return std::unexpected(rows.error());
  for (const auto& row : *rows) {
    const std::int64_t product_id = row.get_int(0);
    std::int64_t sku_id = row.get_int(1);
    if (sku_id <= 0 && kind.remark_fallback) {
      auto named = sku_of_lens_power_remark(q, product_id, row.get_text(2));
      if (!named) return std::unexpected(named.error());
      sku_id = *named;
    }
    // Lines that still have no SKU, including purchase lines whose remark named none, move nothing
    // and leave no journal row.
    if (sku_id <= 0) continue;
    const double movement =
        core::ledger_quantity(kind.direction * core::base_quantity(row.get_double(3), row.get_double(4)));
    // A zero movement is skipped so the journal holds only rows that change stock.
    if (movement == 0) continue;
    // The upsert adds to the existing (SKU, warehouse) row, or creates it holding just this
    // movement, so a first booking of -2 leaves a row of -2.
    ORLU_RETURN_IF_ERROR(db::run(q,
                                 "INSERT INTO stock_sku (product_id, sku_id, warehouse_id, quantity) "
                                 "VALUES (?, ?, ?, ?) ON CONFLICT(sku_id, warehouse_id) DO UPDATE SET "
                                 "quantity = quantity + excluded.quantity, "
                                 "updated_at = datetime('now','localtime')",
                                 {product_id, sku_id, warehouse_id, movement}));
    // The journal stores the signed movement actually added, which is what reverse_lines later
    // subtracts.
    ORLU_RETURN_IF_ERROR(db::run(q,
                                 "INSERT INTO stock_sku_log (biz_type, biz_id, product_id, sku_id, warehouse_id, "
                                 "quantity) VALUES (?, ?, ?, ?, ?, ?)",
                                 {doc_type, order_id, product_id, sku_id, warehouse_id, movement}));
  }
  return {};
}

Status reverse_lines(db::Queryer& q, std::string_view doc_type, std::int64_t order_id) {
  auto rows = q.Query("SELECT sku_id, warehouse_id, quantity FROM stock_sku_log WHERE biz_type = ? AND biz_id = ?",
                      {doc_type, order_id});
  if (!rows) return std::unexpected(rows.error());
  for (const auto& row : *rows) {
    ORLU_RETURN_IF_ERROR(db::run(q,
                                 "UPDATE stock_sku SET quantity = quantity - ?, "
                                 "updated_at = datetime('now','localtime') WHERE sku_id = ? AND warehouse_id = ?",
                                 {row.get_double(2), row.get_int(0), row.get_int(1)}));
  }
  // The journal rows are removed only after every subtraction succeeded, so a second undo finds no
  // rows and moves nothing.
  return db::run(q, "DELETE FROM stock_sku_log WHERE biz_type = ? AND biz_id = ?", {doc_type, order_id});
}

}  // namespace

Status book_order_sku_stock(db::Queryer& q, std::string_view doc_type, std::int64_t order_id,
                            std::int64_t warehouse_id) {
  const auto kind = lines_of(doc_type);
  if (!kind) return {};
  auto present = has_table(q, "stock_sku");
  if (!present) return prefixed(std::unexpected(present.error()));
  if (!*present) return {};
  return prefixed(book_lines(q, doc_type, *kind, order_id, warehouse_id));
}

Status reverse_order_sku_stock(db::Queryer& q, std::string_view doc_type, std::int64_t order_id) {
  if (!lines_of(doc_type)) return {};
  // Reversal needs both the stock and the journal tables; without either it moves nothing.
  for (std::string_view table : {"stock_sku", "stock_sku_log"}) {
    auto present = has_table(q, table);
    if (!present) return prefixed(std::unexpected(present.error()));
    if (!*present) return {};
  }
  return prefixed(reverse_lines(q, doc_type, order_id));
}

}  // namespace orlu::industry::eyewear
