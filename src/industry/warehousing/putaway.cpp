/*
 * Runs putaway tasks. createPutaway builds pending lines from a purchase order or lines given by
 * hand, placing each at the cell bound to its product or SKU, or else at one recommended empty
 * box, and stores them in route order. confirmPutawayItem records the quantity put and the final
 * cell, optionally binding that cell. completePutaway adds every put quantity to location stock
 * under one putaway move, then marks the task done. recommendEmptyBoxes looks for free boxes near
 * boxes already bound to the product, and getBoxLabels collects codes, paths and bound names for
 * printing.
 */
#include "industry/warehousing/putaway.h"

#include <fmt/format.h>

#include <set>
#include <utility>

#include "db/tx_helpers.h"
#include "industry/lens_power_remark.h"
#include "industry/warehousing/box.h"
#include "industry/warehousing/common.h"
#include "industry/warehousing/move.h"

namespace orlu::industry::warehousing {

namespace {

constexpr const char* kTaskClosed = "上架任务已完成/已取消";

// Configures the generic task helpers for putaway tasks; here the person column is operator rather
// than picker.
constexpr TaskKind kPutawayKind{"wh_putaway", "wh_putaway_item", "putaway_id",
                                "putaway_no", "operator",        "上架任务不存在"};

// Boxes proposed when no limit is given.
constexpr std::int64_t kDefaultBoxLimit = 5;

// An enabled box bound to nothing, with no stock above 0.
constexpr std::string_view kEmptyBox =
    "l.node_type = 'box' AND l.status = 1 AND COALESCE(l.bound_sku_id, 0) = 0 "
    "AND COALESCE(l.bound_product_id, 0) = 0 "
    "AND NOT EXISTS (SELECT 1 FROM wh_location_stock s WHERE s.location_id = l.id AND s.quantity > 0)";

// The parents of the boxes bound to product ?1 or to one of its SKUs.
constexpr std::string_view kBoundBoxParents =
    "SELECT b.parent_id FROM wh_location b WHERE b.node_type = 'box' AND (b.bound_product_id = ?1 "
    "OR b.bound_sku_id IN (SELECT k.id FROM product_sku k WHERE k.product_id = ?1 AND k.id > 0))";

// Same shape as the pick-line reader: thirteen COALESCEd columns, names from line_names(r, 13),
// and an initializer in PutawayItem's field order. The recommended flag is read as an integer.
Result<std::vector<PutawayItem>> read_putaway_items(db::Queryer& q, std::int64_t putaway_id) {
  auto rows = task_line_rows(q, kPutawayKind,
                             "i.id, i.putaway_id, i.product_id, COALESCE(i.sku_id, 0), COALESCE(i.location_id, 0), "
                             "COALESCE(i.location_path, ''), COALESCE(i.recommended, 0), COALESCE(i.quantity, 0), "
                             "COALESCE(i.put_qty, 0), COALESCE(i.status, ''), COALESCE(i.operator, ''), "
                             "COALESCE(i.put_at, ''), COALESCE(i.sort_order, 0)",
                             putaway_id);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PutawayItem> items;
  items.reserve(rows->size());
  for (const auto& r : *rows) {
    auto n = line_names(r, 13);
    items.push_back({r.get_int(0), r.get_int(1), r.get_int(2), r.get_int(3), std::move(n.product_name),
                     std::move(n.sku_label), std::move(n.sku_barcode), r.get_int(4), std::move(n.location_code),
                     r.get_text(5), r.get_int(6), r.get_double(7), r.get_double(8), r.get_text(9), r.get_text(10),
                     r.get_text(11), r.get_int(12)});
  }
  return items;
}

// Binds `cell` to the line's product and SKU unless it holds another binding.
Status bind_cell(db::Queryer& tx, std::int64_t cell, std::int64_t product_id, std::int64_t sku_id) {
  auto row = tx.QueryRow(
      "SELECT COALESCE(bound_product_id, 0), COALESCE(bound_sku_id, 0) FROM wh_location WHERE id = ?", {cell});
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail(ErrorKind::invalid_input, "目标盒格不存在");
  const std::int64_t bound_product = (*row)->get_int(0);
  const std::int64_t bound_sku = (*row)->get_int(1);
  // A SKU binding must match the line's SKU; with no SKU binding, a product binding must match the
  // product. Example: a cell bound to product 3 with no SKU accepts product 3, SKU 9 and is then
  // rebound to SKU 9. A cell bound to SKU 7 refuses SKU 8. An unbound cell accepts any line.
  if ((bound_sku != 0 && bound_sku != sku_id) ||
      (bound_sku == 0 && bound_product != 0 && bound_product != product_id)) {
    return fail(ErrorKind::conflict, "该盒格已绑定其他商品/SKU");
  }
  return db::run(tx, "UPDATE wh_location SET bound_product_id = ?, bound_sku_id = ? WHERE id = ?",
                 {product_id, sku_id, cell});
}

}  // namespace

// Written by hand so that operator_name is emitted under the key operator; every other field keeps
// its own name.
void to_json(Json& j, const PutawayItem& i) {
  j = Json{
      {"id", i.id},
      {"putaway_id", i.putaway_id},
      {"product_id", i.product_id},
      {"sku_id", i.sku_id},
      {"product_name", i.product_name},
      {"sku_label", i.sku_label},
      {"sku_barcode", i.sku_barcode},
      {"location_id", i.location_id},
      {"location_code", i.location_code},
      {"location_path", i.location_path},
      {"recommended", i.recommended},
      {"quantity", i.quantity},
      {"put_qty", i.put_qty},
      {"status", i.status},
      {"operator", i.operator_name},
      {"put_at", i.put_at},
      {"sort_order", i.sort_order},
  };
}

// ---- shared operations ----

Result<PurchaseLines> loadPurchaseItems(db::Queryer& q, std::int64_t source_id, const std::string& source_no) {
  if (!tableExists(q, "purchase_order")) return fail(ErrorKind::refused, "当前账套无采购单表");
  PurchaseLines out{{}, source_id, source_no};
  // As for sales orders, a number is looked up only when no id is given, and the lowest matching
  // id wins. Any id, given or found, then has its stored number read back; an empty one fails as
  // not found.
  if (out.order_id == 0 && !out.order_no.empty()) {
    auto id = db::query_int(q, "SELECT id FROM purchase_order WHERE order_no = ? ORDER BY id LIMIT 1", {out.order_no});
    if (!id) return std::unexpected(id.error());
    out.order_id = *id;
  }
  if (out.order_id != 0) {
    auto number = q.QueryRow("SELECT COALESCE(order_no, '') FROM purchase_order WHERE id = ?", {out.order_id});
    if (!number) return std::unexpected(number.error());
    if (*number) out.order_no = (*number)->get_text(0);
    if (out.order_no.empty()) return fail(ErrorKind::not_found, fmt::format("采购单不存在: #{}", out.order_id));
  }
  if (out.order_id == 0) return fail(ErrorKind::not_found, "采购单不存在: " + out.order_no);

  // In books without sku_id on purchase lines, every line reads as SKU 0.
  const bool has_sku = columnExists(q, "purchase_order_item", "sku_id");
  auto rows = q.Query(fmt::format("SELECT product_id, {}, quantity, COALESCE(remark, '') FROM purchase_order_item "
                                  "WHERE order_id = ? ORDER BY id",
                                  has_sku ? "COALESCE(sku_id, 0)" : "0"),
                      {out.order_id});
  if (!rows) return std::unexpected(rows.error());
  // A line without a SKU asks sku_of_lens_power_remark with its remark, but only when product_sku
  // exists. A failure there fails the whole read. The returned id, 0 included, becomes the line's
  // SKU.
  const bool has_skus = tableExists(q, "product_sku");
  for (const auto& r : *rows) {
    SourceItem item{r.get_int(0), r.get_int(1), r.get_double(2)};
    if (item.sku_id == 0 && has_skus) {
      auto sku = sku_of_lens_power_remark(q, item.product_id, r.get_text(3));
      if (!sku) return std::unexpected(sku.error());
      item.sku_id = *sku;
    }
    out.items.push_back(item);
  }
  return out;
}

std::vector<BoxRec> recommendEmptyBoxes(db::Queryer& q, std::int64_t warehouse_id, std::int64_t product_id,
                                        std::int64_t limit) {
  if (limit < 1) limit = kDefaultBoxLimit;
  struct Tier {
    std::string condition;
    bool names_product = false;  // the condition reads the product as ?1
  };
  std::vector<Tier> tiers;
  // The nearby tiers read product_sku inside kBoundBoxParents, so without that table only the
  // whole-tree tier runs.
  if (tableExists(q, "product_sku")) {
    // Beside a bound box, then under the nodes that share its parent's parent.
    tiers.push_back({fmt::format("l.parent_id IN ({})", kBoundBoxParents), true});
    tiers.push_back({fmt::format("l.parent_id IN (SELECT c.id FROM wh_location c WHERE c.parent_id IN "
                                 "(SELECT g.parent_id FROM wh_location g WHERE g.id IN ({})))",
                                 kBoundBoxParents),
                     true});
  }
  // The last tier accepts any empty box, so the search falls back to anywhere when nothing near a
  // bound box is free.
  tiers.push_back({"1 = 1", false});
  std::vector<BoxRec> boxes;
  // Later tiers cover earlier ones (a sibling of a bound box is also under its grandparent), so
  // ids already taken are skipped.
  std::set<std::int64_t> taken;
  for (const auto& tier : tiers) {
    std::string sql =
        fmt::format("SELECT l.id, COALESCE(l.code, '') FROM wh_location l WHERE {} AND {}", kEmptyBox, tier.condition);
    // The product is ?1 in the near tiers, so the warehouse takes ?2 there and ?1 in the last
    // tier. A warehouse id of 0 or below searches every warehouse.
    db::Params args;
    if (tier.names_product) args.emplace_back(product_id);
    if (warehouse_id > 0) {
      sql += fmt::format(" AND l.warehouse_id = ?{}", args.size() + 1);
      args.emplace_back(warehouse_id);
    }
    // Each tier fetches at most limit rows in code order, and duplicates count against that.
    // Example with limit 5: tier one gives 2; tier two returns 4, one already taken, and adds 3 to
    // reach 5; the last tier is never queried.
    sql += fmt::format(" ORDER BY l.code LIMIT {}", limit);
    auto rows = q.Query(sql, args);
    // A tier whose query fails is skipped and the next one is tried; the function itself reports
    // no error.
    if (!rows) continue;
    for (const auto& r : *rows) {
      if (std::ssize(boxes) >= limit) break;
      const std::int64_t id = r.get_int(0);
      if (!taken.insert(id).second) continue;
      boxes.push_back({id, r.get_text(1), ""});
    }
    if (std::ssize(boxes) >= limit) break;
  }
  for (auto& box : boxes) box.path = locationPathName(q, box.id);
  return boxes;
}

std::vector<PutawayItem> queryPutawayItems(db::Queryer& q, std::int64_t putaway_id) {
  auto items = read_putaway_items(q, putaway_id);
  return items ? std::move(*items) : std::vector<PutawayItem>{};
}

// ---- actions ----

Result<CreatedPutaway> createPutaway(db::Database& db, CreateTaskParams p) {
  // Only a purchase source is loaded. With no lines given, any other type, manual included, ends
  // in the empty-lines failure.
  if (p.source_type.empty()) p.source_type = "manual";
  if (p.items.empty() && p.source_type == "purchase") {
    auto source = loadPurchaseItems(db, p.source_id, p.source_no);
    if (!source) return std::unexpected(source.error());
    p.items = std::move(source->items);
    p.source_id = source->order_id;
    p.source_no = std::move(source->order_no);
  }
  if (p.items.empty()) return fail(ErrorKind::invalid_input, "上架明细为空");
  const std::int64_t warehouse_id = task_warehouse(db, p.warehouse_id);

  std::vector<RouteLine> route;
  for (const auto& item : p.items) {
    if (item.product_id <= 0 || !(item.quantity > 0)) continue;
    // The bound cell is looked up outside the transaction. A failure on any line fails the
    // creation before anything is written.
    auto cell = resolveBoundLocation(db, item.product_id, item.sku_id);
    if (!cell) return std::unexpected(cell.error());
    RouteLine line{item.product_id, item.sku_id, item.quantity, std::move(*cell), false};
    // An id of 0 means there is no bound cell, so the first recommended box is used and the line
    // is flagged. When no empty box exists, the line keeps cell 0 and needs a cell at
    // confirmation.
    if (line.cell.id == 0) {
      // Nothing is reserved: lines of one task may be given the same box.
      const auto boxes = recommendEmptyBoxes(db, warehouse_id, item.product_id, 1);
      if (!boxes.empty()) {
        line.cell = {boxes.front().id, boxes.front().path};
        line.recommended = true;
      }
    }
    route.push_back(std::move(line));
  }
  if (route.empty()) return fail(ErrorKind::invalid_input, "无有效上架明细");
  // Sorted before the transaction; the insert order gives each line its sort_order, starting at 1.
  sort_route(route);

  const std::string putaway_no = document_no(kPutawayPrefix);
  std::int64_t putaway_id = 0;
  auto created = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto header = tx.Exec(
        "INSERT INTO wh_putaway (putaway_no, warehouse_id, source_type, source_id, source_no, status, remark) "
        "VALUES (?, ?, ?, ?, ?, 'pending', ?)",
        {putaway_no, warehouse_id, p.source_type, p.source_id, p.source_no, p.remark});
    if (!header) return std::unexpected(header.error());
    putaway_id = header->last_insert_id;
    std::int64_t position = 0;
    for (const auto& line : route) {
      ORLU_RETURN_IF_ERROR(db::run(tx,
                                   "INSERT INTO wh_putaway_item (putaway_id, product_id, sku_id, location_id, "
                                   "location_path, recommended, quantity, status, sort_order) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', ?)",
                                   {putaway_id, line.product_id, line.sku_id, line.cell.id, line.cell.path,
                                    line.recommended ? 1 : 0, line.quantity, ++position}));
    }
    return {};
  });
  if (!created) return std::unexpected(created.error());
  return CreatedPutaway{putaway_id, putaway_no};
}

