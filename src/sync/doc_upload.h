#pragma once
// Upload of the open book's business documents to the cloud account, so that
// the service can sum up several terminals and books: sales and purchase
// orders, the stock ledger, payments, stocktakes and transfers. Each table is
// sent from where its cursor in `sync_cursor` stands, in batches bounded per
// table; cursors move only after the service accepted a batch.
//
// Documents go out again whenever they change (the touch triggers stamp
// `updated_at`), the ledger and payments once. A scan of changed documents
// larger than one batch goes on after the last id it sent (`resume_id`) and
// moves the stored time, to the time the scan began, only when it is done;
// a document changed within a batch's own second is sent once more rather
// than passed over.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::sync {

struct syncOrderItem {
  std::int64_t source_item_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string product_code;
  double quantity = 0;
  double price = 0;
  double amount = 0;
};
ORLU_JSON_FIELDS(syncOrderItem, source_item_id, product_id, product_name, product_code, quantity, price, amount)

struct syncSalesOrder {
  std::int64_t source_order_id = 0;
  std::string order_no;
  std::int64_t customer_id = 0;
  std::string customer_name;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  double total_amount = 0;
  double discount_amount = 0;
  double paid_amount = 0;
  std::int64_t payment_status = 0;
  std::int64_t status = 0;
  std::string remark;
  std::string order_date;
  std::string created_at;
  std::optional<std::vector<syncOrderItem>> items;  // null for an order without lines
};
ORLU_JSON_FIELDS(syncSalesOrder, source_order_id, order_no, customer_id, customer_name, warehouse_id, warehouse_name,
                 total_amount, discount_amount, paid_amount, payment_status, status, remark, order_date, created_at,
                 items)

struct syncPurchaseOrder {
  std::int64_t source_order_id = 0;
  std::string order_no;
  std::int64_t supplier_id = 0;
  std::string supplier_name;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  double total_amount = 0;
  double paid_amount = 0;
  std::int64_t payment_status = 0;
  std::int64_t status = 0;
  std::string remark;
  std::string order_date;
  std::string created_at;
  std::optional<std::vector<syncOrderItem>> items;
};
ORLU_JSON_FIELDS(syncPurchaseOrder, source_order_id, order_no, supplier_id, supplier_name, warehouse_id, warehouse_name,
                 total_amount, paid_amount, payment_status, status, remark, order_date, created_at, items)

struct syncStockLog {
  std::int64_t source_log_id = 0;
  std::string biz_type;
  std::int64_t biz_id = 0;
  std::string biz_no;
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  double quantity = 0;
  std::int64_t direction = 0;
  double cost_price = 0;
  std::string remark;
  std::string created_at;
};
ORLU_JSON_FIELDS(syncStockLog, source_log_id, biz_type, biz_id, biz_no, product_id, product_name, warehouse_id,
                 warehouse_name, quantity, direction, cost_price, remark, created_at)

struct syncPaymentRecord {
  std::int64_t source_payment_id = 0;
  std::string biz_type;
  std::int64_t order_id = 0;
  std::string order_no;
  double amount = 0;
  std::string method;
  std::string remark;
  std::string pay_date;
  std::string created_at;
};
ORLU_JSON_FIELDS(syncPaymentRecord, source_payment_id, biz_type, order_id, order_no, amount, method, remark, pay_date,
                 created_at)

struct syncAdjustItem {
  std::int64_t product_id = 0;
  std::string product_name;
  double system_qty = 0;
  double actual_qty = 0;
  double diff_qty = 0;
  double cost_price = 0;
  std::string remark;
};
ORLU_JSON_FIELDS(syncAdjustItem, product_id, product_name, system_qty, actual_qty, diff_qty, cost_price, remark)

struct syncStockAdjust {
  std::int64_t source_adjust_id = 0;
  std::string order_no;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
  std::optional<std::vector<syncAdjustItem>> items;
};
ORLU_JSON_FIELDS(syncStockAdjust, source_adjust_id, order_no, warehouse_id, warehouse_name, remark, status, created_at,
                 items)

struct syncTransferItem {
  std::int64_t product_id = 0;
  std::string product_name;
  double quantity = 0;
  double cost_price = 0;
};
ORLU_JSON_FIELDS(syncTransferItem, product_id, product_name, quantity, cost_price)

