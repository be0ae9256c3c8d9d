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

// The actions of putaway tasks.
[[nodiscard]] Result<CreatedPutaway> createPutaway(db::Database& db, const std::string& params);
// "上架任务已生成: PA…"
std::string created_putaway_text(const CreatedPutaway& task);
// The recommended boxes; none (and no data in the answer) when no box is free.
[[nodiscard]] Result<std::optional<std::vector<BoxRec>>> recommendBox(db::Database& db, const std::string& params);
[[nodiscard]] Result<TaskList> listPutaways(db::Database& db, const std::string& params);
[[nodiscard]] Result<Putaway> getPutaway(db::Database& db, const std::string& params);
[[nodiscard]] Status confirmPutawayItem(db::Database& db, const std::string& params);
[[nodiscard]] Status completePutaway(db::Database& db, const std::string& params);
[[nodiscard]] Status cancelPutaway(db::Database& db, const std::string& params);
[[nodiscard]] Result<std::vector<BoxLabel>> getBoxLabels(db::Database& db, const std::string& params);

}  // namespace orlu::industry::warehousing
