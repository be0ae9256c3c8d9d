#include "industry/batchexp/hooks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "core/stock/stock_ledger.h"
#include "industry/batchexp/store.h"

namespace orlu::industry::batchexp {

namespace {

using core::OrderAllocation;

// Every quantity comparison allows for this much rounding.
constexpr double kTolerance = 0.0001;

Status done(const Result<db::ExecResult>& r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

// The core calls a hook only for a document it has just read or written.
constexpr const char* kNoDocument = "单据不存在";

// ---- the managed set and the allocation pool ----

// Batch-managed product → shelf life in days.
using Managed = std::map<std::int64_t, std::int64_t>;

Result<Managed> managedProducts(db::Queryer& q) {
  auto rows = q.Query("SELECT product_id, shelf_life_days FROM batch_product WHERE status = 1 AND batch_managed = 1");
  if (!rows) return std::unexpected(rows.error());
  Managed managed;
  for (const auto& row : *rows) managed[row.get_int(0)] = row.get_int(1);
  return managed;
}

// A document's stored allocations by product, each product's in row order;
// the lines of the document consume them in turn.
using Pool = std::map<std::int64_t, std::deque<OrderAllocation>>;

Result<Pool> loadAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id) {
  auto rows = q.Query(
      "SELECT item_id, product_id, batch_no, prod_date, expire_date, quantity FROM order_item_batch "
      "WHERE biz_type = ? AND order_id = ? ORDER BY id",
      {doc_type, doc_id});
  if (!rows) return std::unexpected(rows.error());
  Pool pool;
  for (const auto& r : *rows) {
    pool[r.get_int(1)].push_back(
        {r.get_int(0), r.get_int(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_double(5)});
  }
  return pool;
}

// The allocations of one line: those stored under its line id when there
// are any, else taken from the front of the product's list up to `quantity`
// (splitting the last one when it is larger than what is still needed).
std::vector<OrderAllocation> takeAllocations(Pool& pool, std::int64_t product_id, std::int64_t line_id,
                                             double quantity) {
  std::vector<OrderAllocation> taken;
  auto it = pool.find(product_id);
  if (it == pool.end() || it->second.empty()) return taken;
  auto& list = it->second;
  if (line_id > 0 && std::ranges::any_of(list, [&](const auto& a) { return a.item_id == line_id; })) {
    std::deque<OrderAllocation> rest;
    for (auto& a : list) {
      if (a.item_id == line_id) taken.push_back(a);
      else rest.push_back(a);
    }
    list = std::move(rest);
    return taken;
  }
  double need = quantity;
  while (need > kTolerance && !list.empty()) {
    auto& front = list.front();
    if (front.quantity <= need + kTolerance) {
      need -= front.quantity;
      taken.push_back(front);
      list.pop_front();
    } else {
      OrderAllocation part = front;
      part.quantity = need;
      taken.push_back(part);
      front.quantity -= need;
      need = 0;
    }
  }
  return taken;
}

double sum_of(const std::vector<OrderAllocation>& allocations) {
  double sum = 0;
  for (const auto& a : allocations) sum += a.quantity;
  return sum;
}

Status check_allocated_sum(const std::vector<OrderAllocation>& allocations, double line_quantity,
                           const std::string& product_name) {
  const double sum = sum_of(allocations);
  if (std::abs(sum - line_quantity) > kTolerance) {
    return fail(fmt::format("商品「{}」批次分配数量({})与明细数量({})不一致", product_name, format_g(sum),
                            format_g(line_quantity)));
  }
  return {};
}

// ---- batch stock ----

// A batch's stock in a warehouse; a missing row reads as 0 and empty dates.
struct BatchStock {
  std::string batch_no;
  std::string prod_date;
  std::string expire_date;
  double quantity = 0;
};

Result<BatchStock> read_batch(db::Queryer& q, std::int64_t product_id, std::int64_t warehouse_id,
                              const std::string& batch_no) {
  auto row = q.QueryRow(
      "SELECT quantity, prod_date, expire_date FROM stock_batch "
      "WHERE product_id = ? AND warehouse_id = ? AND batch_no = ?",
      {product_id, warehouse_id, batch_no});
  if (!row) return std::unexpected(row.error());
  BatchStock stock{.batch_no = batch_no};
  if (*row) stock = {batch_no, (*row)->get_text(1), (*row)->get_text(2), (*row)->get_double(0)};
  return stock;
}

// The named batches of a product in a warehouse that hold stock, earliest
// expiry first, batches without an expiry date last, then oldest row first.
Result<std::vector<BatchStock>> picking_candidates(db::Queryer& q, std::int64_t product_id, std::int64_t warehouse_id) {
  auto rows = q.Query(
      "SELECT batch_no, prod_date, expire_date, quantity FROM stock_batch "
      "WHERE product_id = ? AND warehouse_id = ? AND quantity > 0 AND batch_no <> '' "
      "ORDER BY CASE WHEN COALESCE(expire_date, '') = '' THEN 1 ELSE 0 END, expire_date, id",
      {product_id, warehouse_id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<BatchStock> out;
  for (const auto& r : *rows) out.push_back({r.get_text(0), r.get_text(1), r.get_text(2), r.get_double(3)});
  return out;
}

// Expired: an expiry date before today. A batch expiring today is still sold.
bool is_expired(const std::string& expire_date, const std::string& today) {
  return !expire_date.empty() && expire_date < today;
}

// Puts `quantity` into a batch with its dates and journals it (+1).
Status put_into(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id, std::int64_t line_id,
                std::int64_t product_id, std::int64_t warehouse_id, const std::string& batch_no,
                const std::string& prod_date, const std::string& expire_date, double quantity, double cost) {
  ORLU_RETURN_IF_ERROR(upsertBatch(q, product_id, warehouse_id, batch_no, prod_date, quantity, cost, expire_date));
  return write_journal(q, {.biz_type = std::string(doc_type),
                           .biz_id = doc_id,
                           .item_id = line_id,
                           .product_id = product_id,
                           .warehouse_id = warehouse_id,
                           .batch_no = batch_no,
                           .prod_date = prod_date,
                           .expire_date = expire_date,
                           .direction = 1,
                           .quantity = quantity});
}

// Takes `quantity` out of one batch of a document's line and journals it (-1).
Status deductBatchBiz(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id, std::int64_t line_id,
                      std::int64_t product_id, std::int64_t warehouse_id, double quantity,
                      const std::string& batch_no) {
  ORLU_RETURN_IF_ERROR(upsertBatch(q, product_id, warehouse_id, batch_no, "", -quantity, 0, ""));
  return write_journal(q, {.biz_type = std::string(doc_type),
                           .biz_id = doc_id,
                           .item_id = line_id,
                           .product_id = product_id,
                           .warehouse_id = warehouse_id,
                           .batch_no = batch_no,
                           .direction = -1,
                           .quantity = quantity});
}

Status deductBatch(db::Queryer& q, std::int64_t order_id, std::int64_t line_id, std::int64_t product_id,
                   std::int64_t warehouse_id, const std::string& batch_no, double quantity) {
  return deductBatchBiz(q, "sales", order_id, line_id, product_id, warehouse_id, quantity, batch_no);
}

// Takes `quantity` earliest expiry first, the rest out of the unbatched
// remainder; no expiry test.
Status deductFEFO(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id, std::int64_t line_id,
                  std::int64_t product_id, std::int64_t warehouse_id, double quantity) {
  auto candidates = picking_candidates(q, product_id, warehouse_id);
  if (!candidates) return std::unexpected(candidates.error());
  double left = quantity;
  for (const auto& c : *candidates) {
    if (left <= kTolerance) break;
    const double take = std::min(c.quantity, left);
    ORLU_RETURN_IF_ERROR(deductBatchBiz(q, doc_type, doc_id, line_id, product_id, warehouse_id, take, c.batch_no));
    left -= take;
  }
  if (left > kTolerance) {
    ORLU_RETURN_IF_ERROR(deductBatchBiz(q, doc_type, doc_id, line_id, product_id, warehouse_id, left, ""));
  }
  return {};
}

// The expiry date of a receipt: the one given, else the production date plus
// the shelf life when both are known.
std::string expiry_of(const std::string& expire_date, const std::string& prod_date, std::int64_t shelf_life) {
  if (!expire_date.empty() || shelf_life <= 0) return expire_date;
  return add_days(prod_date, shelf_life).value_or("");
}

// ---- documents ----

// What a movement hook reads before the document's lines.
struct Document {
  Managed managed;
  db::Row header;  // the columns of the hook's header query
  Pool pool;
};

// The managed products, the document's header and its allocation pool; no
// value when no product is batch-managed, for then the hook does nothing.
Result<std::optional<Document>> open_document(db::Queryer& q, std::string_view doc_type, std::string_view header_sql,
                                              std::int64_t doc_id) {
  auto managed = managedProducts(q);
  if (!managed) return std::unexpected(managed.error());
  if (managed->empty()) return std::nullopt;
  auto header = q.QueryRow(header_sql, {doc_id});
  if (!header) return std::unexpected(header.error());
  if (!*header) return fail(kNoDocument);
  auto pool = loadAllocations(q, doc_type, doc_id);
  if (!pool) return std::unexpected(pool.error());
  return Document{std::move(*managed), std::move(**header), std::move(*pool)};
}

// A purchase or sales line as the approval hooks read it.
struct OrderLine {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  double quantity = 0;
  double price = 0;
  double unit_factor = 0;
  std::string product_name;  // empty when the product is gone
  std::int64_t track_stock = 1;
};

Result<std::vector<OrderLine>> read_order_lines(db::Queryer& q, std::string_view item_table, std::int64_t order_id) {
  // `item_table` is one of the two fixed line tables.
  std::string sql = fmt::format(
      "SELECT i.id, i.product_id, i.quantity, i.price, i.unit_factor, COALESCE(p.name, ''), "
      "COALESCE(p.track_stock, 1) FROM {} i LEFT JOIN product p ON p.id = i.product_id "
      "WHERE i.order_id = ? ORDER BY i.id",
      item_table);
  auto rows = q.Query(sql, {order_id});
  if (!rows) return std::unexpected(rows.error());
  std::vector<OrderLine> lines;
  for (const auto& r : *rows) {
    lines.push_back(
        {r.get_int(0), r.get_int(1), r.get_double(2), r.get_double(3), r.get_double(4), r.get_text(5), r.get_int(6)});
  }
  return lines;
}

// ---- sales lines ----

struct SalesContext {
  db::Queryer& q;
  std::int64_t order_id;
  std::int64_t warehouse_id;
  const Config& config;
  std::string today;
};

// Puts `total` (base units) into the allocated batches, each taking at most
// its quantity times `factor`, and the rest into the unbatched remainder.
Status put_allocated(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id, std::int64_t line_id,
                     std::int64_t product_id, std::int64_t warehouse_id,
                     const std::vector<OrderAllocation>& allocations, double factor, double total) {
  double left = total;
  for (const auto& a : allocations) {
    const double put = std::min(std::abs(a.quantity) * factor, left);
    if (put <= 0) continue;
    ORLU_RETURN_IF_ERROR(put_into(q, doc_type, doc_id, line_id, product_id, warehouse_id, a.batch_no, a.prod_date,
                                  a.expire_date, put, 0));
    left -= put;
  }
  if (left > kTolerance) {
    ORLU_RETURN_IF_ERROR(put_into(q, doc_type, doc_id, line_id, product_id, warehouse_id, "", "", "", left, 0));
  }
  return {};
}

// A return line: its quantity goes back into the allocated batches, the
// rest into the unbatched remainder.
Status sales_return(SalesContext& s, Pool& pool, const OrderLine& line, double base) {
  auto allocations = takeAllocations(pool, line.product_id, line.id, std::abs(line.quantity));
  return put_allocated(s.q, "sales", s.order_id, line.id, line.product_id, s.warehouse_id, allocations,
                       core::unit_factor(line.unit_factor), std::abs(base));
}

// A line under "manual" with allocations: each named batch must hold its
// share and, while blocking is on, must not have expired.
Status sales_manual(SalesContext& s, const OrderLine& line, const std::vector<OrderAllocation>& allocations) {
  ORLU_RETURN_IF_ERROR(check_allocated_sum(allocations, line.quantity, line.product_name));
  const double factor = core::unit_factor(line.unit_factor);
  for (const auto& a : allocations) {
    const double need = a.quantity * factor;
    auto batch = read_batch(s.q, line.product_id, s.warehouse_id, a.batch_no);
    if (!batch) return std::unexpected(batch.error());
    if (need - kTolerance > batch->quantity) {
      return fail(fmt::format("商品「{}」批次「{}」库存不足:现存 {},需出 {}", line.product_name, a.batch_no,
                              format_g(batch->quantity), format_g(need)));
    }
    if (s.config.block_expired_sale == 1 && is_expired(batch->expire_date, s.today)) {
      return fail(fmt::format("商品「{}」批次「{}」已过期({}),禁止销售出库", line.product_name, a.batch_no,
                              batch->expire_date));
    }
    ORLU_RETURN_IF_ERROR(deductBatch(s.q, s.order_id, line.id, line.product_id, s.warehouse_id, a.batch_no, need));
  }
  return {};
}

// Earliest expiry first: each pick is taken out and written back as an
// allocation of the line; what no batch covers comes out of the unbatched
// remainder, which may fall below zero.
Status sales_fefo(SalesContext& s, const OrderLine& line, double base) {
  auto candidates = picking_candidates(s.q, line.product_id, s.warehouse_id);
  if (!candidates) return std::unexpected(candidates.error());
  const double factor = core::unit_factor(line.unit_factor);
  double left = base;
  for (const auto& c : *candidates) {
    if (left <= kTolerance) break;
    if (s.config.block_expired_sale == 1 && is_expired(c.expire_date, s.today)) continue;
    const double take = std::min(c.quantity, left);
    ORLU_RETURN_IF_ERROR(deductBatch(s.q, s.order_id, line.id, line.product_id, s.warehouse_id, c.batch_no, take));
    ORLU_RETURN_IF_ERROR(done(s.q.Exec(
        "INSERT INTO order_item_batch (biz_type, order_id, item_id, product_id, batch_no, prod_date, expire_date, "
        "quantity) VALUES ('sales', ?, ?, ?, ?, '', ?, ?)",
        {s.order_id, line.id, line.product_id, c.batch_no, c.expire_date, take / factor})));
    left -= take;
  }
  if (left > kTolerance) {
    ORLU_RETURN_IF_ERROR(deductBatch(s.q, s.order_id, line.id, line.product_id, s.warehouse_id, "", left));
  }
  return {};
}

// ---- transfers ----

// A planned move: the batch, its dates and the quantity.
using Move = BatchStock;

// The moves of one transfer line: the allocated batches first (each must
// hold its share in the source warehouse), then earliest expiry first, then
// the unbatched remainder.
Result<std::vector<Move>> plan_moves(db::Queryer& q, std::int64_t product_id, std::int64_t from_warehouse,
                                     const std::vector<OrderAllocation>& allocations, double quantity) {
  std::vector<Move> moves;
  double left = quantity;
  for (const auto& a : allocations) {
    const double move = std::min(std::abs(a.quantity), left);
    if (move <= 0) continue;
    auto batch = read_batch(q, product_id, from_warehouse, a.batch_no);
    if (!batch) return std::unexpected(batch.error());
    if (batch->quantity < move - kTolerance) {
      return fail(fmt::format("批次「{}」在调出仓库存不足:现存 {},需调 {}", a.batch_no, format_g(batch->quantity),
                              format_g(move)));
    }
    moves.push_back({a.batch_no, a.prod_date.empty() ? batch->prod_date : a.prod_date,
                     a.expire_date.empty() ? batch->expire_date : a.expire_date, move});
    left -= move;
  }
  if (left > kTolerance) {
    auto candidates = picking_candidates(q, product_id, from_warehouse);
    if (!candidates) return std::unexpected(candidates.error());
    for (const auto& c : *candidates) {
      if (left <= kTolerance) break;
      double offer = c.quantity;
      for (const auto& m : moves) {
        if (m.batch_no == c.batch_no) offer -= m.quantity;
      }
      if (offer <= 0) continue;
      const double move = std::min(offer, left);
      moves.push_back({c.batch_no, c.prod_date, c.expire_date, move});
      left -= move;
    }
  }
  if (left > kTolerance) moves.push_back({"", "", "", left});
  return moves;
}

}  // namespace

Status SaveOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id,
                            const std::vector<OrderAllocation>& list) {
  ORLU_RETURN_IF_ERROR(
      done(q.Exec("DELETE FROM order_item_batch WHERE biz_type = ? AND order_id = ?", {doc_type, doc_id})));
  for (const auto& a : list) {
    if (a.product_id <= 0 || a.quantity == 0) continue;
    ORLU_RETURN_IF_ERROR(done(q.Exec(
        "INSERT INTO order_item_batch (biz_type, order_id, item_id, product_id, batch_no, prod_date, expire_date, "
        "quantity) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {doc_type, doc_id, a.item_id, a.product_id, trim_space(a.batch_no), a.prod_date, a.expire_date, a.quantity})));
  }
  return {};
}

std::vector<OrderAllocation> LoadOrderAllocations(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id) {
  std::vector<OrderAllocation> list;
  auto rows = q.Query(
      "SELECT item_id, product_id, batch_no, prod_date, expire_date, quantity FROM order_item_batch "
      "WHERE biz_type = ? AND order_id = ? ORDER BY id",
      {doc_type, doc_id});
  if (!rows) return list;
  for (const auto& r : *rows)
    list.push_back({r.get_int(0), r.get_int(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_double(5)});
  return list;
}

Status OnPurchaseApprove(db::Queryer& q, std::int64_t order_id) {
  auto doc = open_document(
      q, "purchase", "SELECT COALESCE(warehouse_id, 0), COALESCE(order_date, '') FROM purchase_order WHERE id = ?",
      order_id);
  if (!doc) return std::unexpected(doc.error());
  if (!*doc) return {};
  auto& [managed, order, pool] = **doc;
  const Config config = loadConfig(q);
  const std::int64_t warehouse_id = order.get_int(0);
  const std::string order_date = order.get_text(1);
  // While batch numbers are required, an allocation without one names no
  // batch: it counts as none, so that a receipt cannot pass the requirement
  // with blank rows. Otherwise it books its quantity outside any batch.
  if (config.require_batch_inbound == 1) {
    for (auto& [product, list] : pool) std::erase_if(list, [](const auto& a) { return a.batch_no.empty(); });
  }
  auto lines = read_order_lines(q, "purchase_order_item", order_id);
  if (!lines) return std::unexpected(lines.error());

  for (const auto& line : *lines) {
    auto shelf = managed.find(line.product_id);
    if (shelf == managed.end() || line.track_stock == 0) continue;
    const std::int64_t shelf_life = shelf->second;
    auto allocations = takeAllocations(pool, line.product_id, line.id, line.quantity);
    if (allocations.empty()) {
      if (config.require_batch_inbound == 1) {
        return fail(fmt::format("商品「{}」启用批次管理,入库必须录入批次", line.product_name));
      }
      // One automatic batch named after the order date and produced on it;
      // its expiry follows from the shelf life below.
      std::string batch_no = order_date;
      std::erase(batch_no, '-');
      if (order_date.empty()) batch_no = local_date_digits(now());
      allocations.push_back({.item_id = line.id,
                             .product_id = line.product_id,
                             .batch_no = batch_no,
                             .prod_date = order_date,
                             .quantity = line.quantity});
    }
    ORLU_RETURN_IF_ERROR(check_allocated_sum(allocations, line.quantity, line.product_name));
    const double cost = core::base_price(line.price, line.unit_factor);
    for (const auto& a : allocations) {
      ORLU_RETURN_IF_ERROR(put_into(q, "purchase", order_id, line.id, line.product_id, warehouse_id, a.batch_no,
                                    a.prod_date, expiry_of(a.expire_date, a.prod_date, shelf_life),
                                    core::base_quantity(a.quantity, line.unit_factor), cost));
    }
  }
  return {};
}

Status OnSalesApprove(db::Queryer& q, std::int64_t order_id) {
  auto doc = open_document(q, "sales", "SELECT COALESCE(warehouse_id, 0) FROM sales_order WHERE id = ?", order_id);
  if (!doc) return std::unexpected(doc.error());
  if (!*doc) return {};
  auto& [managed, order, pool] = **doc;
  const Config config = loadConfig(q);
  auto lines = read_order_lines(q, "sales_order_item", order_id);
  if (!lines) return std::unexpected(lines.error());

  SalesContext s{q, order_id, order.get_int(0), config, today()};
  for (const auto& line : *lines) {
    if (!managed.contains(line.product_id) || line.track_stock == 0) continue;
    const double base = core::base_quantity(line.quantity, line.unit_factor);
    if (base < 0) {
      ORLU_RETURN_IF_ERROR(sales_return(s, pool, line, base));
      continue;
    }
    if (config.outbound_strategy == "manual") {
      auto allocations = takeAllocations(pool, line.product_id, line.id, line.quantity);
      if (!allocations.empty()) {
        ORLU_RETURN_IF_ERROR(sales_manual(s, line, allocations));
        continue;
      }
    }
    ORLU_RETURN_IF_ERROR(sales_fefo(s, line, base));
  }
  return {};
}

Status OnAdjustApply(db::Queryer& q, std::int64_t adjust_id) {
  auto doc = open_document(q, "adjust", "SELECT warehouse_id FROM stock_adjust WHERE id = ?", adjust_id);
  if (!doc) return std::unexpected(doc.error());
  if (!*doc) return {};
  auto& [managed, adjust, pool] = **doc;
  const std::int64_t warehouse_id = adjust.get_int(0);
  auto rows = q.Query(
      "SELECT id, product_id, diff_qty FROM stock_adjust_item WHERE adjust_id = ? AND diff_qty <> 0 "
      "ORDER BY id",
      {adjust_id});
  if (!rows) return std::unexpected(rows.error());

  for (const auto& r : *rows) {
    const std::int64_t line_id = r.get_int(0);
    const std::int64_t product_id = r.get_int(1);
    const double diff = r.get_double(2);
    if (!managed.contains(product_id)) continue;
    auto allocations = takeAllocations(pool, product_id, line_id, std::abs(diff));
    if (diff > 0) {
      ORLU_RETURN_IF_ERROR(
          put_allocated(q, "adjust", adjust_id, line_id, product_id, warehouse_id, allocations, 1, diff));
    } else {
      double left = -diff;
      for (const auto& a : allocations) {
        const double take = std::min(std::abs(a.quantity), left);
        if (take <= 0) continue;
        ORLU_RETURN_IF_ERROR(
            deductBatchBiz(q, "adjust", adjust_id, line_id, product_id, warehouse_id, take, a.batch_no));
        left -= take;
      }
      if (left > kTolerance) {
        ORLU_RETURN_IF_ERROR(deductFEFO(q, "adjust", adjust_id, line_id, product_id, warehouse_id, left));
      }
    }
  }
  return {};
}

Status OnTransferApply(db::Queryer& q, std::int64_t transfer_id) {
  auto doc = open_document(
      q, "transfer",
      "SELECT COALESCE(from_warehouse_id, 0), COALESCE(to_warehouse_id, 0) FROM stock_transfer WHERE id = ?",
      transfer_id);
  if (!doc) return std::unexpected(doc.error());
  if (!*doc) return {};
  auto& [managed, transfer, pool] = **doc;
  const std::int64_t from = transfer.get_int(0);
  const std::int64_t to = transfer.get_int(1);
  auto rows = q.Query("SELECT id, product_id, quantity FROM stock_transfer_item WHERE transfer_id = ? ORDER BY id",
                      {transfer_id});
  if (!rows) return std::unexpected(rows.error());

  for (const auto& r : *rows) {
    const std::int64_t line_id = r.get_int(0);
    const std::int64_t product_id = r.get_int(1);
    const double quantity = r.get_double(2);
    if (!managed.contains(product_id) || quantity <= 0) continue;
    auto allocations = takeAllocations(pool, product_id, line_id, quantity);
    auto moves = plan_moves(q, product_id, from, allocations, quantity);
    if (!moves) return std::unexpected(moves.error());
    for (const auto& m : *moves) {
      ORLU_RETURN_IF_ERROR(upsertBatch(q, product_id, from, m.batch_no, "", -m.quantity, 0, ""));
      ORLU_RETURN_IF_ERROR(write_journal(q, {.biz_type = "transfer",
                                             .biz_id = transfer_id,
                                             .item_id = line_id,
                                             .product_id = product_id,
                                             .warehouse_id = from,
                                             .batch_no = m.batch_no,
                                             .prod_date = m.prod_date,
                                             .expire_date = m.expire_date,
                                             .direction = -1,
                                             .quantity = m.quantity}));
      ORLU_RETURN_IF_ERROR(put_into(q, "transfer", transfer_id, line_id, product_id, to, m.batch_no, m.prod_date,
                                    m.expire_date, m.quantity, 0));
    }
  }
  return {};
}

Status Reverse(db::Queryer& q, std::string_view doc_type, std::int64_t doc_id) {
  // Batch-only corrections belong to no document and are never undone.
  if (doc_type == "batch_adjust") return {};
  auto rows = q.Query(
      "SELECT product_id, warehouse_id, batch_no, direction, quantity FROM stock_batch_log "
      "WHERE biz_type = ? AND biz_id = ? ORDER BY id",
      {doc_type, doc_id});
  if (!rows) return std::unexpected(rows.error());
  for (const auto& r : *rows) {
    ORLU_RETURN_IF_ERROR(upsertBatch(q, r.get_int(0), r.get_int(1), r.get_text(2), "",
                                     -static_cast<double>(r.get_int(3)) * r.get_double(4), 0, ""));
  }
  ORLU_RETURN_IF_ERROR(
      done(q.Exec("DELETE FROM stock_batch_log WHERE biz_type = ? AND biz_id = ?", {doc_type, doc_id})));
  if (doc_type == "sales") {
    ORLU_RETURN_IF_ERROR(
        done(q.Exec("DELETE FROM order_item_batch WHERE biz_type = 'sales' AND order_id = ?", {doc_id})));
  }
  return {};
}

}  // namespace orlu::industry::batchexp