struct syncStockTransfer {
  std::int64_t source_transfer_id = 0;
  std::string order_no;
  std::int64_t from_warehouse_id = 0;
  std::string from_warehouse_name;
  std::int64_t to_warehouse_id = 0;
  std::string to_warehouse_name;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
  std::optional<std::vector<syncTransferItem>> items;
};
ORLU_JSON_FIELDS(syncStockTransfer, source_transfer_id, order_no, from_warehouse_id, from_warehouse_name,
                 to_warehouse_id, to_warehouse_name, remark, status, created_at, items)

// One line of the status answer.
struct tableStatus {
  std::string table;
  std::int64_t lastSyncedId = 0;
  std::string syncedAt;  // empty when never synchronised
  std::int64_t pending = 0;
};
ORLU_JSON_FIELDS(tableStatus, table, lastSyncedId, syncedAt, pending)

// The uploaded tables in the order of the payload and of the status answer.
inline constexpr std::array<std::string_view, 6> kSyncTables = {"sales_order",    "purchase_order", "stock_log",
                                                                "payment_record", "stock_adjust",   "stock_transfer"};

// The batch limits of those tables, in the same order.
inline constexpr std::array<int, 6> kSyncBatchLimits = {200, 200, 500, 500, 100, 100};

// Where one table stands. A table without a row in `sync_cursor` stands at 0
// with an empty time.
struct SyncCursor {
  std::int64_t last_id = 0;     // the highest id already sent
  std::string synced_at;        // changes at or after it are sent (documents)
  std::int64_t resume_id = 0;   // while a scan of changed documents goes on: the last id it sent
  std::string scan_started_at;  // the batch time of that scan's first batch
  friend bool operator==(const SyncCursor&, const SyncCursor&) = default;
};

// What one table put into a payload, from which its new cursor follows.
struct CursorMove {
  std::string_view table;
  bool documents = false;  // chosen by time as well as by id
  SyncCursor before;
  std::int64_t highest_id = 0;  // the last id of the batch
  bool more = false;            // further rows wait beyond the batch
};

// The body of one upload and, not sent, where the contributing tables' cursors go.
struct syncPayload {
  Json body;
  std::vector<CursorMove> moves;
};

// Creates `sync_cursor` (with the resume columns) when missing; errors ignored.
void ensure_sync_cursor(db::Queryer& q);
// One table's cursor; zero and empty when it has no row or cannot be read.
SyncCursor getCursor(db::Queryer& q, std::string_view table_name);
// Stores one table's cursor (inserting its row when missing); errors ignored.
void setCursor(db::Queryer& q, std::string_view table_name, const SyncCursor& cursor);

// The next batch of every table, in payload order; none when no table has a
// row to send. A failing batch query writes its log line and the table adds
// nothing. A scan of changed documents that finds nothing more is closed here.
std::optional<syncPayload> buildSyncPayload(db::Queryer& q, std::string_view device_id,
                                            std::string_view tenant_local_id);
// The cursor a table takes when the service accepted its batch built at
// `batch_time`.
SyncCursor next_cursor(const CursorMove& move, std::string_view batch_time);
// Whether the payload holds nothing but documents already sent, chosen again
// only because they carry the stored time's second while the batch time is
// that same second: what changed meanwhile cannot be told apart yet, and the
// first batch of a later second sends them. Such a payload is not sent, so
// that uploads within one second never send the same documents over and over.
bool repeats_current_second(const syncPayload& payload, std::string_view batch_time);
// Stores the new cursors of the tables that contributed rows.
void updateSyncCursors(db::Queryer& q, const syncPayload& payload, std::string_view batch_time);

// The service's message and data for an accepted upload.
struct UploadAccepted {
  std::string message;
  Json data;
};
// Uploads the next batch; none when there is nothing new. No login:
// "请先登录账号"; transport failure: "网络连接失败: " + its text; refusal:
// the service's message.
[[nodiscard]] Result<std::optional<UploadAccepted>> sync_upload();

// Resets the cursors and uploads batch after batch (at most 500); answers
// how many were sent. A failed batch: "已补传 " + the batches sent + " 批后"
// and what failed.
[[nodiscard]] Result<int> sync_full_reupload();

// Per table: cursor id, time and the rows waiting. Needs no login.
[[nodiscard]] Result<std::vector<tableStatus>> sync_status();

}  // namespace orlu::sync