std::string created_putaway_text(const CreatedPutaway& task) { return "上架任务已生成: " + task.putaway_no; }

Result<std::optional<std::vector<BoxRec>>> recommendBox(db::Database& db, const RecommendParams& p) {
  if (p.product_id == 0) return fail(ErrorKind::invalid_input, "缺少 product_id");
  auto boxes = recommendEmptyBoxes(db, p.warehouse_id, p.product_id, p.limit);
  // No empty box gives an empty optional rather than an empty list. Only a product id of 0 is
  // refused; other ids are not checked.
  if (boxes.empty()) return std::nullopt;
  return std::optional(std::move(boxes));
}

Result<TaskList> listPutaways(db::Database& db, const TaskFilter& p) {
  return list_tasks(db, kPutawayKind, p.status, p.keyword);
}

Result<Putaway> getPutaway(db::Database& db, const IdParams& p) {
  return get_task(db, kPutawayKind, p.id, queryPutawayItems);
}

Status confirmPutawayItem(db::Database& db, const PutawayConfirmation& p) {
  if (p.item_id == 0) return fail(ErrorKind::invalid_input, "缺少明细 ID");
  // Unlike pick confirmation, 0 is refused, so a putaway line cannot be recorded short.
  if (!(p.put_qty > 0)) return fail(ErrorKind::invalid_input, "实上数量须大于 0");
  // The task's status, the binding and the line are read and written in one
  // transaction: a binding stays only with its confirmation, and nothing is
  // confirmed once the task is done or cancelled.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // The LEFT JOIN yields an empty status when the header is missing, which is refused like a
    // closed task.
    auto line = tx.QueryRow(
        "SELECT i.putaway_id, i.product_id, COALESCE(i.sku_id, 0), COALESCE(i.location_id, 0), "
        "COALESCE(h.status, '') FROM wh_putaway_item i LEFT JOIN wh_putaway h ON h.id = i.putaway_id WHERE i.id = ?",
        {p.item_id});
    if (!line) return std::unexpected(line.error());
    if (!*line) return fail(ErrorKind::not_found, "明细不存在");
    if ((*line)->get_text(4) != "pending") return fail(ErrorKind::refused, kTaskClosed);
    const std::int64_t product_id = (*line)->get_int(1);
    const std::int64_t sku_id = (*line)->get_int(2);
    // A cell in the request replaces the planned one, and the line is rewritten with that cell and
    // its current path. Confirming a done line again while the task is pending overwrites it.
    const std::int64_t cell = p.location_id != 0 ? p.location_id : (*line)->get_int(3);
    if (cell == 0) return fail(ErrorKind::invalid_input, "请选择目标盒格");
    // Without bind, the cell is used whatever its binding; with it, bind_cell refuses a cell bound
    // elsewhere.
    if (p.bind) ORLU_RETURN_IF_ERROR(bind_cell(tx, cell, product_id, sku_id));
    return db::run(tx,
                   "UPDATE wh_putaway_item SET location_id = ?, location_path = ?, put_qty = ?, status = 'done', "
                   "operator = ?, put_at = ? WHERE id = ?",
                   {cell, locationPathName(tx, cell), p.put_qty, p.operator_name, local_stamp(), p.item_id});
  });
}

