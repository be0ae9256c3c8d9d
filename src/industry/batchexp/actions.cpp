/*
 * Implements the batch and expiry module's actions: settings, which products are batch-managed,
 * batch stock, manual adjustments, expiry alerts, the batch journal and the batches a sales order
 * may pick from. Each action is a typed function over the open book and a parameter record, and
 * the table in actions() binds each to a name. Writes and the order plan read their parameters
 * strictly under kBadParams; the parameterised reads read leniently. Stock queries share one
 * column list, join and picking order, all binding today's date as ?1, and stock_batch_of turns
 * their rows into StockBatch records. Each write runs in one transaction.
 */
#include "industry/batchexp/actions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/action_answer.h"
#include "industry/action_params.h"
#include "industry/batchexp/store.h"
#include "industry/module_base.h"

namespace orlu::industry::batchexp {

namespace {

// Parameters that cannot be read are refused with "参数错误: " and the
// decoder's text, as the caller's mistake.
constexpr ParamRule kBadParams{ParamRule::Refusal::kWithReason, "参数错误: "};
// Cap on rows for the batch list and the alert list; the journal has its own cap of 300.
constexpr int kBatchListLimit = 500;

// One enrolment row: read with its product's name and code, and saved back from the same record,
// though name and code are not written.
struct BatchProduct {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string product_code;
  std::int64_t batch_managed = 0;
  std::int64_t expiry_managed = 0;
  std::int64_t shelf_life_days = 0;
  std::int64_t status = 0;
};
ORLU_JSON_FIELDS(BatchProduct, id, product_id, product_name, product_code, batch_managed, expiry_managed,
                 shelf_life_days, status)
ORLU_ACTION_PARAMS(BatchProduct, id, product_id, product_name, product_code, batch_managed, expiry_managed,
                   shelf_life_days, status)

struct StockBatch {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  double quantity = 0;
  double cost_price = 0;
  // Whole days from today to expire_date as computed in SQL; 99999 when the batch has no expiry
  // date.
  std::int64_t days_left = 0;
};
ORLU_JSON_FIELDS(StockBatch, id, product_id, product_name, warehouse_id, warehouse_name, batch_no, prod_date,
                 expire_date, quantity, cost_price, days_left)

struct BatchLog {
  std::int64_t id = 0;
  std::string biz_type;
  std::int64_t biz_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t warehouse_id = 0;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  // adjust_batch writes -1 for a negative adjustment and 1 otherwise, with the quantity as a
  // positive amount.
  std::int64_t direction = 0;
  double quantity = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(BatchLog, id, biz_type, biz_id, product_id, product_name, warehouse_id, batch_no, prod_date,
                 expire_date, direction, quantity, created_at)

// The columns of a StockBatch, in its field order. ?1 is today's date:
// days_left counts whole days to the expiry date, 99999 without one.
constexpr std::string_view kStockBatchColumns =
    "sb.id, sb.product_id, COALESCE(p.name, ''), sb.warehouse_id, COALESCE(w.name, ''), sb.batch_no, "
    "sb.prod_date, sb.expire_date, sb.quantity, sb.cost_price, "
    "COALESCE(CASE WHEN COALESCE(sb.expire_date, '') = '' THEN 99999 "
    "ELSE CAST(julianday(sb.expire_date) - julianday(?1) AS INTEGER) END, 99999) ";
// Left joins keep a batch whose product or warehouse row is missing; the COALESCEs in the columns
// then give empty names.
constexpr std::string_view kStockBatchJoins =
    "FROM stock_batch sb LEFT JOIN product p ON p.id = sb.product_id "
    "LEFT JOIN warehouse w ON w.id = sb.warehouse_id ";
// Rows without an expiry date last, then the earliest expiry, then the oldest row.
constexpr std::string_view kPickingOrder =
    "ORDER BY CASE WHEN COALESCE(sb.expire_date, '') = '' THEN 1 ELSE 0 END, sb.expire_date, sb.id";

// Column indexes follow kStockBatchColumns and the field order of StockBatch; a column added there
// must be added here at the same place.
StockBatch stock_batch_of(const db::Row& r) {
  return {r.get_int(0),  r.get_int(1),  r.get_text(2),   r.get_int(3),    r.get_text(4), r.get_text(5),
          r.get_text(6), r.get_text(7), r.get_double(8), r.get_double(9), r.get_int(10)};
}

// A batch near or past its expiry, with its alert level.
struct BatchAlert {
  StockBatch batch;
  // The level alertLevel gives for the batch's days_left and the configured tiers.
  std::string level;
};
template <typename BasicJsonType,
          nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void to_json(BasicJsonType& j, const BatchAlert& a) {
  // The batch's fields sit at the top level of the object with level added beside them, rather
  // than nested.
  j = a.batch;
  j["level"] = a.level;
}

struct AlertList {
  std::vector<BatchAlert> list;
  // The parsed alert tiers the levels were computed from.
  std::vector<std::int64_t> tiers;
};
ORLU_JSON_FIELDS(AlertList, list, tiers)

struct AlertCounts {
  std::int64_t expired = 0;
  std::int64_t expiring = 0;
};
ORLU_JSON_FIELDS(AlertCounts, expired, expiring)

// The batches each product of a sales order may be picked from, products in
// the order their first batch comes in picking order; with the settings the
// picking follows. A plan for no products is an empty object.
struct ProductBatches {
  std::int64_t product_id = 0;
  std::vector<StockBatch> batches;
};
struct BatchPlan {
  std::vector<ProductBatches> plan;
  std::optional<Config> config;
};
template <typename BasicJsonType,
          nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>
void to_json(BasicJsonType& j, const BatchPlan& p) {
  j = BasicJsonType::object();
  // Without settings the plan is {}; order_batch_plan leaves them unset only when no products were
  // asked for. Products are keyed by their id as text, e.g. "12" for product 12.
  if (!p.config) return;
  BasicJsonType plan = BasicJsonType::object();
  for (const auto& product : p.plan) plan[std::to_string(product.product_id)] = product.batches;
  j["plan"] = std::move(plan);
  j["config"] = *p.config;
}

// ---- settings ----

Result<Config> get_config(db::Database& db) { return loadConfig(db); }

// The settings to save: a key left out is saved empty (or 0), not as its
// default.
struct ConfigChange {
  std::string outbound_strategy;
  std::string alert_days;
  std::int64_t block_expired_sale = 0;
  std::int64_t require_batch_inbound = 0;
};
ORLU_ACTION_PARAMS(ConfigChange, outbound_strategy, alert_days, block_expired_sale, require_batch_inbound)

Status save_config(db::Database& db, const ConfigChange& config) {
  // Checked before anything is written, so an unknown strategy leaves every setting as it was.
  if (config.outbound_strategy != "fefo" && config.outbound_strategy != "manual") {
    return fail(ErrorKind::invalid_input, "出库策略无效");
  }
  // Each key is stored as text: the two flags in decimal form, alert_days with surrounding spaces
  // trimmed.
  const std::pair<const char*, std::string> values[] = {
      {"outbound_strategy", config.outbound_strategy},
      {"alert_days", trim_space(config.alert_days)},
      {"block_expired_sale", std::to_string(config.block_expired_sale)},
      {"require_batch_inbound", std::to_string(config.require_batch_inbound)},
  };
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& [key, value] : values) {
      // One upsert per key, all in one transaction, so a failing key leaves the earlier ones
      // unsaved too.
      ORLU_RETURN_IF_ERROR(db::run(
          tx,
          "INSERT INTO batch_config (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
          {key, value}));
    }
    return {};
  });
}

