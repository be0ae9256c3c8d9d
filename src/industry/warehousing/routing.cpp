/*
 * Resolves where route lines go and supplies the shared SQL for warehouse task tables. A product
 * or SKU maps to its bound cell: the lowest-id wh_location bound to the SKU, else one bound to the
 * product alone. resolveBoundLocation reads this one pair at a time, and resolve_route_cells does
 * it in one batched query before sort_route orders lines by path. A TaskKind supplies the table
 * and column names that header_columns, header_of, task_line_rows, list_tasks, task_json and
 * cancel_task fill into their SQL. CompletionMove gathers one completion's lines under a single
 * confirmed wh_move, created on the first add_line.
 */
#include "industry/warehousing/routing.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "base/text.h"
#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/box.h"
#include "industry/warehousing/common.h"
#include "industry/warehousing/move.h"

namespace orlu::industry::warehousing {

namespace {

// At most this many task headers are listed.
constexpr int kTaskListLimit = 300;

// The bound cell of lowest id that meets `condition`, with its stored path.
Result<std::optional<std::pair<std::int64_t, std::string>>> lowest_cell(db::Queryer& q, std::string_view condition,
                                                                        const db::Params& params) {
  // The condition is pasted into the SQL text while its values stay bound through params.
  std::string sql = "SELECT id, COALESCE(path, '') FROM wh_location WHERE ";
  sql += condition;
  sql += " ORDER BY id LIMIT 1";
  auto row = q.QueryRow(sql, params);
  if (!row) return std::unexpected(row.error());
  // No row and a row of id 0 both mean no cell.
  if (!*row || (*row)->get_int(0) == 0) return std::nullopt;
  return std::pair{(*row)->get_int(0), (*row)->get_text(1)};
}

// The bound cell of a product or SKU with its stored path, as
// resolveBoundLocation finds it.
Result<std::optional<std::pair<std::int64_t, std::string>>> bound_cell(db::Queryer& q, std::int64_t product_id,
                                                                       std::int64_t sku_id) {
  if (sku_id > 0) {
    auto found = lowest_cell(q, "bound_sku_id = ?", {sku_id});
    // Returns on a failed query or a found SKU cell. Otherwise it falls back to a cell bound to
    // the product with no SKU binding, so a cell bound to another SKU of the product is never
    // taken.
    if (!found || *found) return found;
  }
  return lowest_cell(q, "bound_product_id = ? AND COALESCE(bound_sku_id, 0) = 0", {product_id});
}

}  // namespace

Result<BoundCell> resolveBoundLocation(db::Queryer& q, std::int64_t product_id, std::int64_t sku_id) {
  auto cell = bound_cell(q, product_id, sku_id);
  if (!cell) return std::unexpected(cell.error());
  // Having no bound cell is not an error: the answer is an empty BoundCell.
  if (!*cell) return BoundCell{};
  return BoundCell{(*cell)->first, path_names(q, (*cell)->second)};
}

Status resolve_route_cells(db::Queryer& q, std::vector<RouteLine>& lines) {
  // Each product or SKU once, its cell and the cell's path in one read; the
  // names of all paths in a second.
  std::map<std::pair<std::int64_t, std::int64_t>, std::optional<std::pair<std::int64_t, std::string>>> cells;
  Json wanted = Json::array();
  for (const auto& line : lines) {
    // Each (product, SKU) pair is entered once, as nullopt until the query finds its cell, and
    // sent once in the JSON array that json_each unpacks.
    if (cells.emplace(std::pair{line.product_id, line.sku_id}, std::nullopt).second) {
      wanted.push_back(Json::array({line.product_id, line.sku_id}));
    }
  }
  if (!cells.empty()) {
    // A SKU's own cell first (when the lowest one bound to it has an id),
    // else the product's; a lowest cell of id 0 counts as none.
    auto rows = q.Query(
        "SELECT c.product_id, c.sku_id, l.id, COALESCE(l.path, '') FROM (SELECT json_extract(j.value, '$[0]') AS "
        "product_id, json_extract(j.value, '$[1]') AS sku_id, COALESCE(CASE WHEN json_extract(j.value, '$[1]') > 0 "
        "THEN (SELECT NULLIF(s.id, 0) FROM wh_location s WHERE s.bound_sku_id = json_extract(j.value, '$[1]') "
        "ORDER BY s.id LIMIT 1) END, (SELECT NULLIF(p.id, 0) FROM wh_location p WHERE p.bound_product_id = "
        "json_extract(j.value, '$[0]') AND COALESCE(p.bound_sku_id, 0) = 0 ORDER BY p.id LIMIT 1)) AS cell_id "
        "FROM json_each(?) j) c LEFT JOIN wh_location l ON l.id = c.cell_id",
        {to_text(wanted)});
    if (!rows) return std::unexpected(rows.error());
    for (const auto& r : *rows) {
      // A null cell id leaves the pair at nullopt.
      if (r.is_null(2)) continue;
      cells[{r.get_int(0), r.get_int(1)}] = std::pair{r.get_int(2), r.get_text(3)};
    }
  }
  std::vector<std::string> paths;
  std::vector<RouteLine*> routed;
  for (auto& line : lines) {
    // Every pair was entered above, so operator[] only reads here.
    const auto& cell = cells[{line.product_id, line.sku_id}];
    // Reset first, so a line without a cell ends with id 0 and an empty path rather than a stale
    // value.
    line.cell = {};
    if (!cell) continue;
    line.cell.id = cell->first;
    paths.push_back(cell->second);
    routed.push_back(&line);
  }
  // paths and routed grow together, so names[i] belongs to routed[i]'s cell; the order of lines is
  // not changed here.
  auto names = path_names(q, paths);
  for (std::size_t i = 0; i < routed.size(); ++i) routed[i]->cell.path = std::move(names[i]);
  return {};
}

bool columnExists(db::Queryer& q, std::string_view table, std::string_view column) {
  auto rows = q.Query(fmt::format("PRAGMA table_info({})", table));
  if (!rows) return false;
  return std::ranges::any_of(*rows, [&](const db::Row& r) { return r.get_text("name") == column; });
}

void sort_route(std::vector<RouteLine>& lines) {
  // std::string compares its characters as unsigned bytes.
  std::ranges::stable_sort(lines, [](const RouteLine& a, const RouteLine& b) {
    // Lines with a path come first; lines without keep their relative order at the end. For
    // example, paths "B", "", "A" sort to "A", "B", "".
    if (a.cell.path.empty() || b.cell.path.empty()) return !a.cell.path.empty() && b.cell.path.empty();
    return a.cell.path < b.cell.path;
  });
}

std::int64_t task_warehouse(db::Queryer& q, std::int64_t warehouse_id) {
  // Only 0 is replaced with the default warehouse; any other id, negative too, is used as given.
  return warehouse_id != 0 ? warehouse_id : core::psiDefaultWarehouseID(q);
}

LineJoins line_joins(db::Queryer& q) {
  LineJoins out;
  // There are always six name columns in this order, with empty placeholders when the product or
  // product_sku table is absent, so line_names can read them at fixed offsets.
  out.columns = "COALESCE(l.code, '')";
  out.joins = " LEFT JOIN wh_location l ON l.id = i.location_id";
  if (tableExists(q, "product")) {
    out.columns += ", COALESCE(p.name, '')";
    out.joins += " LEFT JOIN product p ON p.id = i.product_id";
  } else {
    out.columns += ", ''";
  }
  if (tableExists(q, "product_sku")) {
    out.columns +=
        ", COALESCE(k.attr1_value, ''), COALESCE(k.attr2_value, ''), COALESCE(k.attr3_value, ''), "
        "COALESCE(k.barcode, '')";
    // A sku_id of 0 never joins, leaving the SKU columns empty.
    out.joins += " LEFT JOIN product_sku k ON k.id = i.sku_id AND i.sku_id > 0";
  } else {
    out.columns += ", '', '', '', ''";
  }
  return out;
}

LineNames line_names(const db::Row& row, std::size_t first) {
  // Reads the six columns of line_joins from `first`, which is the number of columns the caller
  // selected before them.
  return {row.get_text(first), row.get_text(first + 1),
          sku_label(row.get_text(first + 2), row.get_text(first + 3), row.get_text(first + 4)),
          row.get_text(first + 5)};
}

Json task_json(const TaskKind& kind, const TaskHeader& h) {
  Json j;
  j["id"] = h.id;
  // The number and person keys come from the kind, so each task type keeps its own JSON names.
  j[std::string(kind.number)] = h.number;
  j["warehouse_id"] = h.warehouse_id;
  j["source_type"] = h.source_type;
  j["source_id"] = h.source_id;
  j["source_no"] = h.source_no;
  j["status"] = h.status;
  j[std::string(kind.person)] = h.person;
  j["remark"] = h.remark;
  j["created_at"] = h.created_at;
  j["completed_at"] = h.completed_at;
  j["item_count"] = h.item_count;
  j["done_count"] = h.done_count;
  return j;
}

namespace {

// The header columns of a task, read back by header_of.
std::string header_columns(const TaskKind& kind) {
  // Eleven columns in the order header_of reads them, indexes 0 to 10; list_tasks adds its two
  // counts at 11 and 12.
  return fmt::format(
      "h.id, h.{}, h.warehouse_id, COALESCE(h.source_type, ''), COALESCE(h.source_id, 0), "
      "COALESCE(h.source_no, ''), COALESCE(h.status, ''), COALESCE(h.{}, ''), COALESCE(h.remark, ''), "
      "COALESCE(h.created_at, ''), COALESCE(h.completed_at, '')",
      kind.number, kind.person);
}

TaskHeader header_of(const db::Row& r) {
  return {r.get_int(0),  r.get_text(1), r.get_int(2),  r.get_text(3), r.get_int(4),  r.get_text(5),
          r.get_text(6), r.get_text(7), r.get_text(8), r.get_text(9), r.get_text(10)};
}

}  // namespace

Result<std::vector<db::Row>> task_line_rows(db::Queryer& q, const TaskKind& kind, std::string_view columns,
                                            std::int64_t id) {
  const auto names = line_joins(q);
  // The caller's columns come before the name columns; lines are ordered by sort_order, then id.
  return q.Query(fmt::format("SELECT {}, {} FROM {} i{} WHERE i.{} = ? ORDER BY i.sort_order, i.id", columns,
                             names.columns, kind.item_table, names.joins, kind.item_key),
                 {id});
}

Result<std::optional<TaskHeader>> read_task_header(db::Queryer& q, const TaskKind& kind, std::int64_t id) {
  auto row =
      q.QueryRow(fmt::format("SELECT {} FROM {} h WHERE h.id = ?", header_columns(kind), kind.header_table), {id});
  if (!row) return std::unexpected(row.error());
  // A missing task is an empty optional, not an error.
  if (!*row) return std::optional<TaskHeader>();
  return std::optional<TaskHeader>(header_of(**row));
}

void to_json(Json& j, const TaskList& list) {
  j = Json::array();
  for (const auto& header : list.headers) j.push_back(task_json(*list.kind, header));
}

Result<TaskList> list_tasks(db::Queryer& q, const TaskKind& kind, const std::string& status,
                            const std::string& keyword) {
  std::string where;
  db::Params args;
  auto add = [&](const std::string& condition) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
  };
  if (!status.empty()) {
    add("h.status = ?");
    args.emplace_back(status);
  }
  // When trim_space leaves the keyword empty, no filter is added. Otherwise the same pattern is
  // bound three times, for the number, source_no and person, each followed by kLikeEscape.
  if (!trim_space(keyword).empty()) {
    add(fmt::format("(h.{0} LIKE ?{3} OR h.{1} LIKE ?{3} OR h.{2} LIKE ?{3})", kind.number, "source_no", kind.person,
                    kLikeEscape));
    const auto pattern = like_pattern(keyword);
    for (int i = 0; i < 3; ++i) args.emplace_back(pattern);
  }
  // done_count counts every line whose status is not 'pending', a null status included. At most
  // kTaskListLimit tasks are listed, highest id first.
  const auto sql = fmt::format(
      "SELECT {0}, (SELECT COUNT(*) FROM {2} i WHERE i.{3} = h.id), "
      "(SELECT COUNT(*) FROM {2} i WHERE i.{3} = h.id AND COALESCE(i.status, '') <> 'pending') "
      "FROM {1} h{4} ORDER BY h.id DESC LIMIT {5}",
      header_columns(kind), kind.header_table, kind.item_table, kind.item_key, where, kTaskListLimit);
  auto rows = q.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  TaskList list{&kind, {}};
  list.headers.reserve(rows->size());
  for (const auto& r : *rows) {
    TaskHeader h = header_of(r);
    h.item_count = r.get_int(11);
    h.done_count = r.get_int(12);
    list.headers.push_back(std::move(h));
  }
  return list;
}

