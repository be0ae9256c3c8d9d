/*
 * Wires the batch/expiry module into the industry registry. kSchema creates its five tables,
 * menu_items and addon describe its three screens and its add-on, and Plugin passes every action
 * to handle_action. register_module also hands the core the document hooks. Approving a purchase,
 * sales, adjustment or transfer moves stock between batches and logs each move in stock_batch_log.
 * Reverse undoes a document by applying each logged quantity with the opposite sign. Sales lines
 * use their stored allocations under the "manual" strategy, and otherwise take the earliest expiry
 * first.
 */
#include "industry/batchexp/batchexp.h"

#include <memory>

#include "core/documents/document_hooks.h"
#include "industry/batchexp/actions.h"
#include "industry/batchexp/hooks.h"
#include "industry/registry.h"

namespace orlu::industry::batchexp {

namespace {

// Every statement carries IF NOT EXISTS: the script runs on every opening of
// every book. Comments stand on lines of their own and hold no ";".
constexpr const char* kSchema = R"SQL(
-- 启用批次管理的商品
CREATE TABLE IF NOT EXISTS batch_product (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL UNIQUE,
    batch_managed INTEGER DEFAULT 1,
    expiry_managed INTEGER DEFAULT 1,
    shelf_life_days INTEGER DEFAULT 0,
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- 批次库存（空批次号为未分批的余量）
CREATE TABLE IF NOT EXISTS stock_batch (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    batch_no TEXT NOT NULL DEFAULT '',
    prod_date TEXT DEFAULT '',
    expire_date TEXT DEFAULT '',
    quantity REAL DEFAULT 0,
    cost_price REAL DEFAULT 0,
    updated_at TEXT DEFAULT (datetime('now','localtime')),
    UNIQUE(product_id, warehouse_id, batch_no)
);
CREATE INDEX IF NOT EXISTS idx_stock_batch_expire ON stock_batch(expire_date);

-- 批次流水
CREATE TABLE IF NOT EXISTS stock_batch_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    biz_type TEXT NOT NULL,
    biz_id INTEGER DEFAULT 0,
    item_id INTEGER DEFAULT 0,
    product_id INTEGER NOT NULL,
    warehouse_id INTEGER NOT NULL,
    batch_no TEXT NOT NULL DEFAULT '',
    prod_date TEXT DEFAULT '',
    expire_date TEXT DEFAULT '',
    direction INTEGER NOT NULL,
    quantity REAL DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_stock_batch_log_biz ON stock_batch_log(biz_type, biz_id);

-- 单据行的批次分配
CREATE TABLE IF NOT EXISTS order_item_batch (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    biz_type TEXT NOT NULL,
    order_id INTEGER NOT NULL,
    item_id INTEGER NOT NULL DEFAULT 0,
    product_id INTEGER NOT NULL,
    batch_no TEXT NOT NULL DEFAULT '',
    prod_date TEXT DEFAULT '',
    expire_date TEXT DEFAULT '',
    quantity REAL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_order_item_batch ON order_item_batch(biz_type, order_id);

-- 批次设置
CREATE TABLE IF NOT EXISTS batch_config (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)SQL";

// Both Plugin::MenuItems and the add-on's menus are built from this one list, so the two always
// show the same three screens.
std::vector<MenuItem> menu_items() {
  return {
      {"batch_stock", "批次库存", "Boxes", "批次效期", 75},
      {"batch_alert", "保质期预警", "TriangleAlert", "批次效期", 76},
      {"batch_setting", "批次设置", "CalendarClock", "批次效期", 77},
  };
}

// The action list is written out by hand rather than read from action_names(). An action added to
// handle_action is not listed here until it is added to this list too.
AddonModule addon() {
  return {
      .key = "batch_expiry",
      .name = "批次与保质期",
      .description = "商品按批次入库出库,支持生产/到期日期登记、FEFO 先到期先出、临期与过期多级预警、批次追溯。",
      .icon = "CalendarClock",
      .backing_type = "batchexp",
      .menus = menu_items(),
      .actions = {"GetBatchConfig", "SaveBatchConfig", "ListBatchProducts", "SaveBatchProduct", "ListStockBatches",
                  "AdjustStockBatch", "ListBatchAlerts", "BatchAlertSummary", "ListBatchLogs", "GetOrderBatchPlan"},
  };
}

}  // namespace

// unknown_action_prefix is the same text that handle_action puts before an unknown action name.
Plugin::Plugin()
    : ModuleBase({
          .type = "batchexp",
          .name = "批次与保质期",
          .description = "商品按批次入库出库,支持 FEFO 先到期先出、临期与过期预警、批次追溯",
          .icon = "CalendarClock",
          .product_mode = "flat",
          .unknown_action_prefix = "未知方法: ",
      }) {}

std::string Plugin::ExtraSchema() const { return kSchema; }
std::vector<MenuItem> Plugin::MenuItems() const { return menu_items(); }

Result<ActionOutcome> Plugin::HandleAction(db::Database& db, const std::string& action,
                                           const std::string& params) const {
  // No action name is checked here. An unknown name comes back from handle_action as its "未知方法: "
  // answer.
  return handle_action(db, action, params);
}

std::vector<std::string> Plugin::ActionNames() const { return action_names(); }

// The string "batchexp" must match in three places: the constructor's .type, the add-on's
// backing_type and the MarkHidden call below. If they differ, the module stays visible or the
// add-on points at no module.
void register_module() {
  Register(std::make_shared<Plugin>());
  MarkHidden("batchexp");
  // The hooks are installed unconditionally, so every approval of a batch-managed product's
  // document goes through this module's batch bookkeeping.
  RegisterAddon(addon());
  // The add-on is on in every book: its hooks run in every document.
  core::install_batch_hooks({
      .SaveOrderAllocations = SaveOrderAllocations,
      .OnPurchaseApprove = OnPurchaseApprove,
      .OnSalesApprove = OnSalesApprove,
      .OnAdjustApply = OnAdjustApply,
      .OnTransferApply = OnTransferApply,
      .Reverse = Reverse,
      .LoadOrderAllocations = LoadOrderAllocations,
  });
}

}  // namespace orlu::industry::batchexp