// ---- enrolment ----

Result<std::vector<BatchProduct>> list_products(db::Database& db) {
  // Ordered by enrolment row id; a product that no longer exists is kept with empty name and code.
  return db::read_rows(db,
                       "SELECT bp.id, bp.product_id, COALESCE(p.name, ''), COALESCE(p.code, ''), bp.batch_managed, "
                       "bp.expiry_managed, bp.shelf_life_days, bp.status "
                       "FROM batch_product bp LEFT JOIN product p ON p.id = bp.product_id ORDER BY bp.id",
                       [](const db::Row& r) {
                         return BatchProduct{r.get_int(0), r.get_int(1), r.get_text(2), r.get_text(3),
                                             r.get_int(4), r.get_int(5), r.get_int(6),  r.get_int(7)};
                       });
}

struct SaveProductsParams {
  std::vector<BatchProduct> products;
};
ORLU_ACTION_PARAMS(SaveProductsParams, products)

Status save_products(db::Database& db, const SaveProductsParams& p) {
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // The whole list is replaced: every existing enrolment is deleted first, so a product left out
    // of the request is no longer enrolled.
    ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM batch_product"));
    for (const auto& product : p.products) {
      // Entries without a positive product id are skipped without being refused.
      if (product.product_id <= 0) continue;
      // A later entry for the same product replaces the earlier one.
      ORLU_RETURN_IF_ERROR(db::run(tx,
                                   "INSERT OR REPLACE INTO batch_product (product_id, batch_managed, expiry_managed, "
                                   "shelf_life_days, status) VALUES (?, ?, ?, ?, ?)",
                                   {product.product_id, product.batch_managed, product.expiry_managed,
                                    product.shelf_life_days, product.status}));
    }
    return {};
  });
}

