/*
 * Builds and runs pick lists. createPick turns lines given by hand, or read from a sales or
 * processing order, into pending lines stored in route order. confirmPickItem records what was
 * actually taken on each line. completePick then books the picked quantities out of location stock
 * under one confirmed pick move and marks the list done. Listing, reading and cancelling go
 * through the shared task helpers configured by kPickKind, and every write checks that the header
 * is still pending.
 */
#include "industry/warehousing/pick.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/box.h"
#include "industry/warehousing/common.h"
#include "industry/warehousing/move.h"

namespace orlu::industry::warehousing {

namespace {

constexpr const char* kPickClosed = "拣货单已完成/已取消";

// Configures the generic task helpers (list_tasks, get_task, read_task_header, cancel_task,
// task_line_rows) for pick lists: header and line tables, the foreign-key column, the number and
// person columns, and the not-found message.
constexpr TaskKind kPickKind{"wh_pick", "wh_pick_item", "pick_id", "pick_no", "picker", "拣货单不存在"};

// What a source type reads: its tables and the words of its messages.
struct SourceKind {
  std::string_view header;
  std::string_view lines;
  std::string_view no_table;
  std::string_view missing;  // "销售单不存在: " and the like
};
// Only "sale" and "processing" are known. Any other text, "manual" included, gives nullopt, which
// loadSourceItems turns into an invalid-input failure.
std::optional<SourceKind> source_kind(const std::string& type) {
  if (type == "sale") return SourceKind{"sales_order", "sales_order_item", "当前账套无销售单表", "销售单不存在: "};
  if (type == "processing") {
    return SourceKind{"processing_order", "processing_order_item", "当前账套无加工单表", "加工单不存在: "};
  }
  return std::nullopt;
}

// The lines of a pick list, by route position; a failed read is returned.
Result<std::vector<PickItem>> read_pick_items(db::Queryer& q, std::int64_t pick_id) {
  // The thirteen columns are COALESCEd, so missing values read as 0 or empty, and the names come
  // from line_names(r, 13). The initializer follows PickItem's field order rather than the column
  // order: the three names sit after sku_id and the location code after location_id.
  auto rows = task_line_rows(q, kPickKind,
                             "i.id, i.pick_id, i.product_id, COALESCE(i.sku_id, 0), COALESCE(i.location_id, 0), "
                             "COALESCE(i.location_path, ''), COALESCE(i.quantity, 0), COALESCE(i.picked_qty, 0), "
                             "COALESCE(i.status, ''), COALESCE(i.short_reason, ''), COALESCE(i.picker, ''), "
                             "COALESCE(i.picked_at, ''), COALESCE(i.sort_order, 0)",
                             pick_id);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PickItem> items;
  items.reserve(rows->size());
  for (const auto& r : *rows) {
    auto n = line_names(r, 13);
    items.push_back({r.get_int(0), r.get_int(1), r.get_int(2), r.get_int(3), std::move(n.product_name),
                     std::move(n.sku_label), std::move(n.sku_barcode), r.get_int(4), std::move(n.location_code),
                     r.get_text(5), r.get_double(6), r.get_double(7), r.get_text(8), r.get_text(9), r.get_text(10),
                     r.get_text(11), r.get_int(12)});
  }
  return items;
}

}  // namespace

// ---- shared operations ----

Result<SourceLines> loadSourceItems(db::Queryer& q, const std::string& source_type, std::int64_t source_id,
                                    const std::string& source_no) {
  const auto kind = source_kind(source_type);
  if (!kind) return fail(ErrorKind::invalid_input, "不支持的来源类型: " + source_type);
  if (!tableExists(q, kind->header)) return fail(ErrorKind::refused, std::string(kind->no_table));
  SourceLines out{{}, source_id, source_no};
  // A number is used only when no id is given; when several orders share it, the lowest id wins.
  if (out.source_id == 0 && !out.source_no.empty()) {
    auto id = db::query_int(q, fmt::format("SELECT id FROM {} WHERE order_no = ? ORDER BY id LIMIT 1", kind->header),
                            {out.source_no});
    if (!id) return std::unexpected(id.error());
    out.source_id = *id;
  }
  if (out.source_id == 0) return fail(ErrorKind::not_found, fmt::format("{}{}", kind->missing, out.source_no));
  // The stored number is read back and replaces the given one, so the pick list records the
  // order's own number. An empty stored number fails as not found, with the id in the message.
  auto number =
      q.QueryRow(fmt::format("SELECT COALESCE(order_no, '') FROM {} WHERE id = ?", kind->header), {out.source_id});
  if (!number) return std::unexpected(number.error());
  if (*number) out.source_no = (*number)->get_text(0);
  if (out.source_no.empty()) return fail(ErrorKind::not_found, fmt::format("{}#{}", kind->missing, out.source_id));

  std::string sql;
  if (source_type == "sale") {
    // Books made before SKUs had no sku_id on their sales lines.
    const bool has_sku = columnExists(q, "sales_order_item", "sku_id");
    sql = fmt::format("SELECT product_id, {}, quantity FROM sales_order_item WHERE order_id = ? ORDER BY id",
                      has_sku ? "COALESCE(sku_id, 0)" : "0");
  } else {
    // Processing lines without a product are dropped here. Sales lines come back as stored;
    // createPick drops lines without a product or with quantities of 0 or below.
    sql =
        "SELECT product_id, COALESCE(sku_id, 0), quantity FROM processing_order_item "
        "WHERE order_id = ? AND product_id > 0 ORDER BY id";
  }
  auto rows = q.Query(sql, {out.source_id});
  if (!rows) return std::unexpected(rows.error());
  for (const auto& r : *rows) out.items.push_back({r.get_int(0), r.get_int(1), r.get_double(2)});
  return out;
}

// A read failure becomes an empty list, so get_task cannot tell it from a list without lines.
// completePick calls read_pick_items directly so it can see the error.
std::vector<PickItem> queryPickItems(db::Queryer& q, std::int64_t pick_id) {
  auto items = read_pick_items(q, pick_id);
  return items ? std::move(*items) : std::vector<PickItem>{};
}

Status deductLocationStock(db::Queryer& tx, std::int64_t product_id, std::int64_t sku_id, std::int64_t location_id,
                           double quantity) {
  // Dated rows come first (the comparison with '' is 0 for them), then earlier expiry dates, then
  // lower ids. Undated stock therefore goes out last.
  auto rows = tx.Query(
      "SELECT id, quantity FROM wh_location_stock WHERE product_id = ? AND sku_id = ? AND location_id = ? "
      "AND quantity > 0 ORDER BY COALESCE(expire_date, '') = '', expire_date, id",
      {product_id, sku_id, location_id});
  if (!rows) return std::unexpected(rows.error());
  // The total is rounded after each addition, so 0.1 + 0.2 covers a request of 0.3. Because of
  // this precheck, no row is touched when the cell cannot cover the whole quantity.
  double held = 0;
  for (const auto& r : *rows) held = location_quantity(held + location_quantity(r.get_double(1)));
  quantity = location_quantity(quantity);
  if (quantity > held) {
    return fail(ErrorKind::refused, fmt::format("货位库存不足:商品#{} SKU#{} 货位#{} 现存 {},需拣 {}(可按实拣少拣登记)",
                                                product_id, sku_id, location_id, g_text(held), g_text(quantity)));
  }
  // Example: rows of 4 (expiring sooner) and 3, quantity 5: the first row is set to 0 and the
  // second to 2. A quantity of 0 or below breaks out at once and changes nothing.
  double needed = quantity;
  for (const auto& r : *rows) {
    if (!(needed > 0)) break;
    const double in_row = location_quantity(r.get_double(1));
    const double taken = std::min(in_row, needed);
    ORLU_RETURN_IF_ERROR(
        db::run(tx, "UPDATE wh_location_stock SET quantity = ?, updated_at = datetime('now','localtime') WHERE id = ?",
                {location_quantity(in_row - taken), r.get_int(0)}));
    needed = location_quantity(needed - taken);
  }
  return {};
}

// ---- actions ----

Result<CreatedPick> createPick(db::Database& db, CreateTaskParams p) {
  // Lines given in the request always win. A source document is read only when no lines are given
  // and the type is not manual.
  if (p.source_type.empty()) p.source_type = "manual";
  if (p.items.empty() && p.source_type != "manual") {
    auto source = loadSourceItems(db, p.source_type, p.source_id, p.source_no);
    if (!source) return std::unexpected(source.error());
    p.items = std::move(source->items);
    p.source_id = source->source_id;
    p.source_no = std::move(source->source_no);
  }
  if (p.items.empty()) return fail(ErrorKind::invalid_input, "拣货明细为空");

  std::vector<RouteLine> route;
  for (const auto& item : p.items) {
    // Return lines (negative quantities) and lines without product are not picked.
    if (item.product_id <= 0 || !(item.quantity > 0)) continue;
    route.push_back({item.product_id, item.sku_id, item.quantity, {}, false});
  }
  if (route.empty()) return fail(ErrorKind::invalid_input, "无有效拣货明细");
  const std::int64_t warehouse_id = task_warehouse(db, p.warehouse_id);

  const std::string pick_no = document_no(kPickListPrefix);
  std::int64_t pick_id = 0;
  auto created = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // The cells as they are when the list is written.
    ORLU_RETURN_IF_ERROR(resolve_route_cells(tx, route));
    sort_route(route);
    auto header = tx.Exec(
        "INSERT INTO wh_pick (pick_no, warehouse_id, source_type, source_id, source_no, status, remark) "
        "VALUES (?, ?, ?, ?, ?, 'pending', ?)",
        {pick_no, warehouse_id, p.source_type, p.source_id, p.source_no, p.remark});
    if (!header) return std::unexpected(header.error());
    pick_id = header->last_insert_id;
    // sort_order starts at 1 and follows the sorted route; completion messages use it to name a
    // line.
    std::int64_t position = 0;
    for (const auto& line : route) {
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "INSERT INTO wh_pick_item (pick_id, product_id, sku_id, location_id, location_path, quantity, "
                  "status, sort_order) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?)",
                  {pick_id, line.product_id, line.sku_id, line.cell.id, line.cell.path, line.quantity, ++position}));
    }
    return {};
  });
  if (!created) return std::unexpected(created.error());
  return CreatedPick{pick_id, pick_no};
}