Status completePutaway(db::Database& db, const PutawayCompletion& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, "缺少 ID");
  // The status and the lines are read inside the transaction, and the task
  // is marked done only from pending: of two completions, one books.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto header = read_task_header(tx, kPutawayKind, p.id);
    if (!header) return std::unexpected(header.error());
    if (!*header) return fail(ErrorKind::not_found, kPutawayKind.missing);
    const TaskHeader& task = **header;
    if (task.status != "pending") return fail(ErrorKind::refused, kTaskClosed);
    auto lines = read_putaway_items(tx, task.id);
    if (!lines) return std::unexpected(lines.error());
    for (const auto& line : *lines) {
      // Every line must be done; a pending line refuses the completion and is named by its
      // sort_order.
      if (line.status == "pending") return fail(ErrorKind::refused, fmt::format("第 {} 行尚未确认", line.sort_order));
    }
    CompletionMove move("putaway", task.warehouse_id, p.operator_name, "上架任务 " + task.number);
    for (const auto& line : *lines) {
      // Lines with nothing put or no cell book nothing. Each booked line moves from 0, outside the
      // tree, into its cell.
      if (!(line.put_qty > 0) || line.location_id == 0) continue;
      ORLU_RETURN_IF_ERROR(move.add_line(tx, line.product_id, line.sku_id, 0, line.location_id, line.put_qty));
      // An empty batch and no dates; a new row costs 0.
      MoveItem added;
      added.product_id = line.product_id;
      added.sku_id = line.sku_id;
      added.to_location_id = line.location_id;
      added.quantity = line.put_qty;
      ORLU_RETURN_IF_ERROR(upsertLocationStock(tx, task.warehouse_id, added));
    }
    auto marked = tx.Exec(
        "UPDATE wh_putaway SET status = 'done', operator = ?, completed_at = ? WHERE id = ? AND status = 'pending'",
        {p.operator_name, local_stamp(), task.id});
    if (!marked) return std::unexpected(marked.error());
    // Zero rows means the status changed after the header was read; the error rolls back
    // everything written in this transaction.
    if (marked->rows_affected != 1) return fail(ErrorKind::conflict, kTaskClosed);
    return {};
  });
}