// ---- batch stock ----

struct ListBatchesParams {
  std::string search;
  std::int64_t warehouse_id = 0;
  std::int64_t product_id = 0;
  std::int64_t only_stock = 1;
};
ORLU_ACTION_PARAMS(ListBatchesParams, search, warehouse_id, product_id, only_stock)

Result<std::vector<StockBatch>> list_batches(db::Database& db, const ListBatchesParams& p) {
  std::string sql = "SELECT ";
  sql += kStockBatchColumns;
  sql += kStockBatchJoins;
  sql += "WHERE 1 = 1";
  // Today binds ?1 of the shared columns; under SQLite's numbering each later bare ? takes the
  // next number, so the filters' values must follow it in the order their clauses are appended.
  db::Params args{today()};
  // only_stock defaults to 1, so empty batches are hidden unless the caller sends another value;
  // only quantity 0 is excluded, so negative batches still show.
  if (p.only_stock == 1) sql += " AND sb.quantity <> 0";
  if (p.warehouse_id > 0) {
    sql += " AND sb.warehouse_id = ?";
    args.emplace_back(p.warehouse_id);
  }
  if (p.product_id > 0) {
    sql += " AND sb.product_id = ?";
    args.emplace_back(p.product_id);
  }
  if (!p.search.empty()) {
    // One pattern from like_pattern is bound three times, once for each of product name, product
    // code and batch number, with backslash as the escape character.
    sql += " AND (p.name LIKE ? ESCAPE '\\' OR p.code LIKE ? ESCAPE '\\' OR sb.batch_no LIKE ? ESCAPE '\\')";
    const std::string pattern = like_pattern(p.search);
    args.insert(args.end(), {pattern, pattern, pattern});
  }
  sql += " ";
  sql += kPickingOrder;
  // At most kBatchListLimit rows, taken in picking order, so the batches to be used first are the
  // ones kept.
  sql += " LIMIT " + std::to_string(kBatchListLimit);
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  std::vector<StockBatch> list;
  list.reserve(rows->size());
  for (const auto& row : *rows) list.push_back(stock_batch_of(row));
  return list;
}

struct AdjustParams {
  std::int64_t product_id = 0;
  std::int64_t warehouse_id = 0;
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  double delta_qty = 0;
};
ORLU_ACTION_PARAMS(AdjustParams, product_id, warehouse_id, batch_no, prod_date, expire_date, delta_qty)