std::string created_pick_text(const CreatedPick& pick) { return "拣货单已生成: " + pick.pick_no; }

Result<TaskList> listPicks(db::Database& db, const TaskFilter& p) {
  return list_tasks(db, kPickKind, p.status, p.keyword);
}

Result<Pick> getPick(db::Database& db, const IdParams& p) { return get_task(db, kPickKind, p.id, queryPickItems); }

Status confirmPickItem(db::Database& db, const PickConfirmation& p) {
  if (p.item_id == 0) return fail(ErrorKind::invalid_input, "缺少明细 ID");
  // A picked quantity of 0 is accepted and counts as short when the ordered quantity is positive.
  // A quantity above the ordered one is stored as picked.
  if (p.picked_qty < 0) return fail(ErrorKind::invalid_input, "实拣数量不能为负");
  auto line = db.QueryRow("SELECT pick_id, COALESCE(quantity, 0) FROM wh_pick_item WHERE id = ?", {p.item_id});
  if (!line) return std::unexpected(line.error());
  if (!*line) return fail(ErrorKind::not_found, "明细不存在");
  constexpr const char* kNotPending = "拣货单已完成/已取消,不可再确认";
  // This early check only produces the refusal message, and a read error is treated like a closed
  // list. The guarded UPDATE below is what actually keeps a closed list unchanged.
  auto pending = db::has_row(db, "SELECT 1 FROM wh_pick WHERE id = ? AND status = 'pending'", {(*line)->get_int(0)});
  if (!pending || !*pending) return fail(ErrorKind::refused, kNotPending);
  // Example: ordered 10, picked 8 gives status short and needs a reason that is more than
  // whitespace. Picked 10 or 12 gives status picked.
  const bool short_pick = p.picked_qty < (*line)->get_double(1);
  if (short_pick && trim_space(p.short_reason).empty()) {
    return fail(ErrorKind::invalid_input, "实拣少于应拣,请填写缺货/少拣原因");
  }
  // The list must still be pending when the line is written: a completion
  // or cancellation in between leaves the line as it was.
  auto updated = db.Exec(
      "UPDATE wh_pick_item SET picked_qty = ?, status = ?, short_reason = ?, picker = ?, picked_at = ? "
      "WHERE id = ? AND EXISTS (SELECT 1 FROM wh_pick h WHERE h.id = wh_pick_item.pick_id AND h.status = 'pending')",
      {p.picked_qty, short_pick ? "short" : "picked", p.short_reason, p.picker, local_stamp(), p.item_id});
  if (!updated) return std::unexpected(updated.error());
  // Completed or cancelled since it was read.
  if (updated->rows_affected != 1) return fail(ErrorKind::conflict, kNotPending);
  return {};
}

