#pragma once
// Pick lists (wh_pick with its lines wh_pick_item): what a picker takes out
// of which cell for a sales order, a processing order or lines given by
// hand. Lines are stored in route order; each is confirmed with what was
// really taken (a short pick needs a reason), and completion takes the picked
// quantities out of location stock, earliest expiry first, under one
// confirmed "pick" move.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/warehousing/routing.h"

namespace orlu::industry::warehousing {

struct PickItem {
  std::int64_t id = 0;
  std::int64_t pick_id = 0;
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  std::string product_name;
  std::string sku_label;
  std::string sku_barcode;
  std::int64_t location_id = 0;
  std::string location_code;
  std::string location_path;
  double quantity = 0;
  double picked_qty = 0;
  std::string status;  // "pending", "picked" or "short"
  std::string short_reason;
  std::string picker;
  std::string picked_at;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(PickItem, id, pick_id, product_id, sku_id, product_name, sku_label, sku_barcode, location_id,
                 location_code, location_path, quantity, picked_qty, status, short_reason, picker, picked_at,
                 sort_order)

// A pick list answers as its header (number "pick_no", person "picker") with
// `items`, a list of PickItem left out when empty.
using Pick = Task<PickItem>;

// A new pick list: its id and number.
struct CreatedPick {
  std::int64_t id = 0;
  std::string pick_no;
};
ORLU_JSON_FIELDS(CreatedPick, id, pick_no)

// The lines of a source document and the document's resolved id and number.
struct SourceLines {
  std::vector<SourceItem> items;
  std::int64_t source_id = 0;
  std::string source_no;
};
// Reads the lines of a sales order ("sale") or a processing order
// ("processing"), found by id, else by number; quantities as stored.
[[nodiscard]] Result<SourceLines> loadSourceItems(db::Queryer& q, const std::string& source_type,
                                                  std::int64_t source_id, const std::string& source_no);

// The lines of a pick list in route order with their names; none when they
// cannot be read.
std::vector<PickItem> queryPickItems(db::Queryer& q, std::int64_t pick_id);

// Takes `quantity` out of the rows of (product, SKU, cell): rows with an
// expiry date first, earliest first, then by id. Refuses, changing nothing,
// when the rows hold less together. Emptied rows stay at 0 for the caller
// to purge. Runs in the caller's transaction.
[[nodiscard]] Status deductLocationStock(db::Queryer& tx, std::int64_t product_id, std::int64_t sku_id,
                                         std::int64_t location_id, double quantity);

// ---- action parameters ----

// The confirmation of one line: the quantity picked, and why when short.
struct PickConfirmation {
  std::int64_t item_id = 0;
  double picked_qty = 0;
  std::string picker;
  std::string short_reason;
};
ORLU_ACTION_PARAMS(PickConfirmation, item_id, picked_qty, picker, short_reason)

// The completion of a pick list and who picked it.
struct PickCompletion {
  std::int64_t id = 0;
  std::string picker;
};
ORLU_ACTION_PARAMS(PickCompletion, id, picker)

// The actions of pick lists.
[[nodiscard]] Result<CreatedPick> createPick(db::Database& db, CreateTaskParams p);
// "拣货单已生成: PL…"
std::string created_pick_text(const CreatedPick& pick);
[[nodiscard]] Result<TaskList> listPicks(db::Database& db, const TaskFilter& p);
[[nodiscard]] Result<Pick> getPick(db::Database& db, const IdParams& p);
[[nodiscard]] Status confirmPickItem(db::Database& db, const PickConfirmation& p);
[[nodiscard]] Status completePick(db::Database& db, const PickCompletion& p);
[[nodiscard]] Status cancelPick(db::Database& db, const IdParams& p);

}  // namespace orlu::industry::warehousing
