#pragma once
// Putaway tasks (wh_putaway with its lines wh_putaway_item): received goods
// stored into cells line by line. Every line targets the cell bound to its
// SKU or product, else the first empty box recommended for it; the operator
// confirms each line with the cell used (binding it on the way when asked),
// and completion adds the put quantities to location stock under one
// confirmed "putaway" move.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/warehousing/routing.h"

namespace orlu::industry::warehousing {

struct PutawayItem {
  std::int64_t id = 0;
  std::int64_t putaway_id = 0;
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  std::string product_name;
  std::string sku_label;
  std::string sku_barcode;
  std::int64_t location_id = 0;
  std::string location_code;
  std::string location_path;
  std::int64_t recommended = 0;  // 1: the target came from the empty-box recommendation
  double quantity = 0;
  double put_qty = 0;
  std::string status;         // "pending" or "done"
  std::string operator_name;  // JSON key "operator"
  std::string put_at;
  std::int64_t sort_order = 0;
};
void to_json(Json& j, const PutawayItem& i);

// A task answers as its header (number "putaway_no", person "operator")
// with `items`, a list of PutawayItem left out when empty.
using Putaway = Task<PutawayItem>;

// A new putaway task: its id and number.
struct CreatedPutaway {
  std::int64_t id = 0;
  std::string putaway_no;
};
ORLU_JSON_FIELDS(CreatedPutaway, id, putaway_no)

// One recommended box; `path` is its readable path.
struct BoxRec {
  std::int64_t id = 0;
  std::string code;
  std::string path;
};
ORLU_JSON_FIELDS(BoxRec, id, code, path)

// One printed label of a cell with what is bound to it.
struct BoxLabel {
  std::int64_t location_id = 0;
  std::string code;
  std::string location_path;
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t sku_id = 0;
  std::string sku_label;
  std::string sku_barcode;
};
ORLU_JSON_FIELDS(BoxLabel, location_id, code, location_path, product_id, product_name, sku_id, sku_label, sku_barcode)

// The lines of a purchase order, found by id, else by number. A line without
// SKU whose remark names lens powers gets the product's SKU with exactly
// those attribute texts (books with SKUs only).
struct PurchaseLines {
  std::vector<SourceItem> items;
  std::int64_t order_id = 0;
  std::string order_no;
};
[[nodiscard]] Result<PurchaseLines> loadPurchaseItems(db::Queryer& q, std::int64_t source_id,
                                                      const std::string& source_no);

// Up to `limit` (5 when below 1) enabled, unbound boxes holding no stock, by
// code: first beside the boxes bound to the product or its SKUs, then under
// their neighbouring nodes, then anywhere; only of `warehouse_id` when above
// 0. A query that fails adds nothing.
std::vector<BoxRec> recommendEmptyBoxes(db::Queryer& q, std::int64_t warehouse_id, std::int64_t product_id,
                                        std::int64_t limit);

// The lines of a task in route order with their names; none when they
// cannot be read.
std::vector<PutawayItem> queryPutawayItems(db::Queryer& q, std::int64_t putaway_id);

// ---- action parameters ----

// The empty boxes recommended for a product in a warehouse, at most `limit`.
struct RecommendParams {
  std::int64_t warehouse_id = 0;
  std::int64_t product_id = 0;
  std::int64_t limit = 0;
};
ORLU_ACTION_PARAMS(RecommendParams, warehouse_id, product_id, limit)

// The confirmation of one line: where it went and how much; `bind` also
// binds the cell to the line's product. The operator arrives as "operator".
struct PutawayConfirmation {
  std::int64_t item_id = 0;
  std::int64_t location_id = 0;
  double put_qty = 0;
  std::string operator_name;
  bool bind = false;
};
inline void read_action_params(const Json& j, PutawayConfirmation& p, ParamReader& reader) {
  reader.field(j, "item_id", p.item_id);
  reader.field(j, "location_id", p.location_id);
  reader.field(j, "put_qty", p.put_qty);
  reader.field(j, "operator", p.operator_name);
  reader.field(j, "bind", p.bind);
}

// The completion of a task; the operator arrives as "operator".
struct PutawayCompletion {
  std::int64_t id = 0;
  std::string operator_name;
};
inline void read_action_params(const Json& j, PutawayCompletion& p, ParamReader& reader) {
  reader.field(j, "id", p.id);
  reader.field(j, "operator", p.operator_name);
}

// The box labels of the cells given and of a task's lines.
struct LabelParams {
  std::int64_t putaway_id = 0;
  std::vector<std::int64_t> location_ids;
};
ORLU_ACTION_PARAMS(LabelParams, putaway_id, location_ids)

// The actions of putaway tasks.
[[nodiscard]] Result<CreatedPutaway> createPutaway(db::Database& db, CreateTaskParams p);
// "上架任务已生成: PA…"
std::string created_putaway_text(const CreatedPutaway& task);
// The recommended boxes; none (and no data in the answer) when no box is free.
[[nodiscard]] Result<std::optional<std::vector<BoxRec>>> recommendBox(db::Database& db, const RecommendParams& p);
[[nodiscard]] Result<TaskList> listPutaways(db::Database& db, const TaskFilter& p);
[[nodiscard]] Result<Putaway> getPutaway(db::Database& db, const IdParams& p);
[[nodiscard]] Status confirmPutawayItem(db::Database& db, const PutawayConfirmation& p);
[[nodiscard]] Status completePutaway(db::Database& db, const PutawayCompletion& p);
[[nodiscard]] Status cancelPutaway(db::Database& db, const IdParams& p);
[[nodiscard]] Result<std::vector<BoxLabel>> getBoxLabels(db::Database& db, const LabelParams& p);

}  // namespace orlu::industry::warehousing
