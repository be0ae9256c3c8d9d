/*
 * Holds the digital-products schema as one raw SQL literal, and separately a list of single
 * statements for books created before some columns and tables existed. The script creates paired
 * header and line tables for compatibility rules, build templates, assembly and disassembly
 * orders, peer transfers and statements, repairs, exchanges and trade-ins, plus the serial
 * register and a price log. Tables are linked only by INTEGER id columns, with an index on each
 * line table's parent id; no FOREIGN KEY is declared, so the database checks no link. Each
 * document table has a UNIQUE index on its number, and sn_tracking has one on sn, which the ON
 * CONFLICT(sn) upserts of the serial register need, since SQLite accepts such a conflict target
 * only over a unique index.
 */
#include "industry/digital/schema.h"

namespace orlu::industry::digital {

namespace {

// Every statement ends with ";" and the script holds no other ";". Comments
// stand on lines of their own, apart from the one behind `price_type`, which
// stays inside its statement.
constexpr const char* kSchema = R"SQL(
-- 兼容规则
CREATE TABLE IF NOT EXISTS compat_rule (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_name TEXT NOT NULL,
    source_type TEXT NOT NULL,
    target_type TEXT NOT NULL,
    match_field TEXT NOT NULL,
    description TEXT DEFAULT '',
    is_active INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- 兼容规则的取值对
CREATE TABLE IF NOT EXISTS compat_value (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_id INTEGER NOT NULL,
    source_value TEXT NOT NULL,
    target_value TEXT NOT NULL,
    note TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_compat_value_rule ON compat_value(rule_id);

-- 装机方案（BOM 模板）
CREATE TABLE IF NOT EXISTS bom_template (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    description TEXT DEFAULT '',
    total_cost REAL DEFAULT 0,
    suggest_price REAL DEFAULT 0,
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- 装机方案明细
CREATE TABLE IF NOT EXISTS bom_template_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    template_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    component_type TEXT NOT NULL,
    quantity REAL DEFAULT 1,
    is_required INTEGER DEFAULT 1,
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_bom_item_tpl ON bom_template_item(template_id);

-- 组装单
CREATE TABLE IF NOT EXISTS assembly_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    template_id INTEGER DEFAULT 0,
    customer_id INTEGER DEFAULT 0,
    warehouse_id INTEGER DEFAULT 0,
    assembly_date TEXT NOT NULL,
    total_cost REAL DEFAULT 0,
    sale_price REAL DEFAULT 0,
    profit REAL DEFAULT 0,
    mode TEXT NOT NULL DEFAULT 'sell',
    result_product_id INTEGER DEFAULT 0,
    result_sn TEXT DEFAULT '',
    sales_order_id INTEGER DEFAULT 0,
    tax_mode TEXT DEFAULT 'without',
    tax_rate REAL DEFAULT 0,
    tax_amount REAL DEFAULT 0,
    remark TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_assembly_order_no ON assembly_order(order_no);

-- 组装单配件明细
CREATE TABLE IF NOT EXISTS assembly_order_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    component_type TEXT DEFAULT '',
    quantity REAL DEFAULT 1,
    cost_price REAL DEFAULT 0,
    amount REAL DEFAULT 0,
    sn TEXT DEFAULT '',
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_assembly_item_order ON assembly_order_item(order_id);

-- 拆机单
CREATE TABLE IF NOT EXISTS disassembly_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    source_product_id INTEGER NOT NULL,
    source_sn TEXT DEFAULT '',
    warehouse_id INTEGER DEFAULT 0,
    disassembly_date TEXT NOT NULL,
    original_cost REAL DEFAULT 0,
    parts_value REAL DEFAULT 0,
    remark TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_disassembly_order_no ON disassembly_order(order_no);

-- 拆机回收配件明细
CREATE TABLE IF NOT EXISTS disassembly_order_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    component_type TEXT DEFAULT '',
    quantity REAL DEFAULT 1,
    estimated_price REAL DEFAULT 0,
    sn TEXT DEFAULT '',
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_disassembly_item_order ON disassembly_order_item(order_id);

-- 序列号/IMEI 登记
CREATE TABLE IF NOT EXISTS sn_tracking (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    sn TEXT NOT NULL,
    imei2 TEXT DEFAULT '',
    status TEXT DEFAULT 'in_stock',
    purchase_order_id INTEGER DEFAULT 0,
    purchase_date TEXT DEFAULT '',
    sales_order_id INTEGER DEFAULT 0,
    assembly_order_id INTEGER DEFAULT 0,
    disassembly_order_id INTEGER DEFAULT 0,
    customer_id INTEGER DEFAULT 0,
    sale_date TEXT DEFAULT '',
    warranty_months INTEGER DEFAULT 0,
    warranty_start TEXT DEFAULT '',
    warranty_end TEXT DEFAULT '',
    warehouse_id INTEGER DEFAULT 0,
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime')),
    updated_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_sn_tracking_sn ON sn_tracking(sn);
CREATE INDEX IF NOT EXISTS idx_sn_tracking_product ON sn_tracking(product_id);
CREATE INDEX IF NOT EXISTS idx_sn_tracking_customer ON sn_tracking(customer_id);

-- 同行调货单
CREATE TABLE IF NOT EXISTS peer_transfer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    direction TEXT NOT NULL,
    peer_name TEXT NOT NULL,
    peer_contact TEXT DEFAULT '',
    peer_phone TEXT DEFAULT '',
    transfer_type TEXT DEFAULT 'buy',
    transfer_date TEXT NOT NULL,
    expect_return_date TEXT DEFAULT '',
    actual_return_date TEXT DEFAULT '',
    return_status TEXT DEFAULT '',
    total_amount REAL DEFAULT 0,
    paid_amount REAL DEFAULT 0,
    payment_status INTEGER DEFAULT 0,
    tax_mode TEXT DEFAULT 'without',
    tax_rate REAL DEFAULT 0,
    tax_amount REAL DEFAULT 0,
    remark TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_peer_transfer_no ON peer_transfer(order_no);

-- 调货单明细
CREATE TABLE IF NOT EXISTS peer_transfer_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    quantity REAL DEFAULT 1,
    price REAL DEFAULT 0,
    amount REAL DEFAULT 0,
    sn TEXT DEFAULT '',
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_peer_transfer_item_order ON peer_transfer_item(order_id);

-- 同行对账单
CREATE TABLE IF NOT EXISTS peer_statement (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    statement_no TEXT NOT NULL,
    peer_name TEXT NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT NOT NULL,
    total_out_amount REAL DEFAULT 0,
    total_in_amount REAL DEFAULT 0,
    net_amount REAL DEFAULT 0,
    settled_amount REAL DEFAULT 0,
    remark TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_peer_statement_no ON peer_statement(statement_no);

-- 对账单包含的调货单
CREATE TABLE IF NOT EXISTS peer_statement_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    statement_id INTEGER NOT NULL,
    peer_transfer_id INTEGER NOT NULL,
    amount REAL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_peer_stmt_item ON peer_statement_item(statement_id);

-- 维修工单
CREATE TABLE IF NOT EXISTS repair_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    customer_id INTEGER DEFAULT 0,
    customer_name TEXT DEFAULT '',
    customer_phone TEXT DEFAULT '',
    product_id INTEGER DEFAULT 0,
    product_name TEXT DEFAULT '',
    sn TEXT DEFAULT '',
    fault_desc TEXT DEFAULT '',
    diagnosis TEXT DEFAULT '',
    repair_action TEXT DEFAULT '',
    receive_date TEXT NOT NULL,
    finish_date TEXT DEFAULT '',
    pickup_date TEXT DEFAULT '',
    labor_fee REAL DEFAULT 0,
    parts_fee REAL DEFAULT 0,
    total_fee REAL DEFAULT 0,
    is_warranty INTEGER DEFAULT 0,
    status TEXT DEFAULT 'received',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_repair_order_no ON repair_order(order_no);

-- 维修更换配件
CREATE TABLE IF NOT EXISTS repair_order_part (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    old_sn TEXT DEFAULT '',
    new_sn TEXT DEFAULT '',
    quantity REAL DEFAULT 1,
    price REAL DEFAULT 0,
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_repair_part_order ON repair_order_part(order_id);

-- 换货单
CREATE TABLE IF NOT EXISTS exchange_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    customer_id INTEGER DEFAULT 0,
    sales_order_id INTEGER DEFAULT 0,
    exchange_date TEXT NOT NULL,
    reason TEXT DEFAULT '',
    return_product_id INTEGER NOT NULL,
    return_sn TEXT DEFAULT '',
    return_qty REAL DEFAULT 1,
    return_price REAL DEFAULT 0,
    new_product_id INTEGER NOT NULL,
    new_sn TEXT DEFAULT '',
    new_qty REAL DEFAULT 1,
    new_price REAL DEFAULT 0,
    price_diff REAL DEFAULT 0,
    remark TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_exchange_order_no ON exchange_order(order_no);

-- 以旧换新单
CREATE TABLE IF NOT EXISTS trade_in_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    customer_id INTEGER DEFAULT 0,
    customer_name TEXT DEFAULT '',
    customer_phone TEXT DEFAULT '',
    -- 旧机
    old_product_id INTEGER DEFAULT 0,
    old_product_name TEXT DEFAULT '',
    old_sn TEXT DEFAULT '',
    old_imei TEXT DEFAULT '',
    old_condition TEXT DEFAULT '',
    appraisal_price REAL DEFAULT 0,
    -- 新机
    new_product_id INTEGER DEFAULT 0,
    new_product_name TEXT DEFAULT '',
    new_sn TEXT DEFAULT '',
    new_price REAL DEFAULT 0,
    -- 差价与付款
    price_diff REAL DEFAULT 0,
    pay_method TEXT DEFAULT '',
    -- 单据
    order_date TEXT NOT NULL,
    status INTEGER DEFAULT 1,
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_trade_in_order_no ON trade_in_order(order_no);

-- 价格记录
CREATE TABLE IF NOT EXISTS price_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    price_type TEXT NOT NULL, -- purchase 采购 / sale 销售 / peer 同行 / manual 手工
    price REAL NOT NULL,
    source TEXT DEFAULT '',
    recorded_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_price_history_product ON price_history(product_id);
CREATE INDEX IF NOT EXISTS idx_price_history_type ON price_history(price_type);
)SQL";

}  // namespace

// Returns the whole script as one string of many statements, so whatever runs it must execute a
// multi-statement text rather than prepare a single statement. Every CREATE carries IF NOT EXISTS,
// so running the script over an existing book adds only the missing tables and indexes and leaves
// existing tables, their rows and their columns untouched. A column later added to a table in the
// script therefore never reaches an older copy of that table this way. Defaults such as
// datetime('now','localtime') stamp rows in the database's local time. Numeric status columns
// start at 1, while sn_tracking and repair_order keep textual states such as 'in_stock' and
// 'received'.
std::string schema_script() { return kSchema; }

// Each entry is one statement with no trailing ';', so each can be run and judged on its own.
// SQLite's ALTER TABLE ... ADD COLUMN has no IF NOT EXISTS form and fails with a duplicate-column
// error when the column is already there, whereas the CREATE entries are guarded. The altered
// tables purchase_order, sales_order, product and the two order-item tables are not created by
// schema_script, so those ALTERs need them to be present already.
std::vector<std::string> schema_migrations() {
  // The script's sn_tracking already has imei2, and the price_history table and both its indexes
  // repeat the script's definitions column for column. A book built from the current script
  // therefore finds all three in place, while an older book gains the same table it would have had
  // from the start. The price_history indexes must stay after the CREATE TABLE they index.
  return {
      "ALTER TABLE purchase_order ADD COLUMN tax_mode TEXT DEFAULT 'without'",
      "ALTER TABLE purchase_order ADD COLUMN tax_rate REAL DEFAULT 0",
      "ALTER TABLE purchase_order ADD COLUMN tax_amount REAL DEFAULT 0",
      "ALTER TABLE purchase_order ADD COLUMN amount_without_tax REAL DEFAULT 0",
      "ALTER TABLE sales_order ADD COLUMN tax_mode TEXT DEFAULT 'without'",
      "ALTER TABLE sales_order ADD COLUMN tax_rate REAL DEFAULT 0",
      "ALTER TABLE sales_order ADD COLUMN tax_amount REAL DEFAULT 0",
      "ALTER TABLE sales_order ADD COLUMN amount_without_tax REAL DEFAULT 0",
      "ALTER TABLE product ADD COLUMN extra_attrs TEXT DEFAULT '{}'",
      "ALTER TABLE purchase_order_item ADD COLUMN price_with_tax REAL DEFAULT 0",
      "ALTER TABLE purchase_order_item ADD COLUMN price_without_tax REAL DEFAULT 0",
      "ALTER TABLE sales_order_item ADD COLUMN price_with_tax REAL DEFAULT 0",
      "ALTER TABLE sales_order_item ADD COLUMN price_without_tax REAL DEFAULT 0",
      "ALTER TABLE sn_tracking ADD COLUMN imei2 TEXT DEFAULT ''",
      "CREATE TABLE IF NOT EXISTS price_history (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, "
      "price_type TEXT NOT NULL, price REAL NOT NULL, source TEXT DEFAULT '', recorded_at TEXT DEFAULT "
      "(datetime('now','localtime')))",
      "CREATE INDEX IF NOT EXISTS idx_price_history_product ON price_history(product_id)",
      "CREATE INDEX IF NOT EXISTS idx_price_history_type ON price_history(price_type)",
  };
}

}  // namespace orlu::industry::digital
