/*
 * Keeps stock per storage location (wh_location_stock) and the move orders that shift it (wh_move
 * headers, wh_move_item lines). A move is saved as a draft with status 0, and its lines are
 * checked against its type and replaced as a whole on each save. Confirming it, inside one
 * transaction, applies each line in line-id order, taking from the source row and adding to the
 * target row. It then deletes rows that rounded to zero and sets status 1, after which the move
 * can be neither changed nor deleted. The stock list and the expiring list share kStockSelect and
 * scanLocationStock, the batch list has its own grouped select, and all three build their WHERE
 * through Conditions. Quantities pass through location_quantity before they are compared or
 * stored.
 */
#include "industry/warehousing/move.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "base/dates.h"
#include "base/text.h"
#include "core/stock/stock_ledger.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/common.h"

namespace orlu::industry::warehousing {

namespace {

constexpr const char* kMissingId = "缺少 ID";
constexpr const char* kMoveMissing = "移库单不存在";
constexpr const char* kAlreadyConfirmed = "该移库单已确认,请勿重复操作";

// The days ahead that the expiring list looks when none are given.
constexpr int kDefaultExpiryDays = 30;
// The last date a text comparison can reach: a limit beyond it is this date.
constexpr const char* kLastDate = "9999-12-31";

// The fifteen columns of LocationStock, in its field order, with the product
// and the location joined where they exist.
constexpr std::string_view kStockSelect =
    "SELECT s.id, s.product_id, COALESCE(s.sku_id, 0), COALESCE(p.name, ''), COALESCE(p.code, ''), "
    "s.warehouse_id, s.location_id, COALESCE(l.name, ''), COALESCE(l.code, ''), COALESCE(s.batch_no, ''), "
    "COALESCE(s.prod_date, ''), COALESCE(s.expire_date, ''), s.quantity, s.cost_price, "
    "COALESCE(s.updated_at, '') "
    "FROM wh_location_stock s LEFT JOIN product p ON p.id = s.product_id "
    "LEFT JOIN wh_location l ON l.id = s.location_id";

// Nine columns in exactly the positions move_of reads, so a change here needs the same change
// there.
constexpr std::string_view kMoveColumns =
    "id, order_no, warehouse_id, move_type, COALESCE(move_date, ''), COALESCE(operator, ''), "
    "COALESCE(status, 0), COALESCE(remark, ''), COALESCE(created_at, '')";

// Maps one row selected with kMoveColumns into a Move by position; items stay empty and are loaded
// separately by queryMoveItems.
Move move_of(const db::Row& r) {
  Move m;
  m.id = r.get_int(0);
  m.order_no = r.get_text(1);
  m.warehouse_id = r.get_int(2);
  m.move_type = r.get_text(3);
  m.move_date = r.get_text(4);
  m.operator_name = r.get_text(5);
  m.status = r.get_int(6);
  m.remark = r.get_text(7);
  m.created_at = r.get_text(8);
  return m;
}

// The conditions of the stock lists.
class Conditions : public SqlConditions {
 public:
  // Product name, product code or batch number containing a keyword that is
  // not blank; the pattern holds the keyword as passed.
  void keyword(const std::string& keyword) {
    if (trim_space(keyword).empty()) return;
    add_like("(p.name LIKE ? ESCAPE '\\' OR p.code LIKE ? ESCAPE '\\' OR s.batch_no LIKE ? ESCAPE '\\')", keyword, 3);
  }
};

// The stored header of a move: its status and number, or none.
struct StoredMove {
  // Confirmation creates any missing target row in this warehouse, not in one taken from the line.
  std::int64_t warehouse_id = 0;
  std::int64_t status = 0;
  std::string order_no;
};
// Tells a failed query (the error) apart from a missing move (an empty optional), so callers can
// answer not_found only for the latter.
Result<std::optional<StoredMove>> stored_move(db::Queryer& q, std::int64_t id) {
  auto row = q.QueryRow("SELECT warehouse_id, COALESCE(status, 0), order_no FROM wh_move WHERE id = ?", {id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<StoredMove>();
  return std::optional<StoredMove>(StoredMove{(*row)->get_int(0), (*row)->get_int(1), (*row)->get_text(2)});
}

// The first line that breaks the rules of its move's type, or none.
std::optional<std::string> line_refusal(const std::string& move_type, const MoveItem& line) {
  // Written as a negated comparison so that NaN is refused too, which a plain `quantity <= 0` test
  // would let through.
  if (!(line.quantity > 0)) return "明细数量必须大于 0";
  // Other move types get only the quantity check; a pick may also name a target and a putaway a
  // source, and confirmMove then applies both sides.
  if (move_type == "pick" && line.from_location_id <= 0) return "下架必须指定来源货位";
  if (move_type == "putaway" && line.to_location_id <= 0) return "上架必须指定目标货位";
  if (move_type == "relocate") {
    if (line.from_location_id <= 0 || line.to_location_id <= 0) return "移位必须同时指定来源与目标货位";
    if (line.from_location_id == line.to_location_id) return "来源与目标货位不能相同";
  }
  return std::nullopt;
}

// Takes one line's quantity from its source row; a row that is missing or
// short refuses the line with what it holds.
Status take_from_source(db::Queryer& tx, const MoveItem& line) {
  // The key's order matches the placeholders of both the select and the update below, which
  // appends it after the new quantity.
  const db::Params key{line.product_id, line.sku_id, line.from_location_id, line.batch_no};
  double held = 0;
  // A row that cannot be read counts as holding nothing.
  auto row = tx.QueryRow(
      "SELECT quantity FROM wh_location_stock WHERE product_id = ? AND sku_id = ? AND location_id = ? "
      "AND batch_no = ?",
      key);
  // Both sides are rounded before the comparison, so a float residue does not refuse a line that
  // takes everything a row holds.
  if (row && *row) held = location_quantity((*row)->get_double(0));
  const double needed = location_quantity(line.quantity);
  if (held < needed) {
    return fail(ErrorKind::refused,
                fmt::format("货位库存不足:商品#{} 批次[{}] 来源货位#{} 现存 {},需出 {}", line.product_id, line.batch_no,
                            line.from_location_id, g_text(held), g_text(needed)));
  }
  // The remainder is rounded again. A line that takes a whole row leaves 0, and
  // delete_empty_location_stock removes it only after every line has run, so a later line can
  // still add to that row.
  db::Params args{location_quantity(held - needed)};
  args.insert(args.end(), key.begin(), key.end());
  return db::run(tx,
                 "UPDATE wh_location_stock SET quantity = ?, updated_at = datetime('now','localtime') "
                 "WHERE product_id = ? AND sku_id = ? AND location_id = ? AND batch_no = ?",
                 args);
}

}  // namespace

// Writes operator_name under the key "operator". A move without lines has no "items" key, which is
// the case for every move from listMoves.
void to_json(Json& j, const Move& m) {
  j = Json{
      {"id", m.id},
      {"order_no", m.order_no},
      {"warehouse_id", m.warehouse_id},
      {"move_type", m.move_type},
      {"move_date", m.move_date},
      {"operator", m.operator_name},
      {"status", m.status},
      {"remark", m.remark},
      {"created_at", m.created_at},
  };
  if (!m.items.empty()) j["items"] = json_list(m.items);
}

// Reads the same keys to_json writes, "operator" into operator_name, and takes the lines as well,
// so saveMove receives them.
void read_action_params(const Json& j, Move& m, ParamReader& reader) {
  reader.field(j, "id", m.id);
  reader.field(j, "order_no", m.order_no);
  reader.field(j, "warehouse_id", m.warehouse_id);
  reader.field(j, "move_type", m.move_type);
  reader.field(j, "move_date", m.move_date);
  reader.field(j, "operator", m.operator_name);
  reader.field(j, "status", m.status);
  reader.field(j, "remark", m.remark);
  reader.field(j, "created_at", m.created_at);
  reader.field(j, "items", m.items);
}

// ---- shared operations ----

double location_quantity(double quantity) {
  // + 0.0 turns a rounded -0 into 0.
  return core::ledger_quantity(quantity) + 0.0;
}

// The threshold also removes rows whose quantity went negative.
Status delete_empty_location_stock(db::Queryer& tx) {
  // Below half the last kept decimal a quantity rounds to 0.
  return db::run(tx, "DELETE FROM wh_location_stock WHERE quantity < 5e-10");
}

// Finds the target row by product, sku, target location and batch; the warehouse is not part of
// that key. With no row, a new one is inserted with the line's dates, cost and rounded quantity.
// Otherwise the rounded sum is stored, for example 2 held plus 3 moved gives 5.
Status upsertLocationStock(db::Queryer& tx, std::int64_t warehouse_id, const MoveItem& line) {
  auto row = tx.QueryRow(
      "SELECT id, quantity FROM wh_location_stock WHERE product_id = ? AND sku_id = ? AND location_id = ? "
      "AND batch_no = ?",
      {line.product_id, line.sku_id, line.to_location_id, line.batch_no});
  if (!row) return std::unexpected(row.error());
  if (!*row) {
    return db::run(tx,
                   "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, prod_date, "
                   "expire_date, quantity, cost_price, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now','localtime'))",
                   {line.product_id, line.sku_id, warehouse_id, line.to_location_id, line.batch_no, line.prod_date,
                    line.expire_date, location_quantity(line.quantity), line.cost_price});
  }
  // Warehouse and cost price stay those of the first addition; a date is
  // replaced only by one that is given.
  return db::run(tx,
                 "UPDATE wh_location_stock SET quantity = ?1, "
                 "prod_date = CASE WHEN ?2 <> '' THEN ?2 ELSE prod_date END, "
                 "expire_date = CASE WHEN ?3 <> '' THEN ?3 ELSE expire_date END, "
                 "updated_at = datetime('now','localtime') WHERE id = ?4",
                 {location_quantity(location_quantity((*row)->get_double(1)) + location_quantity(line.quantity)),
                  line.prod_date, line.expire_date, (*row)->get_int(0)});
}

// Picks the number prefix by move type; any type outside the three named ones gets the general
// move prefix.
std::string genMoveNo(const std::string& move_type) {
  if (move_type == "pick") return document_no(kPickMovePrefix);
  if (move_type == "putaway") return document_no(kPutawayPrefix);
  if (move_type == "relocate") return document_no(kRelocationPrefix);
  return document_no(kMovePrefix);
}

// Maps rows of kStockSelect by position into LocationStock, whose field order must match the
// fifteen selected columns.
std::vector<LocationStock> scanLocationStock(const std::vector<db::Row>& rows) {
  std::vector<LocationStock> list;
  list.reserve(rows.size());
  for (const auto& r : rows) {
    list.push_back({r.get_int(0), r.get_int(1), r.get_int(2), r.get_text(3), r.get_text(4), r.get_int(5), r.get_int(6),
                    r.get_text(7), r.get_text(8), r.get_text(9), r.get_text(10), r.get_text(11), r.get_double(12),
                    r.get_double(13), r.get_text(14)});
  }
  return list;
}

// A failed query answers an empty list, which confirmMove then treats as a move without lines.
std::vector<MoveItem> queryMoveItems(db::Queryer& q, std::int64_t move_id) {
  auto rows = q.Query(
      "SELECT i.id, i.move_id, i.product_id, COALESCE(i.sku_id, 0), COALESCE(p.name, ''), COALESCE(i.batch_no, ''), "
      "COALESCE(i.prod_date, ''), COALESCE(i.expire_date, ''), COALESCE(i.from_location_id, 0), "
      "COALESCE(i.to_location_id, 0), i.quantity, i.cost_price, COALESCE(i.remark, '') "
      "FROM wh_move_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.move_id = ? ORDER BY i.id",
      {move_id});
  std::vector<MoveItem> items;
  if (!rows) return items;
  items.reserve(rows->size());
  for (const auto& r : *rows) {
    items.push_back({r.get_int(0), r.get_int(1), r.get_int(2), r.get_int(3), r.get_text(4), r.get_text(5),
                     r.get_text(6), r.get_text(7), r.get_int(8), r.get_int(9), r.get_double(10), r.get_double(11),
                     r.get_text(12)});
  }
  return items;
}

// ---- location stock ----

Result<std::vector<LocationStock>> listLocationStock(db::Database& db, const StockFilter& p) {
  // A filter id of zero or less adds no condition, so it lists every warehouse, location or
  // product.
  Conditions where;
  if (p.warehouse_id > 0) where.add("s.warehouse_id = ?", p.warehouse_id);
  if (p.location_id > 0) where.add("s.location_id = ?", p.location_id);
  if (p.product_id > 0) where.add("s.product_id = ?", p.product_id);
  where.keyword(p.keyword);
  std::string sql(kStockSelect);
  sql += where.sql();
  sql += " ORDER BY s.product_id, s.expire_date, s.location_id";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  return scanLocationStock(*rows);
}

// Totals each product and batch number across all the locations the filter allows, showing the
// latest production and expiry dates among them. Rows without a batch number are left out, and so
// is a batch whose total is zero or less.
Result<std::vector<Batch>> listBatches(db::Database& db, const BatchFilter& p) {
  Conditions where;
  where.add("s.batch_no <> ''");
  if (p.warehouse_id > 0) where.add("s.warehouse_id = ?", p.warehouse_id);
  where.keyword(p.keyword);
  std::string sql =
      "SELECT s.product_id, COALESCE(p.name, ''), COALESCE(p.code, ''), s.batch_no, "
      "COALESCE(MAX(s.prod_date), ''), COALESCE(MAX(s.expire_date), '') AS latest_expiry, SUM(s.quantity) "
      "FROM wh_location_stock s LEFT JOIN product p ON p.id = s.product_id";
  sql += where.sql();
  // Batches without expiry date (the empty text) come first.
  sql += " GROUP BY s.product_id, s.batch_no HAVING SUM(s.quantity) > 0 ORDER BY latest_expiry, s.product_id";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<Batch> batches;
  batches.reserve(rows->size());
  for (const auto& r : *rows) {
    batches.push_back(
        {r.get_int(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_text(5), r.get_double(6)});
  }
  return batches;
}

void to_json(Json& j, const ExpiringStock& e) {
  j = Json{{"today", e.today}, {"limit", e.limit}, {"list", json_list(e.list)}};
}

// Days of zero or less become 30. The limit is today plus that many days, compared as text with
// expire_date and inclusive, so stock expiring on the limit day is listed.
Result<ExpiringStock> expiring_stock(db::Queryer& db, const ExpiryFilter& p) {
  const std::int64_t days = p.days > 0 ? p.days : kDefaultExpiryDays;
  const std::string today = local_today();
  // A limit beyond the last four-digit year reaches every date.
  constexpr std::int64_t kBeyondLastYear = 8000LL * 366;
  std::string limit = kLastDate;
  // From 2,928,000 days (8000 × 366) upward no four-digit year can be reached, so add_days is
  // skipped and the int cast below cannot overflow.
  if (days < kBeyondLastYear) {
    auto date = add_days(today, static_cast<int>(days));
    // A failed add_days, or a result that is not ten characters long, keeps the limit at
    // kLastDate.
    if (date && date->size() == 10) limit = *date;
  }
  Conditions where;
  where.add("s.expire_date <> ''");
  where.add("s.expire_date <= ?", limit);
  where.add("s.quantity > 0");
  if (p.warehouse_id > 0) where.add("s.warehouse_id = ?", p.warehouse_id);
  std::string sql(kStockSelect);
  sql += where.sql();
  sql += " ORDER BY s.expire_date, s.product_id";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  return ExpiringStock{today, limit, scanLocationStock(*rows)};
}

Result<ExpiringStock> listExpiringSoon(db::Database& db, const ExpiryFilter& p) { return expiring_stock(db, p); }

// ---- moves ----

Result<std::vector<Move>> listMoves(db::Database& db, const MoveFilter& p) {
  // Status is optional, so a filter on status 0 differs from no filter at all. Lines are not
  // loaded here, and the newest id comes first.
  Conditions where;
  if (p.warehouse_id > 0) where.add("warehouse_id = ?", p.warehouse_id);
  if (!p.move_type.empty()) where.add("move_type = ?", p.move_type);
  if (p.status) where.add("status = ?", *p.status);
  std::string sql = "SELECT ";
  sql += kMoveColumns;
  sql += " FROM wh_move";
  sql += where.sql();
  sql += " ORDER BY id DESC";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<Move> moves;
  moves.reserve(rows->size());
  for (const auto& r : *rows) moves.push_back(move_of(r));
  return moves;
}

Result<Move> getMove(db::Database& db, const IdParams& p) {
  // Refuses id 0 before any query; a found move also gets its lines, in line-id order.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  std::string sql = "SELECT ";
  sql += kMoveColumns;
  sql += " FROM wh_move WHERE id = ?";
  auto row = db.QueryRow(sql, {p.id});
  if (!row) return std::unexpected(row.error());
  if (!*row) return fail(ErrorKind::not_found, kMoveMissing);
  Move move = move_of(**row);
  move.items = queryMoveItems(db, move.id);
  return move;
}

// Type and date defaults are filled before the check, so lines are judged against the defaulted
// type. All lines are checked before the transaction begins, and the first refusal is answered.
Result<Move> saveMove(db::Database& db, Move move) {
  if (move.move_type.empty()) move.move_type = "relocate";
  if (move.move_date.empty()) move.move_date = local_today();
  if (move.items.empty()) return fail(ErrorKind::invalid_input, "请至少添加一条明细");
  for (const auto& line : move.items) {
    if (auto refusal = line_refusal(move.move_type, line)) return fail(ErrorKind::invalid_input, std::move(*refusal));
  }

  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // An existing move keeps its stored status, and a confirmed one is refused before anything is
    // written.
    if (move.id != 0) {
      auto stored = stored_move(tx, move.id);
      if (!stored) return std::unexpected(stored.error());
      if (!*stored) return fail(ErrorKind::not_found, kMoveMissing);
      if ((*stored)->status == 1) return fail(ErrorKind::refused, "已确认的移库单不可修改");
      // Number, status and creation time stay.
      if (move.order_no.empty()) move.order_no = (*stored)->order_no;
      move.status = (*stored)->status;
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "UPDATE wh_move SET warehouse_id = ?, move_type = ?, move_date = ?, operator = ?, "
                  "remark = ? WHERE id = ?",
                  {move.warehouse_id, move.move_type, move.move_date, move.operator_name, move.remark, move.id}));
      // The old lines are dropped and all the given ones inserted again, so line ids change on
      // every save, and so does the order in which a confirmation applies them.
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM wh_move_item WHERE move_id = ?", {move.id}));
    } else {
      // A new move gets a generated number when none is given, and always starts as draft 0.
      if (move.order_no.empty()) move.order_no = genMoveNo(move.move_type);
      auto inserted = tx.Exec(
          "INSERT INTO wh_move (order_no, warehouse_id, move_type, move_date, operator, status, remark) "
          "VALUES (?, ?, ?, ?, ?, 0, ?)",
          {move.order_no, move.warehouse_id, move.move_type, move.move_date, move.operator_name, move.remark});
      if (!inserted) return std::unexpected(inserted.error());
      // The new id is set on the move so that the lines below point to it and the answer carries
      // it.
      move.id = inserted->last_insert_id;
      move.status = 0;
    }
    for (const auto& line : move.items) {
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "INSERT INTO wh_move_item (move_id, product_id, sku_id, batch_no, prod_date, "
                  "expire_date, from_location_id, to_location_id, quantity, cost_price, remark) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {move.id, line.product_id, line.sku_id, line.batch_no, line.prod_date, line.expire_date,
                   line.from_location_id, line.to_location_id, line.quantity, line.cost_price, line.remark}));
    }
    return {};
  });
  // Answers the move as it was passed, with defaults, id and status filled in; created_at is not
  // read back.
  if (!saved) return std::unexpected(saved.error());
  return move;
}