Status cancelPutaway(db::Database& db, const IdParams& p) {
  return cancel_task(db, kPutawayKind, p.id, "仅未完成的上架任务可取消");
}

Result<std::vector<BoxLabel>> getBoxLabels(db::Database& db, const LabelParams& p) {
  // Cells named in the request come first. A putaway id then appends the task's distinct non-zero
  // cells in the order of their first line. A cell present in both lists gets two labels.
  std::vector<std::int64_t> ids = p.location_ids;
  if (p.putaway_id > 0) {
    auto rows = db.Query(
        "SELECT location_id FROM wh_putaway_item WHERE putaway_id = ? AND COALESCE(location_id, 0) <> 0 "
        "GROUP BY location_id ORDER BY MIN(id)",
        {p.putaway_id});
    // A failed task query is ignored, and only the given cells are labelled.
    if (rows) {
      for (const auto& r : *rows) ids.push_back(r.get_int(0));
    }
  }
  if (ids.empty()) return fail(ErrorKind::invalid_input, "缺少格位");
  const bool has_products = tableExists(db, "product");
  const bool has_skus = tableExists(db, "product_sku");
  std::vector<BoxLabel> labels;
  for (const std::int64_t id : ids) {
    auto cell = db.QueryRow(
        "SELECT id, COALESCE(code, ''), COALESCE(bound_product_id, 0), COALESCE(bound_sku_id, 0) "
        "FROM wh_location WHERE id = ?",
        {id});
    // Cells that cannot be read or no longer exist are skipped without a label.
    if (!cell || !*cell) continue;
    // The initializer follows BoxLabel's order: id, code, path, bound product id, product name,
    // bound SKU id, SKU label and SKU barcode. All the names start empty.
    BoxLabel label{id, (*cell)->get_text(1), locationPathName(db, id), (*cell)->get_int(2), "", (*cell)->get_int(3), "",
                   ""};
    auto product_name = [&](std::int64_t product_id) -> std::string {
      auto row = db.QueryRow("SELECT COALESCE(name, '') FROM product WHERE id = ?", {product_id});
      return row && *row ? (*row)->get_text(0) : "";
    };
    if (label.product_id > 0 && has_products) label.product_name = product_name(label.product_id);
    if (label.sku_id > 0 && has_skus) {
      auto sku = db.QueryRow(
          "SELECT COALESCE(attr1_value, ''), COALESCE(attr2_value, ''), COALESCE(attr3_value, ''), "
          "COALESCE(barcode, ''), COALESCE(product_id, 0) FROM product_sku WHERE id = ?",
          {label.sku_id});
      if (sku && *sku) {
        label.sku_label = sku_label((*sku)->get_text(0), (*sku)->get_text(1), (*sku)->get_text(2));
        label.sku_barcode = (*sku)->get_text(3);
        const std::int64_t sku_product = (*sku)->get_int(4);
        // When the cell's own binding gave no product name, the SKU's product supplies the id and
        // name.
        if (label.product_name.empty() && has_products) {
          if (sku_product > 0) label.product_id = sku_product;
          label.product_name = product_name(sku_product);
        }
      }
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace orlu::industry::warehousing