Status adjust_batch(db::Database& db, const AdjustParams& p) {
  // A zero delta is refused together with a missing product or warehouse, before any transaction
  // opens.
  if (p.product_id <= 0 || p.warehouse_id <= 0 || p.delta_qty == 0) {
    return fail(ErrorKind::invalid_input, "商品、仓库与调整数量必填");
  }
  const std::string batch_no = trim_space(p.batch_no);  // empty: the unbatched remainder
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // The stock change and its journal row share one transaction, so neither is kept without the
    // other.
    ORLU_RETURN_IF_ERROR(
        upsertBatch(tx, p.product_id, p.warehouse_id, batch_no, p.prod_date, p.delta_qty, 0, p.expire_date));
    // The journal keeps the sign in direction and the size in quantity: a delta of -2.5 is written
    // as direction -1, quantity 2.5.
    return write_journal(tx, {.biz_type = "batch_adjust",
                              .product_id = p.product_id,
                              .warehouse_id = p.warehouse_id,
                              .batch_no = batch_no,
                              .prod_date = p.prod_date,
                              .expire_date = p.expire_date,
                              .direction = p.delta_qty < 0 ? -1 : 1,
                              .quantity = std::abs(p.delta_qty)});
  });
}

// ---- expiry alerts ----

std::int64_t horizon_of(const std::vector<std::int64_t>& tiers) {
  // The widest tier is the horizon: tiers 7, 30 and 90 give 90; no tiers give 0.
  std::int64_t horizon = 0;
  for (auto tier : tiers) horizon = std::max(horizon, tier);
  return horizon;
}

Result<AlertList> list_alerts(db::Database& db) {
  const auto tiers = parseAlertDays(loadConfig(db).alert_days);
  std::string sql = "SELECT ";
  sql += kStockBatchColumns;
  sql += kStockBatchJoins;
  sql +=
      "WHERE sb.quantity > 0 AND COALESCE(sb.expire_date, '') <> '' "
      "AND julianday(sb.expire_date) - julianday(?1) <= ?2 "
      "ORDER BY sb.expire_date, sb.id LIMIT " +
      std::to_string(kBatchListLimit);
  // ?2 is the horizon and the test is days to expiry at most the horizon, so expired batches,
  // whose difference is negative, are listed too, earliest expiry first.
  auto rows = db.Query(sql, {today(), horizon_of(tiers)});
  if (!rows) return std::unexpected(rows.error());
  AlertList alerts{.list = {}, .tiers = tiers};
  alerts.list.reserve(rows->size());
  for (const auto& row : *rows) {
    auto batch = stock_batch_of(row);
    // Each row's level is judged from its own days_left against the same tiers the list returns.
    std::string level = alertLevel(batch.days_left, tiers);
    alerts.list.push_back({std::move(batch), std::move(level)});
  }
  return alerts;
}

Result<AlertCounts> alert_summary(db::Database& db) {
  const auto horizon = horizon_of(parseAlertDays(loadConfig(db).alert_days));
  // Builds one COUNT over in-stock, dated batches with condition appended.
  auto count = [&](std::string_view condition, const db::Params& args) -> std::int64_t {
    std::string sql = "SELECT COUNT(*) FROM stock_batch WHERE quantity > 0 AND COALESCE(expire_date, '') <> '' AND ";
    sql += condition;
    auto n = db::query_int(db, sql, args);
    return n ? *n : 0;  // a count that cannot be read stays 0
  };
  // The two counts do not overlap: expired is below zero days, expiring from 0 to the horizon
  // inclusive. With horizon 30, a batch expiring today counts as expiring and one 31 days out
  // counts in neither.
  return AlertCounts{.expired = count("julianday(expire_date) - julianday(?) < 0", {today()}),
                     .expiring = count("julianday(expire_date) - julianday(?) BETWEEN 0 AND ?", {today(), horizon})};
}

// ---- journal ----

struct ListLogsParams {
  std::int64_t product_id = 0;
  std::string batch_no;
};
ORLU_ACTION_PARAMS(ListLogsParams, product_id, batch_no)

