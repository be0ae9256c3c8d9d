#include "sync/doc_upload.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>

#include "base/app_log.h"
#include "base/clock.h"
#include "base/device_id.h"
#include "base/error.h"
#include "books/current_book.h"
#include "cloud/cloud_client.h"
#include "cloud/session.h"

namespace orlu::sync {

namespace {

constexpr int kMaxReuploadBatches = 500;

// The comparable form of a cursor time: every "T" a blank, as the documents'
// times are compared.
std::string comparable_time(std::string_view time) {
  std::string out(time);
  std::replace(out.begin(), out.end(), 'T', ' ');
  return out;
}

// What the selections of one table need: how many rows one batch takes, the
// count of waiting rows (parameters as the batch query's, without the limit)
// and the log line of a failing batch query.
struct UploadTable {
  std::string_view name;
  bool documents;
  int limit;
  std::string_view count_sql;
  std::string_view failure_log;
};

// A document is waiting when its id lies beyond the resume id (?1, 0 outside
// a scan) and either beyond the cursor id (?2) or changed at or after the
// cursor time (?3).
#define ORLU_DOCS_WAITING(alias)                                               \
  " WHERE " alias ".id > ?1 AND (" alias ".id > ?2 OR replace(COALESCE(" alias \
  ".updated_at, ''), "                                                         \
  "'T', ' ') >= ?3)"

constexpr UploadTable kTables[] = {
    {"sales_order", true, 200, "SELECT COUNT(*) FROM sales_order s" ORLU_DOCS_WAITING("s"),
     "[sync] 查询待同步销售单失败: {}"},
    {"purchase_order", true, 200, "SELECT COUNT(*) FROM purchase_order o" ORLU_DOCS_WAITING("o"),
     "[sync] 查询待同步采购单失败: {}"},
    {"stock_log", false, 500, "SELECT COUNT(*) FROM stock_log WHERE id > ?", "[sync] 查询待同步出入库流水失败: {}"},
    {"payment_record", false, 500, "SELECT COUNT(*) FROM payment_record WHERE id > ?",
     "[sync] 查询待同步付款记录失败: {}"},
    {"stock_adjust", true, 100, "SELECT COUNT(*) FROM stock_adjust a" ORLU_DOCS_WAITING("a"),
     "[sync] 查询待同步盘点单失败: {}"},
    {"stock_transfer", true, 100, "SELECT COUNT(*) FROM stock_transfer t" ORLU_DOCS_WAITING("t"),
     "[sync] 查询待同步调拨单失败: {}"},
};

constexpr std::string_view kSalesBatch =
    "SELECT s.id, s.order_no, s.customer_id, p.name, s.warehouse_id, w.name, s.total_amount, s.paid_amount, "
    "s.payment_status, s.status, s.remark, s.order_date, s.created_at FROM sales_order s "
    "LEFT JOIN partner p ON p.id = s.customer_id LEFT JOIN warehouse w ON w.id = s.warehouse_id" ORLU_DOCS_WAITING(
        "s") " ORDER BY s.id LIMIT ?4";
constexpr std::string_view kSalesLines =
    "SELECT i.id, i.product_id, p.name, p.code, i.quantity, i.price, i.amount FROM sales_order_item i "
    "LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ?";
constexpr std::string_view kPurchaseBatch =
    "SELECT o.id, o.order_no, o.supplier_id, p.name, o.warehouse_id, w.name, o.total_amount, o.paid_amount, "
    "o.payment_status, o.status, o.remark, o.order_date, o.created_at FROM purchase_order o "
    "LEFT JOIN partner p ON p.id = o.supplier_id LEFT JOIN warehouse w ON w.id = o.warehouse_id" ORLU_DOCS_WAITING(
        "o") " ORDER BY o.id LIMIT ?4";
constexpr std::string_view kPurchaseLines =
    "SELECT i.id, i.product_id, p.name, p.code, i.quantity, i.price, i.amount FROM purchase_order_item i "
    "LEFT JOIN product p ON p.id = i.product_id WHERE i.order_id = ?";
constexpr std::string_view kLedgerBatch =
    "SELECT l.id, l.biz_type, l.biz_id, l.product_id, p.name, l.warehouse_id, w.name, l.quantity, l.direction, "
    "l.price, l.created_at FROM stock_log l LEFT JOIN product p ON p.id = l.product_id "
    "LEFT JOIN warehouse w ON w.id = l.warehouse_id WHERE l.id > ? ORDER BY l.id LIMIT ?";
constexpr std::string_view kPaymentBatch =
    "SELECT id, biz_type, order_id, amount, pay_method, remark, pay_date, created_at FROM payment_record "
    "WHERE id > ? ORDER BY id LIMIT ?";
constexpr std::string_view kAdjustBatch =
    "SELECT a.id, a.order_no, a.warehouse_id, w.name, a.remark, a.status, a.created_at FROM stock_adjust a "
    "LEFT JOIN warehouse w ON w.id = a.warehouse_id" ORLU_DOCS_WAITING("a") " ORDER BY a.id LIMIT ?4";
constexpr std::string_view kAdjustLines =
    "SELECT i.product_id, p.name, i.system_qty, i.actual_qty, i.diff_qty, i.cost_price, i.remark "
    "FROM stock_adjust_item i LEFT JOIN product p ON p.id = i.product_id WHERE i.adjust_id = ?";
constexpr std::string_view kTransferBatch =
    "SELECT t.id, t.order_no, t.from_warehouse_id, f.name, t.to_warehouse_id, d.name, t.remark, t.status, "
    "t.created_at FROM stock_transfer t LEFT JOIN warehouse f ON f.id = t.from_warehouse_id "
    "LEFT JOIN warehouse d ON d.id = t.to_warehouse_id" ORLU_DOCS_WAITING("t") " ORDER BY t.id LIMIT ?4";
constexpr std::string_view kTransferLines =
    "SELECT i.product_id, p.name, i.quantity, i.cost_price FROM stock_transfer_item i "
    "LEFT JOIN product p ON p.id = i.product_id WHERE i.transfer_id = ?";

#undef ORLU_DOCS_WAITING

// The parameters of a document selection; `limit` 0 leaves the limit out.
db::Params document_params(const SyncCursor& c, int limit) {
  db::Params params = {c.resume_id, c.last_id, comparable_time(c.synced_at)};
  if (limit > 0) params.emplace_back(limit);
  return params;
}

// The lines of one document, read with one query; none (null) when it has
// none or they cannot be read.
template <class Line, class Make>
std::optional<std::vector<Line>> read_lines(db::Queryer& q, std::string_view sql, std::int64_t id, Make make) {
  auto rows = q.Query(sql, {id});
  if (!rows || rows->empty()) return std::nullopt;
  std::vector<Line> lines;
  lines.reserve(rows->size());
  for (const auto& r : *rows) lines.push_back(make(r));
  return lines;
}

syncOrderItem order_item(const db::Row& r) {
  return {r.get_int(0), r.get_int(1), r.get_text(2), r.get_text(3), r.get_double(4), r.get_double(5), r.get_double(6)};
}

// One batch of a table: its records as JSON, the last id and whether more wait.
struct Batch {
  Json rows = Json::array();
  std::int64_t highest_id = 0;
  bool more = false;
};

// Runs a batch query for up to `limit` rows (one more is read to tell whether
// further rows wait) and makes each row a record.
template <class Make>
Result<Batch> select_batch(db::Queryer& q, std::string_view sql, db::Params params, int limit, Make make) {
  params.back() = limit + 1;
  auto rows = q.Query(sql, params);
  if (!rows) return std::unexpected(rows.error());
  Batch b;
  const std::size_t taken = std::min(rows->size(), static_cast<std::size_t>(limit));
  b.more = rows->size() > taken;
  for (std::size_t i = 0; i < taken; ++i) {
    const db::Row& r = (*rows)[i];
    b.highest_id = r.get_int(0);
    b.rows.push_back(make(r));
  }
  return b;
}

// A sales or purchase order from a row of its batch query (id, number,
// party id and name, warehouse id and name, amounts, statuses, remark, dates)
// with its lines.
template <class Order>
Order order_record(db::Queryer& q, const db::Row& r, std::int64_t Order::*party_id, std::string Order::*party_name,
                   std::string_view lines_sql) {
  Order o;
  o.source_order_id = r.get_int(0);
  o.order_no = r.get_text(1);
  o.*party_id = r.get_int(2);
  o.*party_name = r.get_text(3);
  o.warehouse_id = r.get_int(4);
  o.warehouse_name = r.get_text(5);
  o.total_amount = r.get_double(6);
  o.paid_amount = r.get_double(7);
  o.payment_status = r.get_int(8);
  o.status = r.get_int(9);
  o.remark = r.get_text(10);
  o.order_date = r.get_text(11);
  o.created_at = r.get_text(12);
  o.items = read_lines<syncOrderItem>(q, lines_sql, o.source_order_id, order_item);
  return o;
}

Result<Batch> sales_batch(db::Queryer& q, const SyncCursor& c, int limit) {
  return select_batch(q, kSalesBatch, document_params(c, limit), limit, [&q](const db::Row& r) {
    return Json(order_record(q, r, &syncSalesOrder::customer_id, &syncSalesOrder::customer_name, kSalesLines));
  });
}

Result<Batch> purchase_batch(db::Queryer& q, const SyncCursor& c, int limit) {
  return select_batch(q, kPurchaseBatch, document_params(c, limit), limit, [&q](const db::Row& r) {
    return Json(order_record(q, r, &syncPurchaseOrder::supplier_id, &syncPurchaseOrder::supplier_name, kPurchaseLines));
  });
}

Result<Batch> ledger_batch(db::Queryer& q, const SyncCursor& c, int limit) {
  return select_batch(q, kLedgerBatch, {c.last_id, limit}, limit, [](const db::Row& r) {
    syncStockLog l;
    l.source_log_id = r.get_int(0);
    l.biz_type = r.get_text(1);
    l.biz_id = r.get_int(2);
    l.product_id = r.get_int(3);
    l.product_name = r.get_text(4);
    l.warehouse_id = r.get_int(5);
    l.warehouse_name = r.get_text(6);
    l.quantity = r.get_double(7);
    l.direction = r.get_int(8);
    l.cost_price = r.get_double(9);
    l.created_at = r.get_text(10);
    return Json(l);
  });
}

Result<Batch> payment_batch(db::Queryer& q, const SyncCursor& c, int limit) {
  return select_batch(q, kPaymentBatch, {c.last_id, limit}, limit, [](const db::Row& r) {
    syncPaymentRecord p;
    p.source_payment_id = r.get_int(0);
    p.biz_type = r.get_text(1);
    p.order_id = r.get_int(2);
    p.amount = r.get_double(3);
    p.method = r.get_text(4);
    p.remark = r.get_text(5);
    p.pay_date = r.get_text(6);
    p.created_at = r.get_text(7);
    return Json(p);
  });
}

Result<Batch> adjust_batch(db::Queryer& q, const SyncCursor& c, int limit) {
  return select_batch(q, kAdjustBatch, document_params(c, limit), limit, [&q](const db::Row& r) {
    syncStockAdjust a;
    a.source_adjust_id = r.get_int(0);
    a.order_no = r.get_text(1);
    a.warehouse_id = r.get_int(2);
    a.warehouse_name = r.get_text(3);
    a.remark = r.get_text(4);
    a.status = r.get_int(5);
    a.created_at = r.get_text(6);
    a.items = read_lines<syncAdjustItem>(q, kAdjustLines, a.source_adjust_id, [](const db::Row& l) {
      return syncAdjustItem{l.get_int(0),    l.get_text(1),   l.get_double(2), l.get_double(3),
                            l.get_double(4), l.get_double(5), l.get_text(6)};
    });
    return Json(a);
  });
}

Result<Batch> transfer_batch(db::Queryer& q, const SyncCursor& c, int limit) {
  return select_batch(q, kTransferBatch, document_params(c, limit), limit, [&q](const db::Row& r) {
    syncStockTransfer t;
    t.source_transfer_id = r.get_int(0);
    t.order_no = r.get_text(1);
    t.from_warehouse_id = r.get_int(2);
    t.from_warehouse_name = r.get_text(3);
    t.to_warehouse_id = r.get_int(4);
    t.to_warehouse_name = r.get_text(5);
    t.remark = r.get_text(6);
    t.status = r.get_int(7);
    t.created_at = r.get_text(8);
    t.items = read_lines<syncTransferItem>(q, kTransferLines, t.source_transfer_id, [](const db::Row& l) {
      return syncTransferItem{l.get_int(0), l.get_text(1), l.get_double(2), l.get_double(3)};
    });
    return Json(t);
  });
}

using BatchQuery = Result<Batch> (*)(db::Queryer&, const SyncCursor&, int);

// The payload key and batch query of each table, in kTables order.
struct PayloadPart {
  std::string_view key;
  BatchQuery query;
};
constexpr PayloadPart kParts[] = {
    {"sales_orders", sales_batch}, {"purchase_orders", purchase_batch}, {"stock_logs", ledger_batch},
    {"payments", payment_batch},   {"stock_adjusts", adjust_batch},     {"stock_transfers", transfer_batch},
};
static_assert(std::size(kParts) == std::size(kTables) && std::size(kTables) == kSyncTables.size());

// Uploads and full re-uploads of the process run one at a time, so that two
// of them never send the same batch and write its cursors in either order.
std::mutex& upload_mutex() {
  static std::mutex mu;
  return mu;
}

// The open book's database and its id, read together.
struct UploadBook {
  std::shared_ptr<db::Database> db;
  std::string tenant_local_id;
};

// The login token and the open book, or the failure of the first missing.
Result<std::pair<std::string, UploadBook>> upload_start() {
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return std::unexpected(Error{"请先登录账号"});
  books::OpenBookRef book = books::current_book_ref();
  if (!book.db) return std::unexpected(Error{books::kNoBookOpen});
  return std::pair{std::move(token), UploadBook{std::move(book.db), std::to_string(book.tenant_id)}};
}

// One upload of the next batch.
struct BatchOutcome {
  enum Kind { kNothing, kAccepted, kTransport, kRefused } kind = kNothing;
  std::string message;
  Json data;
};

// Builds the next payload with the current local time as its batch time and
// posts it; on acceptance the contributing tables' cursors move. A payload
// that only repeats documents already sent within the current second counts
// as nothing to send: the first upload of a later second sends them.
BatchOutcome send_next_batch(db::Database& db, const UploadBook& book, std::string_view token) {
  const std::string batch_time = local_datetime(now());
  std::optional<syncPayload> payload = buildSyncPayload(db, getDeviceID(), book.tenant_local_id);
  if (!payload || repeats_current_second(*payload, batch_time)) return {};
  auto resp = cloud::authPost(cloud::cloud_url("/api/sync/upload"), payload->body, token);
  if (!resp) return {BatchOutcome::kTransport, resp.error().message, nullptr};
  if (!resp->success) return {BatchOutcome::kRefused, resp->message, nullptr};
  updateSyncCursors(db, *payload, batch_time);
  return {BatchOutcome::kAccepted, resp->message, std::move(resp->data)};
}

}  // namespace

void ensure_sync_cursor(db::Queryer& q) {
  (void)q.Exec(
      "CREATE TABLE IF NOT EXISTS sync_cursor (table_name TEXT PRIMARY KEY, last_synced_id INTEGER DEFAULT 0, "
      "synced_at TEXT)");
  // Where an unfinished scan of changed documents goes on (books synchronised
  // before it was kept have no such columns yet).
  auto has_resume = q.QueryRow("SELECT COUNT(*) FROM pragma_table_info('sync_cursor') WHERE name = 'resume_id'");
  if (has_resume && *has_resume && (*has_resume)->get_int(0) == 0) {
    (void)q.Exec("ALTER TABLE sync_cursor ADD COLUMN resume_id INTEGER DEFAULT 0");
    (void)q.Exec("ALTER TABLE sync_cursor ADD COLUMN scan_started_at TEXT DEFAULT ''");
  }
}

SyncCursor getCursor(db::Queryer& q, std::string_view table_name) {
  auto row =
      q.QueryRow("SELECT last_synced_id, synced_at, resume_id, scan_started_at FROM sync_cursor WHERE table_name = ?",
                 {table_name});
  if (!row || !*row) return {};
  const db::Row& r = **row;
  return {r.get_int(0), r.get_text(1), r.get_int(2), r.get_text(3)};
}

void setCursor(db::Queryer& q, std::string_view table_name, const SyncCursor& c) {
  (void)q.Exec(
      "INSERT INTO sync_cursor (table_name, last_synced_id, synced_at, resume_id, scan_started_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(table_name) DO UPDATE SET last_synced_id = ?2, synced_at = ?3, "
      "resume_id = ?4, scan_started_at = ?5",
      {table_name, c.last_id, c.synced_at, c.resume_id, c.scan_started_at});
}

std::optional<syncPayload> buildSyncPayload(db::Queryer& q, std::string_view device_id,
                                            std::string_view tenant_local_id) {
  syncPayload payload;
  payload.body = {{"device_id", device_id}, {"tenant_local_id", tenant_local_id}};
  for (std::size_t i = 0; i < std::size(kTables); ++i) {
    const UploadTable& table = kTables[i];
    SyncCursor cursor = getCursor(q, table.name);
    Result<Batch> batch = kParts[i].query(q, cursor, table.limit);
    if (batch && batch->rows.empty() && table.documents && cursor.resume_id > 0) {
      // The scan has sent everything it was after: the stored time moves to
      // when it began, and the documents changed since then are chosen.
      cursor = {cursor.last_id, cursor.scan_started_at.empty() ? cursor.synced_at : cursor.scan_started_at, 0, ""};
      setCursor(q, table.name, cursor);
      batch = kParts[i].query(q, cursor, table.limit);
    }
    if (!batch) {
      psi_log_line(fmt::format(fmt::runtime(table.failure_log), batch.error().message));
      continue;
    }
    if (batch->rows.empty()) continue;
    payload.moves.push_back({table.name, table.documents, cursor, batch->highest_id, batch->more});
    payload.body[std::string(kParts[i].key)] = std::move(batch->rows);
  }
  if (payload.moves.empty()) return std::nullopt;
  return payload;
}

SyncCursor next_cursor(const CursorMove& move, std::string_view batch_time) {
  const SyncCursor& before = move.before;
  if (!move.documents) return {move.highest_id, std::string(batch_time), 0, ""};
  SyncCursor after;
  after.last_id = std::max(before.last_id, move.highest_id);
  const bool scanning = before.resume_id > 0 && !before.scan_started_at.empty();
  const std::string began = scanning ? before.scan_started_at : std::string(batch_time);
  if (move.more) {
    // The scan goes on after this batch; the time stays until it is done.
    after.synced_at = before.synced_at;
    after.resume_id = move.highest_id;
    after.scan_started_at = began;
  } else {
    after.synced_at = began;
  }
  return after;
}

bool repeats_current_second(const syncPayload& payload, std::string_view batch_time) {
  const std::string now_time = comparable_time(batch_time);
  return std::all_of(payload.moves.begin(), payload.moves.end(), [&now_time](const CursorMove& m) {
    return m.documents && m.before.resume_id == 0 && m.highest_id <= m.before.last_id &&
           comparable_time(m.before.synced_at) == now_time;
  });
}

void updateSyncCursors(db::Queryer& q, const syncPayload& payload, std::string_view batch_time) {
  for (const CursorMove& m : payload.moves) {
    SyncCursor next = next_cursor(m, batch_time);
    if (!m.documents && next.last_id <= 0) continue;
    setCursor(q, m.table, next);
  }
}

Result<std::optional<UploadAccepted>> sync_upload() {
  auto start = upload_start();
  if (!start) return std::unexpected(start.error());
  auto& [token, book] = *start;
  std::lock_guard lock(upload_mutex());
  ensure_sync_cursor(*book.db);
  BatchOutcome sent = send_next_batch(*book.db, book, token);
  switch (sent.kind) {
    case BatchOutcome::kNothing:
      psiLog("[sync] 上报：没有新数据需要同步");
      return std::nullopt;
    case BatchOutcome::kTransport:
      psiLog("[sync] 上报失败（网络）: {}", sent.message);
      return fail(ErrorKind::remote, "网络连接失败: " + sent.message);
    case BatchOutcome::kRefused:
      psiLog("[sync] 上报失败（服务端）: {}", sent.message);
      return fail(ErrorKind::remote, sent.message);
    case BatchOutcome::kAccepted:
      break;
  }
  psiLog("[sync] 上报成功: {}", sent.message);
  return UploadAccepted{std::move(sent.message), std::move(sent.data)};
}

Result<int> sync_full_reupload() {
  auto start = upload_start();
  if (!start) return std::unexpected(start.error());
  auto& [token, book] = *start;
  std::lock_guard lock(upload_mutex());
  db::Database& db = *book.db;
  ensure_sync_cursor(db);
  auto reset =
      db.Exec("UPDATE sync_cursor SET last_synced_id = 0, synced_at = '', resume_id = 0, scan_started_at = ''");
  if (!reset) return fail(ErrorKind::storage, "重置同步游标失败: " + reset.error().message);
  psiLog("[sync] 全量补传：游标已重置");
  int sent = 0;
  while (sent < kMaxReuploadBatches) {
    BatchOutcome batch = send_next_batch(db, book, token);
    if (batch.kind == BatchOutcome::kNothing) break;
    if (batch.kind == BatchOutcome::kTransport) {
      psiLog("[sync] 全量补传失败（网络，第 {} 批）: {}", sent + 1, batch.message);
      return fail(ErrorKind::remote, fmt::format("已补传 {} 批后网络失败: {}，可重新点击继续", sent, batch.message));
    }
    if (batch.kind == BatchOutcome::kRefused) {
      psiLog("[sync] 全量补传失败（服务端，第 {} 批）: {}", sent + 1, batch.message);
      return fail(ErrorKind::remote, fmt::format("已补传 {} 批后服务端返回失败: {}", sent, batch.message));
    }
    ++sent;
  }
  psiLog("[sync] 全量补传完成，共 {} 批", sent);
  return sent;
}

Result<std::vector<tableStatus>> sync_status() {
  auto db = books::psiGetDB();
  if (!db) return std::unexpected(db.error());
  db::Database& q = **db;
  ensure_sync_cursor(q);
  std::vector<tableStatus> out;
  for (const UploadTable& table : kTables) {
    SyncCursor cursor = getCursor(q, table.name);
    auto count = table.documents ? q.QueryRow(table.count_sql, document_params(cursor, 0))
                                 : q.QueryRow(table.count_sql, {cursor.last_id});
    const std::int64_t pending = count && *count ? (*count)->get_int(0) : 0;
    // While a scan of changed documents goes on, the time its first batch was built.
    const std::string& shown =
        cursor.resume_id > 0 && !cursor.scan_started_at.empty() ? cursor.scan_started_at : cursor.synced_at;
    out.push_back(tableStatus{std::string(table.name), cursor.last_id, shown, pending});
  }
  return out;
}

}  // namespace orlu::sync
