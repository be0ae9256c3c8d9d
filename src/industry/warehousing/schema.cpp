/*
 * Builds the warehousing schema as SQLite text. schema_script returns one script that creates
 * every warehousing table and index for a new book. schema_migrations returns single statements
 * that add the columns, indexes and plan-view table that older books lack. The layout-decor table
 * and its index are kept as separate constants because both lists use them: the script stitches
 * them between the location tables and the rest, while the migrations run each as a statement of
 * its own. Every CREATE in either list carries IF NOT EXISTS, so running it over a book that
 * already has a table or index leaves that table or index as it is.
 */
#include "industry/warehousing/schema.h"

namespace orlu::industry::warehousing {

namespace {

// Also a migration of its own: books made before the plan view lack it.
constexpr const char* kLayoutDecorTable = R"SQL(CREATE TABLE IF NOT EXISTS wh_layout_decor (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    decor_type TEXT NOT NULL DEFAULT 'pallet',
    label TEXT DEFAULT '',
    pos_x REAL DEFAULT 0,
    pos_y REAL DEFAULT 0,
    rotation INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now','localtime'))
))SQL";

// Kept without a trailing ";", like kLayoutDecorTable, so that it is one whole statement in
// schema_migrations; schema_script appends the ";" itself. Its IF NOT EXISTS lets the migration
// run on a book where the script already made the index.
constexpr const char* kLayoutDecorIndex = "CREATE INDEX IF NOT EXISTS idx_wh_decor_wh ON wh_layout_decor(warehouse_id)";

// Every statement ends with ";" and the script holds no other ";". Comments
// stand on lines of their own.
constexpr const char* kLocationTables = R"SQL(
-- 仓位树：区域/库区/货架/货位/盒格
CREATE TABLE IF NOT EXISTS wh_location (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    parent_id INTEGER NOT NULL DEFAULT 0,
    node_type TEXT NOT NULL DEFAULT 'bin',
    code TEXT DEFAULT '',
    name TEXT NOT NULL,
    path TEXT DEFAULT '',
    level INTEGER DEFAULT 0,
    temp_zone TEXT DEFAULT 'normal',
    temp_min REAL DEFAULT 0,
    temp_max REAL DEFAULT 0,
    humidity_min REAL DEFAULT 0,
    humidity_max REAL DEFAULT 0,
    capacity_unit TEXT DEFAULT 'pallet',
    capacity REAL DEFAULT 0,
    used_capacity REAL DEFAULT 0,
    status INTEGER DEFAULT 1,
    sort_order INTEGER DEFAULT 0,
    remark TEXT DEFAULT '',
    bound_product_id INTEGER DEFAULT 0,
    bound_sku_id INTEGER DEFAULT 0,
    pos_x REAL DEFAULT -1,
    pos_y REAL DEFAULT -1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_wh_location_wh ON wh_location(warehouse_id);
CREATE INDEX IF NOT EXISTS idx_wh_location_sku ON wh_location(bound_sku_id);
CREATE INDEX IF NOT EXISTS idx_wh_location_product ON wh_location(bound_product_id);
CREATE INDEX IF NOT EXISTS idx_wh_location_parent ON wh_location(parent_id);

-- 平面图装饰（只有类型与位置，不参与库存）
)SQL";

// Cell stock is one row per product, SKU, cell and batch (the UNIQUE key), and a lease bill is one
// row per lease and period start. Pick and putaway headers share the same columns, except that the
// one who completed the task is `picker` in wh_pick and `operator` in wh_putaway. Their lines keep
// `sort_order` for the route and a text status that starts as 'pending'. Each line table names its
// header through pick_id or putaway_id, and that column is indexed so that a task's lines can be
// read.
constexpr const char* kOtherTables = R"SQL(
-- 货位库存（与核心库存并行）
CREATE TABLE IF NOT EXISTS wh_location_stock (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    sku_id INTEGER NOT NULL DEFAULT 0,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    location_id INTEGER NOT NULL,
    batch_no TEXT DEFAULT '',
    prod_date TEXT DEFAULT '',
    expire_date TEXT DEFAULT '',
    quantity REAL DEFAULT 0,
    cost_price REAL DEFAULT 0,
    updated_at TEXT DEFAULT (datetime('now','localtime')),
    UNIQUE(product_id, sku_id, location_id, batch_no)
);
CREATE INDEX IF NOT EXISTS idx_wh_locstock_sku ON wh_location_stock(sku_id);
CREATE INDEX IF NOT EXISTS idx_wh_locstock_loc ON wh_location_stock(location_id);
CREATE INDEX IF NOT EXISTS idx_wh_locstock_prod ON wh_location_stock(product_id);
CREATE INDEX IF NOT EXISTS idx_wh_locstock_expire ON wh_location_stock(expire_date);

