#pragma once
// What pick lists and putaway tasks share: the lines a caller or a source
// document gives, the cell bound to a product or SKU, the picking route
// (lines ordered by the readable path of their cell), the names a listed
// line carries, and the task lists with their progress.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

// One line before its cell is found: from the caller or a source document.
struct SourceItem {
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  double quantity = 0;
};
ORLU_ACTION_PARAMS(SourceItem, product_id, sku_id, quantity)

// The filter of a task list: its status and a keyword.
struct TaskFilter {
  std::string status;
  std::string keyword;
};
ORLU_ACTION_PARAMS(TaskFilter, status, keyword)

// The parameters that create a pick list or a putaway task.
struct CreateTaskParams {
  std::int64_t warehouse_id = 0;
  std::string source_type;
  std::int64_t source_id = 0;
  std::string source_no;
  std::string remark;
  std::vector<SourceItem> items;
};
ORLU_ACTION_PARAMS(CreateTaskParams, warehouse_id, source_type, source_id, source_no, remark, items)

// A cell and its readable path; id 0 and "" when there is none.
struct BoundCell {
  std::int64_t id = 0;
  std::string path;
};

// One line of a route: its product, SKU, quantity and target cell.
struct RouteLine {
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  double quantity = 0;
  BoundCell cell;
  bool recommended = false;  // the cell came from the empty-box recommendation
};

// The cell bound to a SKU (the lowest id bound to `sku_id` when above 0),
// else the lowest-id cell bound to the whole product (SKU 0), of any
// warehouse, status or node kind; none when neither exists.
[[nodiscard]] Result<BoundCell> resolveBoundLocation(db::Queryer& q, std::int64_t product_id, std::int64_t sku_id);

// Gives every line its cell as resolveBoundLocation would: the cells of all
// products and SKUs in one read, the names of their paths in another.
[[nodiscard]] Status resolve_route_cells(db::Queryer& q, std::vector<RouteLine>& lines);

// Whether the fixed table `table` has a column named exactly `column`; false
// when its columns cannot be read.
bool columnExists(db::Queryer& q, std::string_view table, std::string_view column);

// Puts lines into walking order: lines with a path first, by path compared
// byte by byte, then lines without one; equal lines keep their order.
void sort_route(std::vector<RouteLine>& lines);

// A warehouse of 0 is the book's default warehouse.
std::int64_t task_warehouse(db::Queryer& q, std::int64_t warehouse_id);

// The names a listed line shows beside its ids.
struct LineNames {
  std::string location_code;  // the cell's code, "" when it is gone
  std::string product_name;   // "" without the product (or its table)
  std::string sku_label;      // "" without the SKU (or its table)
  std::string sku_barcode;
};

// The joins that give a line's names: the query selects `columns` (six
// expressions, read back by line_names) and reads `joins` after
// "FROM <table> i", whose line has `location_id`, `product_id` and `sku_id`.
// The product and SKU tables are joined only where the book has them.
struct LineJoins {
  std::string columns;
  std::string joins;
};
LineJoins line_joins(db::Queryer& q);
// The names of a row whose six join columns start at `first`.
LineNames line_names(const db::Row& row, std::size_t first);

// Where a kind of task is stored: pick lists or putaway tasks.
struct TaskKind {
  std::string_view header_table;  // "wh_pick"
  std::string_view item_table;    // "wh_pick_item"
  std::string_view item_key;      // "pick_id"
  std::string_view number;        // "pick_no"
  std::string_view person;        // "picker": who completed it
  const char* missing;            // "拣货单不存在"
};

// The header of a task with the count of its lines and of those no longer
// pending.
struct TaskHeader {
  std::int64_t id = 0;
  std::string number;
  std::int64_t warehouse_id = 0;
  std::string source_type;
  std::int64_t source_id = 0;
  std::string source_no;
  std::string status;  // "pending", "done" or "cancelled"
  std::string person;
  std::string remark;
  std::string created_at;
  std::string completed_at;
  std::int64_t item_count = 0;
  std::int64_t done_count = 0;
};
// The header's JSON, its number and person under the kind's names.
Json task_json(const TaskKind& kind, const TaskHeader& header);

// The rows of a task's lines in route order (position, then id): the line
// columns `columns`, selected from the line "i", then the six columns of its
// names (read by line_names).
[[nodiscard]] Result<std::vector<db::Row>> task_line_rows(db::Queryer& q, const TaskKind& kind,
                                                          std::string_view columns, std::int64_t id);

// One stored header without its counts; none when there is no such task.
[[nodiscard]] Result<std::optional<TaskHeader>> read_task_header(db::Queryer& q, const TaskKind& kind, std::int64_t id);

// Listed task headers of one kind, as a list of their JSON.
struct TaskList {
  const TaskKind* kind = nullptr;
  std::vector<TaskHeader> headers;
};
void to_json(Json& j, const TaskList& list);

// At most 300 headers with their counts, newest first: a non-empty `status`
// exactly, a keyword that is not blank in the number, the source number or
// the person.
[[nodiscard]] Result<TaskList> list_tasks(db::Queryer& q, const TaskKind& kind, const std::string& status,
                                          const std::string& keyword);

// One task with its lines: the header's JSON with `items`, a list left out
// when there are none.
template <class Item>
struct Task {
  const TaskKind* kind = nullptr;
  TaskHeader header;
  std::vector<Item> items;
};
template <class Item>
void to_json(Json& j, const Task<Item>& task) {
  j = task_json(*task.kind, task.header);
  if (!task.items.empty()) j["items"] = json_list(task.items);
}

// One task with its lines, counted from them. A header that cannot be read
// fails with the database's text alone.
template <class Item>
Result<Task<Item>> get_task(db::Queryer& q, const TaskKind& kind, std::int64_t id,
                            std::vector<Item> (*read_items)(db::Queryer&, std::int64_t)) {
  if (id == 0) return fail(ErrorKind::invalid_input, "缺少 ID");
  auto header = read_task_header(q, kind, id);
  if (!header) return fail(ErrorKind::storage, header.error().message);
  if (!*header) return fail(ErrorKind::not_found, kind.missing);
  Task<Item> task{&kind, std::move(**header), read_items(q, id)};
  task.header.item_count = std::ssize(task.items);
  task.header.done_count = std::ranges::count_if(task.items, [](const Item& i) { return i.status != "pending"; });
  return task;
}

// Cancels a pending task in one statement: `refusal` when it is no longer
// pending, the database's error when the write fails.
[[nodiscard]] Status cancel_task(db::Database& db, const TaskKind& kind, std::int64_t id, const char* refusal);

// The confirmed move that a completion writes, inserted with its first line.
class CompletionMove {
 public:
  CompletionMove(std::string move_type, std::int64_t warehouse_id, std::string operator_name, std::string remark)
      : move_type_(std::move(move_type)),
        warehouse_id_(warehouse_id),
        operator_(std::move(operator_name)),
        remark_(std::move(remark)) {}
  // Writes one line without batch or cost; the first line writes the move.
  [[nodiscard]] Status add_line(db::Queryer& tx, std::int64_t product_id, std::int64_t sku_id,
                                std::int64_t from_location_id, std::int64_t to_location_id, double quantity);

 private:
  std::string move_type_;
  std::int64_t warehouse_id_;
  std::string operator_;
  std::string remark_;
  std::int64_t move_id_ = 0;
};

}  // namespace orlu::industry::warehousing