Status cancel_task(db::Database& db, const TaskKind& kind, std::int64_t id, const char* refusal) {
  if (id == 0) return fail(ErrorKind::invalid_input, "缺少 ID");
  auto cancelled = db.Exec(
      fmt::format("UPDATE {} SET status = 'cancelled' WHERE id = ? AND status = 'pending'", kind.header_table), {id});
  if (!cancelled) return std::unexpected(cancelled.error());
  if (cancelled->rows_affected == 1) return {};
  // With no row updated, a second read tells a task in another status (refusal) from one that does
  // not exist (kind.missing).
  auto exists = db::has_row(db, fmt::format("SELECT 1 FROM {} WHERE id = ?", kind.header_table), {id});
  if (!exists) return std::unexpected(exists.error());
  if (*exists) return fail(ErrorKind::refused, refusal);
  return fail(ErrorKind::not_found, kind.missing);
}

Status CompletionMove::add_line(db::Queryer& tx, std::int64_t product_id, std::int64_t sku_id,
                                std::int64_t from_location_id, std::int64_t to_location_id, double quantity) {
  // The first line inserts the move header with status 1 and keeps its id. All later lines share
  // that move, and a completion with no lines creates none.
  if (move_id_ == 0) {
    auto move = tx.Exec(
        "INSERT INTO wh_move (order_no, warehouse_id, move_type, move_date, operator, status, remark) "
        "VALUES (?, ?, ?, ?, ?, 1, ?)",
        {genMoveNo(move_type_), warehouse_id_, move_type_, local_today(), operator_, remark_});
    if (!move) return std::unexpected(move.error());
    move_id_ = move->last_insert_id;
  }
  // Each line is stored with an empty batch and a cost price of 0.
  return db::run(tx,
                 "INSERT INTO wh_move_item (move_id, product_id, sku_id, batch_no, from_location_id, to_location_id, "
                 "quantity, cost_price) VALUES (?, ?, ?, '', ?, ?, ?, 0)",
                 {move_id_, product_id, sku_id, from_location_id, to_location_id, quantity});
}

}  // namespace orlu::industry::warehousing