-- 移库单
CREATE TABLE IF NOT EXISTS wh_move (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    move_type TEXT NOT NULL DEFAULT 'relocate',
    move_date TEXT DEFAULT '',
    operator TEXT DEFAULT '',
    status INTEGER DEFAULT 0,
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_wh_move_no ON wh_move(order_no);

-- 移库单明细
CREATE TABLE IF NOT EXISTS wh_move_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    move_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    sku_id INTEGER NOT NULL DEFAULT 0,
    batch_no TEXT DEFAULT '',
    prod_date TEXT DEFAULT '',
    expire_date TEXT DEFAULT '',
    from_location_id INTEGER DEFAULT 0,
    to_location_id INTEGER DEFAULT 0,
    quantity REAL DEFAULT 0,
    cost_price REAL DEFAULT 0,
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_wh_move_item_move ON wh_move_item(move_id);

-- 温湿度设备
CREATE TABLE IF NOT EXISTS wh_temp_device (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    location_id INTEGER NOT NULL DEFAULT 0,
    name TEXT NOT NULL,
    provider TEXT DEFAULT 'manual',
    endpoint TEXT DEFAULT '',
    api_key_ref TEXT DEFAULT '',
    pull_interval_sec INTEGER DEFAULT 0,
    status INTEGER DEFAULT 1,
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_wh_temp_device_wh ON wh_temp_device(warehouse_id);

-- 温湿度记录
CREATE TABLE IF NOT EXISTS wh_temp_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    location_id INTEGER NOT NULL DEFAULT 0,
    device_id INTEGER NOT NULL DEFAULT 0,
    recorded_at TEXT NOT NULL,
    temperature REAL DEFAULT 0,
    humidity REAL DEFAULT 0,
    source TEXT DEFAULT 'manual',
    is_abnormal INTEGER DEFAULT 0,
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_wh_temp_log_loc ON wh_temp_log(location_id);
CREATE INDEX IF NOT EXISTS idx_wh_temp_log_time ON wh_temp_log(recorded_at);

-- 仓库租约
CREATE TABLE IF NOT EXISTS wh_lease (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lease_no TEXT NOT NULL,
    partner_id INTEGER NOT NULL DEFAULT 0,
    partner_name TEXT DEFAULT '',
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    scope_type TEXT DEFAULT 'location',
    location_id INTEGER NOT NULL DEFAULT 0,
    start_date TEXT DEFAULT '',
    end_date TEXT DEFAULT '',
    fee_mode TEXT NOT NULL DEFAULT 'by_month',
    rate REAL DEFAULT 0,
    bill_qty REAL DEFAULT 0,
    deposit REAL DEFAULT 0,
    billing_cycle TEXT DEFAULT 'monthly',
    status TEXT DEFAULT 'active',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_wh_lease_no ON wh_lease(lease_no);
CREATE INDEX IF NOT EXISTS idx_wh_lease_partner ON wh_lease(partner_id);

-- 租金账单（每个计费周期一张）
CREATE TABLE IF NOT EXISTS wh_lease_bill (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lease_id INTEGER NOT NULL,
    period_start TEXT DEFAULT '',
    period_end TEXT DEFAULT '',
    fee_mode TEXT DEFAULT '',
    rate REAL DEFAULT 0,
    bill_qty REAL DEFAULT 0,
    amount REAL DEFAULT 0,
    paid_amount REAL DEFAULT 0,
    pay_status INTEGER DEFAULT 0,
    due_date TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime')),
    UNIQUE(lease_id, period_start)
);
CREATE INDEX IF NOT EXISTS idx_wh_lease_bill_lease ON wh_lease_bill(lease_id);

-- 拣货单
CREATE TABLE IF NOT EXISTS wh_pick (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    pick_no TEXT NOT NULL,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    source_type TEXT DEFAULT 'manual',
    source_id INTEGER DEFAULT 0,
    source_no TEXT DEFAULT '',
    status TEXT DEFAULT 'pending',
    picker TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime')),
    completed_at TEXT DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_wh_pick_no ON wh_pick(pick_no);

-- 拣货明细（按拣货路线排序）
CREATE TABLE IF NOT EXISTS wh_pick_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    pick_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    sku_id INTEGER NOT NULL DEFAULT 0,
    location_id INTEGER DEFAULT 0,
    location_path TEXT DEFAULT '',
    quantity REAL DEFAULT 0,
    picked_qty REAL DEFAULT 0,
    status TEXT DEFAULT 'pending',
    short_reason TEXT DEFAULT '',
    picker TEXT DEFAULT '',
    picked_at TEXT DEFAULT '',
    sort_order INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_wh_pick_item_pick ON wh_pick_item(pick_id);

-- 上架任务
CREATE TABLE IF NOT EXISTS wh_putaway (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    putaway_no TEXT NOT NULL,
    warehouse_id INTEGER NOT NULL DEFAULT 0,
    source_type TEXT DEFAULT 'manual',
    source_id INTEGER DEFAULT 0,
    source_no TEXT DEFAULT '',
    status TEXT DEFAULT 'pending',
    operator TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime')),
    completed_at TEXT DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_wh_putaway_no ON wh_putaway(putaway_no);

-- 上架明细
CREATE TABLE IF NOT EXISTS wh_putaway_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    putaway_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    sku_id INTEGER NOT NULL DEFAULT 0,
    location_id INTEGER DEFAULT 0,
    location_path TEXT DEFAULT '',
    recommended INTEGER DEFAULT 0,
    quantity REAL DEFAULT 0,
    put_qty REAL DEFAULT 0,
    status TEXT DEFAULT 'pending',
    operator TEXT DEFAULT '',
    put_at TEXT DEFAULT '',
    sort_order INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_wh_putaway_item_task ON wh_putaway_item(putaway_id);
)SQL";

}  // namespace

// The decor table lands right after kLocationTables, whose last line is the decor table's "--"
// comment. That line ends with a newline, so the CREATE starts on a fresh line instead of being
// swallowed by the comment.
std::string schema_script() {
  std::string script = kLocationTables;
  script += kLayoutDecorTable;
  // The two decor constants carry no ";" of their own. These appended ones end each statement as
  // the script's rule requires, and the newline keeps the next text off the same line.
  script += ";\n";
  script += kLayoutDecorIndex;
  script += ";\n";
  // kOtherTables opens with a newline and a comment line, and its last statement ends with ";", so
  // the script ends on a complete statement.
  script += kOtherTables;
  return script;
}

// Each entry is a single statement with no ";". The ALTER TABLE statements add columns that the
// current script already creates, apart from product.extra_attrs, whose table this file never
// creates. So only books lacking those columns gain anything from them. The DEFAULT of each added
// column matches the script's, so migrated and new books agree on the values of old rows. SQLite
// adds a NOT NULL column only with a non-null default, which DEFAULT 0 provides for both sku_id
// columns.
std::vector<std::string> schema_migrations() {
  // The order within the list is needed. Each index on sku_id, bound_sku_id or bound_product_id
  // follows the ALTER that adds its column, and the decor index follows the decor table, since an
  // index cannot be built on a column or table that does not exist yet.
  return {
      "ALTER TABLE product ADD COLUMN extra_attrs TEXT DEFAULT '{}'",
      "ALTER TABLE wh_lease ADD COLUMN partner_name TEXT DEFAULT ''",
      "ALTER TABLE wh_location_stock ADD COLUMN sku_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE wh_move_item ADD COLUMN sku_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE wh_location ADD COLUMN bound_product_id INTEGER DEFAULT 0",
      "ALTER TABLE wh_location ADD COLUMN bound_sku_id INTEGER DEFAULT 0",
      "CREATE INDEX IF NOT EXISTS idx_wh_locstock_sku ON wh_location_stock(sku_id)",
      "CREATE INDEX IF NOT EXISTS idx_wh_location_sku ON wh_location(bound_sku_id)",
      "CREATE INDEX IF NOT EXISTS idx_wh_location_product ON wh_location(bound_product_id)",
      "ALTER TABLE wh_location ADD COLUMN pos_x REAL DEFAULT -1",
      "ALTER TABLE wh_location ADD COLUMN pos_y REAL DEFAULT -1",
      kLayoutDecorTable,
      kLayoutDecorIndex,
  };
}

}  // namespace orlu::industry::warehousing