Result<std::vector<BatchLog>> list_logs(db::Database& db, const ListLogsParams& p) {
  // Journal rows joined to their product for the name; a product row that is gone gives an empty
  // name.
  std::string sql =
      "SELECT l.id, l.biz_type, l.biz_id, l.product_id, COALESCE(p.name, ''), l.warehouse_id, l.batch_no, "
      "l.prod_date, l.expire_date, l.direction, l.quantity, l.created_at "
      "FROM stock_batch_log l LEFT JOIN product p ON p.id = l.product_id WHERE 1 = 1";
  db::Params args;
  if (p.product_id > 0) {
    sql += " AND l.product_id = ?";
    args.emplace_back(p.product_id);
  }
  if (!p.batch_no.empty()) {
    sql += " AND l.batch_no = ?";
    args.emplace_back(p.batch_no);
  }
  // The newest 300 entries, newest first by row id.
  sql += " ORDER BY l.id DESC LIMIT 300";
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  std::vector<BatchLog> list;
  list.reserve(rows->size());
  for (const auto& r : *rows) {
    list.push_back(BatchLog{r.get_int(0), r.get_text(1), r.get_int(2), r.get_int(3), r.get_text(4), r.get_int(5),
                            r.get_text(6), r.get_text(7), r.get_text(8), r.get_int(9), r.get_double(10),
                            r.get_text(11)});
  }
  return list;
}

// ---- order batch plan ----

struct PlanParams {
  std::int64_t warehouse_id = 0;
  std::vector<std::int64_t> product_ids;
};
ORLU_ACTION_PARAMS(PlanParams, warehouse_id, product_ids)

Result<BatchPlan> order_batch_plan(db::Database& db, const PlanParams& p) {
  // No products gives a BatchPlan with no settings, which serializes as {} without querying.
  if (p.product_ids.empty()) return BatchPlan{};
  BatchPlan plan{.plan = {}, .config = loadConfig(db)};
  std::string sql = "SELECT ";
  sql += kStockBatchColumns;
  sql += kStockBatchJoins;
  sql += "WHERE sb.quantity > 0 AND sb.product_id IN (";
  db::Params args{today()};
  // One placeholder per product id, numbered after ?1 in this order, then the warehouse filter's.
  for (std::size_t i = 0; i < p.product_ids.size(); ++i) {
    sql += i ? ", ?" : "?";
    args.emplace_back(p.product_ids[i]);
  }
  sql += ")";
  if (p.warehouse_id > 0) {
    sql += " AND sb.warehouse_id = ?";
    args.emplace_back(p.warehouse_id);
  }
  sql += " ";
  sql += kPickingOrder;
  auto rows = db.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  std::map<std::int64_t, std::size_t> position;  // product → its place in the plan
  for (const auto& row : *rows) {
    auto batch = stock_batch_of(row);
    batch.warehouse_name.clear();  // the plan names no warehouse
    // try_emplace records a product's position the first time it appears; since rows arrive in
    // picking order, products are ordered by their first batch and each product's batches stay in
    // picking order.
    auto [at, added] = position.try_emplace(batch.product_id, plan.plan.size());
    if (added) plan.plan.push_back({.product_id = batch.product_id, .batches = {}});
    plan.plan[at->second].batches.push_back(std::move(batch));
  }
  return plan;
}

// The entry of an action whose parameters are refused with kBadParams.
template <auto Op, FixedText Words = "">
inline constexpr ActionEntry strict = answered<Op, Words, kBadParams>;

// Name to entry, looked up exactly by run_named. The strict entries refuse unreadable parameters
// with "参数错误: " and the decoder's text; the answered entries read leniently, so a list call with
// bad text falls back to defaults such as only_stock 1.
const std::map<std::string, ActionEntry, std::less<>>& actions() {
  static const std::map<std::string, ActionEntry, std::less<>> table = {
      {"GetBatchConfig", answered<get_config>},       {"SaveBatchConfig", strict<save_config, "保存成功">},
      {"ListBatchProducts", answered<list_products>}, {"SaveBatchProduct", strict<save_products, "保存成功">},
      {"ListStockBatches", answered<list_batches>},   {"AdjustStockBatch", strict<adjust_batch, "调整成功">},
      {"ListBatchAlerts", answered<list_alerts>},     {"BatchAlertSummary", answered<alert_summary>},
      {"ListBatchLogs", answered<list_logs>},         {"GetOrderBatchPlan", strict<order_batch_plan>},
  };
  return table;
}

}  // namespace

// The names the table answers to, as names_of lists them.
std::vector<std::string> action_names() { return names_of(actions()); }

Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params) {
  // A name not in the table fails as not found with "未知方法: " and the name.
  return run_named(actions(), db, action, params, "未知方法: ");
}

}  // namespace orlu::industry::batchexp