Status completePick(db::Database& db, const PickCompletion& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, "缺少 ID");
  std::int64_t source_id = 0;
  bool from_processing = false;
  // The status and the lines are read inside the transaction, and the list
  // is marked done only from pending: of two completions, one books.
  auto completed = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto header = read_task_header(tx, kPickKind, p.id);
    if (!header) return std::unexpected(header.error());
    if (!*header) return fail(ErrorKind::not_found, kPickKind.missing);
    const TaskHeader& pick = **header;
    if (pick.status != "pending") return fail(ErrorKind::refused, kPickClosed);
    auto lines = read_pick_items(tx, pick.id);
    if (!lines) return std::unexpected(lines.error());
    // Every line must be picked or short. A pending line refuses the whole completion and is named
    // by its sort_order.
    for (const auto& line : *lines) {
      if (line.status == "pending") {
        return fail(ErrorKind::refused, fmt::format("第 {} 行尚未确认(可登记缺货后完成)", line.sort_order));
      }
    }
    const std::string completed_at = local_stamp();
    // One pick move collects the whole list; each booked line goes from its cell to 0, outside the
    // location tree.
    CompletionMove move("pick", pick.warehouse_id, p.picker, "拣货单 " + pick.number);
    for (const auto& line : *lines) {
      // Lines with nothing picked or no cell are neither moved nor deducted. Any line's failure
      // rolls back the whole completion.
      if (!(line.picked_qty > 0) || line.location_id == 0) continue;
      ORLU_RETURN_IF_ERROR(move.add_line(tx, line.product_id, line.sku_id, line.location_id, 0, line.picked_qty));
      ORLU_RETURN_IF_ERROR(deductLocationStock(tx, line.product_id, line.sku_id, line.location_id, line.picked_qty));
    }
    // Runs once, after all deductions, and book-wide: it removes the rows the deductions left at 0
    // along with any other empty rows of the book.
    ORLU_RETURN_IF_ERROR(delete_empty_location_stock(tx));
    auto marked =
        tx.Exec("UPDATE wh_pick SET status = 'done', picker = ?, completed_at = ? WHERE id = ? AND status = 'pending'",
                {p.picker, completed_at, pick.id});
    if (!marked) return std::unexpected(marked.error());
    // Zero rows means a completion or cancellation changed the status after the header was read.
    // Returning the error rolls back the deductions.
    if (marked->rows_affected != 1) return fail(ErrorKind::conflict, kPickClosed);
    // Copied out for the processing-order step, which runs after commit and outside the
    // transaction.
    source_id = pick.source_id;
    from_processing = pick.source_type == "processing";
    return {};
  });
  if (!completed) return std::unexpected(completed.error());
  // The processing order moves on once its goods are picked; only from
  // pending, and a failure here leaves the completed list as it is.
  if (from_processing && source_id > 0 && tableExists(db, "processing_order")) {
    (void)db.Exec("UPDATE processing_order SET status = 'processing' WHERE id = ? AND status = 'pending'", {source_id});
  }
  return {};
}

Status cancelPick(db::Database& db, const IdParams& p) {
  return cancel_task(db, kPickKind, p.id, "仅未完成的拣货单可取消");
}

}  // namespace orlu::industry::warehousing
