#pragma once
// Location stock (table wh_location_stock) and the move orders that change
// it (wh_move with its lines wh_move_item).
//
// A location-stock row is keyed by (product, SKU, location, batch number).
// Its warehouse and cost price are those of the addition that created it and
// never change; a later addition overwrites its production and expiry dates
// only with non-empty ones. Quantities are rounded like the stock ledger's;
// rows at 0 or below are deleted, book-wide, at the end of every move
// confirmation.
//
// A move is saved as a draft (status 0) and changes location stock only when
// it is confirmed (status 1, for good). Each line takes its quantity from its
// source cell and adds it to its target cell; a cell id of 0 or below on
// either side means outside the location tree.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

// One listed location-stock row.
struct LocationStock {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  std::string product_name;  // "" when the product no longer exists
  std::string product_code;
  std::int64_t warehouse_id = 0;
  std::int64_t location_id = 0;
  std::string location_name;  // "" when the location no longer exists
  std::string location_code;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  double quantity = 0;
  double cost_price = 0;
  std::string updated_at;
};
ORLU_JSON_FIELDS(LocationStock, id, product_id, sku_id, product_name, product_code, warehouse_id, location_id,
                 location_name, location_code, batch_no, prod_date, expire_date, quantity, cost_price, updated_at)

// One batch of a product over all its rows: the latest dates and the sum.
struct Batch {
  std::int64_t product_id = 0;
  std::string product_name;
  std::string product_code;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  double quantity = 0;
};
ORLU_JSON_FIELDS(Batch, product_id, product_name, product_code, batch_no, prod_date, expire_date, quantity)

// One line of a move.
struct MoveItem {
  std::int64_t id = 0;
  std::int64_t move_id = 0;
  std::int64_t product_id = 0;
  std::int64_t sku_id = 0;
  std::string product_name;  // read from the product when listed, never stored
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  std::int64_t from_location_id = 0;  // 0: from outside
  std::int64_t to_location_id = 0;    // 0: to outside
  double quantity = 0;
  double cost_price = 0;
  std::string remark;
};
ORLU_JSON_FIELDS(MoveItem, id, move_id, product_id, sku_id, product_name, batch_no, prod_date, expire_date,
                 from_location_id, to_location_id, quantity, cost_price, remark)
ORLU_ACTION_PARAMS(MoveItem, id, move_id, product_id, sku_id, product_name, batch_no, prod_date, expire_date,
                   from_location_id, to_location_id, quantity, cost_price, remark)

// One move order; `items` is left out of the JSON when empty.
struct Move {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t warehouse_id = 0;
  std::string move_type;  // "putaway", "pick", "relocate" or any other text
  std::string move_date;
  std::string operator_name;  // JSON key "operator", a keyword of the language
  std::int64_t status = 0;    // 0 draft, 1 confirmed
  std::string remark;
  std::string created_at;
  std::vector<MoveItem> items;
};
void to_json(Json& j, const Move& m);
// Reads "operator" into `operator_name`.
void read_action_params(const Json& j, Move& m, ParamReader& reader);

// A location-stock quantity as the stock ledger keeps its own
// (core::ledger_quantity): every addition, deduction and comparison works on
// quantities rounded this way, so decimal quantities add up exactly
// (0.1 + 0.2 takes out 0.3 and leaves 0).
double location_quantity(double quantity);

// Deletes every location-stock row of the book whose quantity rounds to 0 or
// below, rows left behind with a binary crumb by older versions included.
[[nodiscard]] Status delete_empty_location_stock(db::Queryer& tx);

// Adds the line's quantity to the row of (product, SKU, `to_location_id`,
// batch number), creating the row with `warehouse_id`, the line's dates and
// cost price when it is missing. Runs in the caller's transaction, which the
// caller rolls back when this fails.
[[nodiscard]] Status upsertLocationStock(db::Queryer& tx, std::int64_t warehouse_id, const MoveItem& line);

// The number of a new move of `move_type`: "PK" (pick), "PA" (putaway), "RL"
// (relocate) or "MV" (any other), followed by the local yyyyMMddHHmmss.
std::string genMoveNo(const std::string& move_type);

// The listed rows of a query that selects the fifteen columns of
// LocationStock in their order.
std::vector<LocationStock> scanLocationStock(const std::vector<db::Row>& rows);

// The lines of a move with their product names, by line id; none when they
// cannot be read.
std::vector<MoveItem> queryMoveItems(db::Queryer& q, std::int64_t move_id);

// ---- action parameters ----

// The filter of the location stock list.
struct StockFilter {
  std::int64_t warehouse_id = 0;
  std::int64_t location_id = 0;
  std::int64_t product_id = 0;
  std::string keyword;
};
ORLU_ACTION_PARAMS(StockFilter, warehouse_id, location_id, product_id, keyword)

// The filter of the batch list.
struct BatchFilter {
  std::int64_t warehouse_id = 0;
  std::string keyword;
};
ORLU_ACTION_PARAMS(BatchFilter, warehouse_id, keyword)

// The stock expiring within `days` (30 when 0 or below) of a warehouse (0: all).
struct ExpiryFilter {
  std::int64_t warehouse_id = 0;
  std::int64_t days = 0;
};
ORLU_ACTION_PARAMS(ExpiryFilter, warehouse_id, days)

// The filter of the move list.
struct MoveFilter {
  std::int64_t warehouse_id = 0;
  std::string move_type;
  std::optional<std::int64_t> status;  // absent or null: any status
};
ORLU_ACTION_PARAMS(MoveFilter, warehouse_id, move_type, status)

// The actions of location stock and moves.
[[nodiscard]] Result<std::vector<LocationStock>> listLocationStock(db::Database& db, const StockFilter& p);
[[nodiscard]] Result<std::vector<Batch>> listBatches(db::Database& db, const BatchFilter& p);
// The stock whose expiry date falls within the days asked (30 by default)
// of today: {today, limit, list}.
struct ExpiringStock {
  std::string today;
  std::string limit;
  std::vector<LocationStock> list;
};
void to_json(Json& j, const ExpiringStock& e);
[[nodiscard]] Result<ExpiringStock> expiring_stock(db::Queryer& q, const ExpiryFilter& p);
[[nodiscard]] Result<ExpiringStock> listExpiringSoon(db::Database& db, const ExpiryFilter& p);
[[nodiscard]] Result<std::vector<Move>> listMoves(db::Database& db, const MoveFilter& p);
[[nodiscard]] Result<Move> getMove(db::Database& db, const IdParams& p);
[[nodiscard]] Result<Move> saveMove(db::Database& db, Move move);
[[nodiscard]] Status confirmMove(db::Database& db, const IdParams& p);
[[nodiscard]] Status deleteMove(db::Database& db, const IdParams& p);

}  // namespace orlu::industry::warehousing