Status confirmMove(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  // The status and the lines are read inside the transaction, and the status
  // changes only from a draft: of two confirmations, one applies the lines.
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto stored = stored_move(tx, p.id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return fail(ErrorKind::not_found, kMoveMissing);
    // A second confirmation is a conflict, not a refusal.
    if ((*stored)->status == 1) return fail(ErrorKind::conflict, kAlreadyConfirmed);
    const auto lines = queryMoveItems(tx, p.id);
    if (lines.empty()) return fail(ErrorKind::refused, "移库单无明细");
    // In line-id order: a line sees what the lines before it left.
    for (const auto& line : lines) {
      // A line with both sides is taken from its source before it is added to its target. A short
      // source, for example 2 held against 5 needed, fails the transaction and undoes every
      // earlier line.
      if (line.from_location_id > 0) ORLU_RETURN_IF_ERROR(take_from_source(tx, line));
      if (line.to_location_id > 0) ORLU_RETURN_IF_ERROR(upsertLocationStock(tx, (*stored)->warehouse_id, line));
    }
    ORLU_RETURN_IF_ERROR(delete_empty_location_stock(tx));
    // The status guard and the check for exactly one affected row catch a confirmation that
    // completed after this one read the status. That failure rolls back all the stock changes made
    // above.
    auto marked = tx.Exec("UPDATE wh_move SET status = 1 WHERE id = ? AND COALESCE(status, 0) <> 1", {p.id});
    if (!marked) return std::unexpected(marked.error());
    if (marked->rows_affected != 1) return fail(ErrorKind::conflict, kAlreadyConfirmed);
    return {};
  });
}

// Lines go before the header, both in one transaction, so a failure leaves the move whole.
Status deleteMove(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kMissingId);
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    auto stored = stored_move(tx, p.id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return fail(ErrorKind::not_found, kMoveMissing);
    if ((*stored)->status == 1) return fail(ErrorKind::refused, "已确认的移库单不可删除");
    ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM wh_move_item WHERE move_id = ?", {p.id}));
    return db::run(tx, "DELETE FROM wh_move WHERE id = ?", {p.id});
  });
}

}  // namespace orlu::industry::warehousing
