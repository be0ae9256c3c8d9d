/*
 * Holds each core CREATE TABLE and CREATE INDEX statement as a compile-time string without a
 * trailing semicolon. Every one is guarded by IF NOT EXISTS, so running it on a book that already
 * has the object does nothing. Tables use AUTOINCREMENT ids, so SQLite never hands out an id again
 * after its row is deleted. created_at is stamped with local time text from
 * datetime('now','localtime'). No table declares foreign keys: columns such as order_id or
 * product_id are plain integers, and uniqueness holds only through the UNIQUE constraints and
 * unique indexes written here.
 */
#pragma once
// Definitions of the core tables and indexes, each written once and used by
// the base script of new books and by the opening statements. One column per
// line: the opening statements create three tables in their older form by
// leaving the operator columns out, and add those columns afterwards.
#include <string_view>

namespace orlu::db::tables {

// Nothing limits this table to one row; creating a book inserts one with the company name.
inline constexpr std::string_view kTenantInfo = R"(CREATE TABLE IF NOT EXISTS tenant_info (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_name TEXT NOT NULL DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// The CHECK on id lets the table hold at most one row, with id 1. Any other id fails the check,
// and a second row with id 1 hits the primary key.
inline constexpr std::string_view kTenantOwner = R"(CREATE TABLE IF NOT EXISTS tenant_owner (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  owner_account_id INTEGER NOT NULL DEFAULT 0,
  owner_nickname TEXT DEFAULT '',
  owner_phone TEXT DEFAULT '',
  claimed_at TEXT DEFAULT ''
))";

// Creating a book inserts the default category with sort_order 1. Rows added without parent_id get
// 0.
inline constexpr std::string_view kProductCategory = R"(CREATE TABLE IF NOT EXISTS product_category (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  parent_id INTEGER DEFAULT 0,
  sort_order INTEGER DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// Seeded with the 25 default units when empty. Products store a unit's name as text, not this
// table's id, so no column here links the two.
inline constexpr std::string_view kProductUnit = R"(CREATE TABLE IF NOT EXISTS product_unit (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  sort_order INTEGER DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// Neither book creation nor the seeds insert brands. product.brand_id stays 0 for rows inserted
// without one.
inline constexpr std::string_view kProductBrand = R"(CREATE TABLE IF NOT EXISTS product_brand (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  sort_order INTEGER DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// unit defaults to 个, the first of the seeded units. updated_at gets the insertion time, and
// nothing in this definition changes it on later updates.
inline constexpr std::string_view kProduct = R"(CREATE TABLE IF NOT EXISTS product (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  category_id INTEGER DEFAULT 0,
  brand_id INTEGER DEFAULT 0,
  spec TEXT DEFAULT '',
  unit TEXT DEFAULT '个',
  barcode TEXT DEFAULT '',
  purchase_price REAL DEFAULT 0,
  sale_price REAL DEFAULT 0,
  min_stock REAL DEFAULT 0,
  track_stock INTEGER DEFAULT 1,
  is_shared INTEGER DEFAULT 0,
  remark TEXT DEFAULT '',
  status INTEGER DEFAULT 1,
  deleted_at TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime')),
  updated_at TEXT DEFAULT (datetime('now','localtime'))
))";
// Unique over code, which defaults to an empty string. A second product inserted without a code
// therefore fails this index.
inline constexpr std::string_view kIdxProductCode =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_product_code ON product(code)";

// code and name are independent. The seeds insert with built_in 1, while rows added without it get
// 0.
inline constexpr std::string_view kPartnerType = R"(CREATE TABLE IF NOT EXISTS partner_type (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  sort_order INTEGER DEFAULT 0,
  built_in INTEGER DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";
// The seeds' NOT EXISTS check tests the same name, so a repeat seed skips quietly instead of
// failing this index.
inline constexpr std::string_view kIdxPartnerTypeName =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_partner_type_name ON partner_type(name)";

inline constexpr std::string_view kPartner = R"(CREATE TABLE IF NOT EXISTS partner (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  contact TEXT DEFAULT '',
  phone TEXT DEFAULT '',
  address TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  status INTEGER DEFAULT 1,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// A partner may carry several types. The UNIQUE pair keeps each type at most once per partner, so
// linking the same pair twice fails.
inline constexpr std::string_view kPartnerTypeLink = R"(CREATE TABLE IF NOT EXISTS partner_type_link (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  partner_id INTEGER NOT NULL,
  type_id INTEGER NOT NULL,
  UNIQUE(partner_id, type_id)
))";
inline constexpr std::string_view kIdxPartnerTypeLinkPartner =
    "CREATE INDEX IF NOT EXISTS idx_partner_type_link_partner ON partner_type_link(partner_id)";
// Serves lookups of the partners of one type. The UNIQUE(partner_id, type_id) pair cannot serve
// them because type_id is not its first column.
inline constexpr std::string_view kIdxPartnerTypeLinkType =
    "CREATE INDEX IF NOT EXISTS idx_partner_type_link_type ON partner_type_link(type_id)";

// Creating a book inserts one row named 默认仓库 with is_default 1. Nothing in this definition keeps
// is_default to one row.
inline constexpr std::string_view kWarehouse = R"(CREATE TABLE IF NOT EXISTS warehouse (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  address TEXT DEFAULT '',
  manager TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  is_default INTEGER DEFAULT 0,
  status INTEGER DEFAULT 1,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// One row per product and warehouse, held by the UNIQUE pair. A second insert for the same pair
// fails, so a quantity change has to update the existing row.
inline constexpr std::string_view kStock = R"(CREATE TABLE IF NOT EXISTS stock (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  warehouse_id INTEGER NOT NULL,
  quantity REAL DEFAULT 0,
  cost_price REAL DEFAULT 0,
  updated_at TEXT DEFAULT (datetime('now','localtime')),
  UNIQUE(product_id, warehouse_id)
))";

// Without `audit_status` and `updated_at`, which the opening statements add.
inline constexpr std::string_view kPurchaseOrder = R"(CREATE TABLE IF NOT EXISTS purchase_order (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_no TEXT NOT NULL,
  supplier_id INTEGER DEFAULT 0,
  warehouse_id INTEGER DEFAULT 0,
  order_date TEXT NOT NULL,
  total_amount REAL DEFAULT 0,
  total_qty REAL DEFAULT 0,
  paid_amount REAL DEFAULT 0,
  payment_status INTEGER DEFAULT 0,
  status INTEGER DEFAULT 1,
  remark TEXT DEFAULT '',
  operator_id INTEGER DEFAULT 0,
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";
// order_no is unique across all purchase orders, whatever their date. Inserting a number already
// in use fails.
inline constexpr std::string_view kIdxPurchaseOrderNo =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_purchase_order_no ON purchase_order(order_no)";

// Without `unit` and `unit_factor`, which the opening statements add.
inline constexpr std::string_view kPurchaseOrderItem = R"(CREATE TABLE IF NOT EXISTS purchase_order_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  quantity REAL DEFAULT 0,
  price REAL DEFAULT 0,
  amount REAL DEFAULT 0,
  remark TEXT DEFAULT ''
))";
// Reads the lines of one order without scanning the whole item table.
inline constexpr std::string_view kIdxPurchaseItemOrder =
    "CREATE INDEX IF NOT EXISTS idx_purchase_item_order ON purchase_order_item(order_id)";

// Without `audit_status` and `updated_at`, which the opening statements add.
inline constexpr std::string_view kSalesOrder = R"(CREATE TABLE IF NOT EXISTS sales_order (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_no TEXT NOT NULL,
  customer_id INTEGER DEFAULT 0,
  warehouse_id INTEGER DEFAULT 0,
  order_date TEXT NOT NULL,
  total_amount REAL DEFAULT 0,
  total_qty REAL DEFAULT 0,
  paid_amount REAL DEFAULT 0,
  payment_status INTEGER DEFAULT 0,
  status INTEGER DEFAULT 1,
  remark TEXT DEFAULT '',
  operator_id INTEGER DEFAULT 0,
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";
// Kept apart from the purchase numbers, so a sales order and a purchase order may carry the same
// number string.
inline constexpr std::string_view kIdxSalesOrderNo =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_sales_order_no ON sales_order(order_no)";

// Without `unit` and `unit_factor`, which the opening statements add.
inline constexpr std::string_view kSalesOrderItem = R"(CREATE TABLE IF NOT EXISTS sales_order_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  sku_id INTEGER DEFAULT 0,
  quantity REAL DEFAULT 0,
  price REAL DEFAULT 0,
  amount REAL DEFAULT 0,
  remark TEXT DEFAULT ''
))";
// sku_id exists only on sales lines; purchase lines have no such column.
inline constexpr std::string_view kIdxSalesItemOrder =
    "CREATE INDEX IF NOT EXISTS idx_sales_item_order ON sales_order_item(order_id)";

// direction is an integer here, while partner_fund_record keeps its direction as text. The pair
// biz_type, biz_id is looked up together through idx_stock_log_biz.
inline constexpr std::string_view kStockLog = R"(CREATE TABLE IF NOT EXISTS stock_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  biz_type TEXT NOT NULL,
  biz_id INTEGER DEFAULT 0,
  product_id INTEGER NOT NULL,
  warehouse_id INTEGER NOT NULL,
  direction INTEGER NOT NULL,
  quantity REAL DEFAULT 0,
  price REAL DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";
// A product's rows by product_id, in any warehouse.
inline constexpr std::string_view kIdxStockLogProduct =
    "CREATE INDEX IF NOT EXISTS idx_stock_log_product ON stock_log(product_id)";
inline constexpr std::string_view kIdxStockLogBiz =
    "CREATE INDEX IF NOT EXISTS idx_stock_log_biz ON stock_log(biz_type, biz_id)";

// pay_method is free text, and nothing here ties it to pay_method.code. Ids of different documents
// overlap, so order_id is indexed together with biz_type below.
inline constexpr std::string_view kPaymentRecord = R"(CREATE TABLE IF NOT EXISTS payment_record (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  biz_type TEXT NOT NULL,
  order_id INTEGER NOT NULL,
  amount REAL DEFAULT 0,
  pay_method TEXT DEFAULT '',
  pay_date TEXT NOT NULL,
  remark TEXT DEFAULT '',
  operator_id INTEGER DEFAULT 0,
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";
inline constexpr std::string_view kIdxPaymentRecordOrder =
    "CREATE INDEX IF NOT EXISTS idx_payment_record_order ON payment_record(biz_type, order_id)";

// Seeded with four rows when empty. A row inserted without status gets 1.
inline constexpr std::string_view kPayMethod = R"(CREATE TABLE IF NOT EXISTS pay_method (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  sort_order INTEGER DEFAULT 0,
  status INTEGER DEFAULT 1,
  is_cash INTEGER DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// Without `updated_at`, which the opening statements add.
inline constexpr std::string_view kStockAdjust = R"(CREATE TABLE IF NOT EXISTS stock_adjust (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_no TEXT NOT NULL,
  warehouse_id INTEGER NOT NULL,
  adjust_date TEXT NOT NULL,
  remark TEXT DEFAULT '',
  status INTEGER DEFAULT 1,
  operator_id INTEGER DEFAULT 0,
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

// system_qty, actual_qty and diff_qty are stored side by side. No constraint relates them, so
// diff_qty holds whatever the writer stores.
inline constexpr std::string_view kStockAdjustItem = R"(CREATE TABLE IF NOT EXISTS stock_adjust_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  adjust_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  system_qty REAL DEFAULT 0,
  actual_qty REAL DEFAULT 0,
  diff_qty REAL DEFAULT 0,
  cost_price REAL DEFAULT 0,
  remark TEXT DEFAULT ''
))";
// Reads the lines of one adjustment by adjust_id.
inline constexpr std::string_view kIdxAdjustItemAdjust =
    "CREATE INDEX IF NOT EXISTS idx_adjust_item_adjust ON stock_adjust_item(adjust_id)";

// Without `updated_at`, which the opening statements add.
inline constexpr std::string_view kStockTransfer = R"(CREATE TABLE IF NOT EXISTS stock_transfer (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_no TEXT NOT NULL,
  from_warehouse_id INTEGER NOT NULL,
  to_warehouse_id INTEGER NOT NULL,
  transfer_date TEXT NOT NULL,
  remark TEXT DEFAULT '',
  status INTEGER DEFAULT 1,
  operator_id INTEGER DEFAULT 0,
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";

inline constexpr std::string_view kStockTransferItem = R"(CREATE TABLE IF NOT EXISTS stock_transfer_item (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  transfer_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  quantity REAL DEFAULT 0,
  cost_price REAL DEFAULT 0,
  remark TEXT DEFAULT ''
))";
// Reads the lines of one transfer by transfer_id.
inline constexpr std::string_view kIdxTransferItemTransfer =
    "CREATE INDEX IF NOT EXISTS idx_transfer_item_transfer ON stock_transfer_item(transfer_id)";

// Tables that only the opening statements create.

inline constexpr std::string_view kSalesOrderSalesman = R"(CREATE TABLE IF NOT EXISTS sales_order_salesman (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL,
  member_id INTEGER NOT NULL,
  member_name TEXT DEFAULT '',
  share_percent REAL DEFAULT 100,
  UNIQUE(order_id, member_id)
))";
// Each order lists each member at most once through the UNIQUE pair. share_percent is 100 when not
// given.
inline constexpr std::string_view kIdxOrderSalesman =
    "CREATE INDEX IF NOT EXISTS idx_order_salesman ON sales_order_salesman(order_id)";

// retry_count starts at 0, and last_tried_at is an empty string until a row is written with one.
inline constexpr std::string_view kPendingShareAck = R"(CREATE TABLE IF NOT EXISTS pending_share_ack (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  share_code TEXT NOT NULL,
  received_order_no TEXT DEFAULT '',
  retry_count INTEGER DEFAULT 0,
  last_error TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime')),
  last_tried_at TEXT DEFAULT ''
))";
// Unique share_code: inserting a code that already has a row fails.
inline constexpr std::string_view kIdxPendingShareAckCode =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_pending_share_ack_code ON pending_share_ack(share_code)";

// No id column. The primary key maps each cloud_id of a table to exactly one local_id, so a second
// mapping of the same pair must replace the row rather than add one.
inline constexpr std::string_view kMasterMap = R"(CREATE TABLE IF NOT EXISTS master_map (
  table_name TEXT NOT NULL,
  cloud_id INTEGER NOT NULL,
  local_id INTEGER NOT NULL,
  synced_at TEXT DEFAULT (datetime('now','localtime')),
  PRIMARY KEY (table_name, cloud_id)
))";
// Serves the reverse lookup, local id to cloud id within a table. It is not unique, so two cloud
// ids may map to one local id.
inline constexpr std::string_view kIdxMasterMapLocal =
    "CREATE INDEX IF NOT EXISTS idx_master_map_local ON master_map(table_name, local_id)";

// factor defaults to 1, so a row inserted without one converts one to one. Nothing here is unique:
// a product may hold several rows, even for the same unit.
inline constexpr std::string_view kProductUnitConv = R"(CREATE TABLE IF NOT EXISTS product_unit_conv (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  unit TEXT NOT NULL,
  factor REAL DEFAULT 1,
  purchase_price REAL DEFAULT 0,
  sale_price REAL DEFAULT 0
))";
// Reads all conversions of one product.
inline constexpr std::string_view kIdxProductUnitConvProduct =
    "CREATE INDEX IF NOT EXISTS idx_product_unit_conv_product ON product_unit_conv(product_id)";

// Same key as master_map, so each cloud_id of a table is recorded at most once. deleted_at gets
// the insertion time.
inline constexpr std::string_view kMasterTombstone = R"(CREATE TABLE IF NOT EXISTS master_tombstone (
  table_name TEXT NOT NULL,
  cloud_id INTEGER NOT NULL,
  deleted_at TEXT DEFAULT (datetime('now','localtime')),
  PRIMARY KEY (table_name, cloud_id)
))";

// The highest sequence ever handed out per numbered table, prefix and day,
// so that a number once drawn is never drawn again, even after its document
// was deleted.
inline constexpr std::string_view kDocNumberMark = R"(CREATE TABLE IF NOT EXISTS doc_number_mark (
  table_name TEXT NOT NULL,
  prefix TEXT NOT NULL,
  day TEXT NOT NULL,
  last_seq INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (table_name, prefix, day)
))";

// Rows are read per partner through the index below, and direction is text here.
inline constexpr std::string_view kPartnerFundRecord = R"(CREATE TABLE IF NOT EXISTS partner_fund_record (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  partner_id INTEGER NOT NULL,
  direction TEXT NOT NULL,
  amount REAL DEFAULT 0,
  pay_method TEXT DEFAULT '',
  purpose TEXT DEFAULT '',
  fund_date TEXT NOT NULL,
  remark TEXT DEFAULT '',
  operator_id INTEGER DEFAULT 0,
  operator_name TEXT DEFAULT '',
  created_at TEXT DEFAULT (datetime('now','localtime'))
))";
inline constexpr std::string_view kIdxPartnerFundPartner =
    "CREATE INDEX IF NOT EXISTS idx_partner_fund_partner ON partner_fund_record(partner_id)";

// The date and product bounds of the reports. The order and journal indexes
// carry the columns the reports sum, so a range is read from the index alone.
inline constexpr std::string_view kIdxPurchaseOrderDate =
    "CREATE INDEX IF NOT EXISTS idx_purchase_order_date ON purchase_order(order_date, warehouse_id, supplier_id, "
    "total_amount, paid_amount, total_qty)";
// warehouse_id and customer_id follow order_date, so filters on them are checked inside the index
// before any table row is read.
inline constexpr std::string_view kIdxSalesOrderDate =
    "CREATE INDEX IF NOT EXISTS idx_sales_order_date ON sales_order(order_date, warehouse_id, customer_id, "
    "total_amount, paid_amount, total_qty)";
// product_id leads for a product's sales lines. order_id follows so that joining to sales_order
// needs no read of the item row.
inline constexpr std::string_view kIdxSalesItemProduct =
    "CREATE INDEX IF NOT EXISTS idx_sales_item_product ON sales_order_item(product_id, order_id)";
// Payments in a date range, found by pay_date.
inline constexpr std::string_view kIdxPaymentRecordDate =
    "CREATE INDEX IF NOT EXISTS idx_payment_record_date ON payment_record(pay_date)";
// The day's order numbers by their sequence ("SO" or "PO", the date, the
// sequence): the last number of a day is read from the end of its part.
inline constexpr std::string_view kIdxSalesOrderNoSeq =
    "CREATE INDEX IF NOT EXISTS idx_sales_order_no_seq ON sales_order(substr(order_no, 1, 10), "
    "CAST(substr(order_no, 11) AS INTEGER))";
// A query must repeat substr(order_no, 1, 10) and CAST(substr(order_no, 11) AS INTEGER) exactly,
// or SQLite does not use this expression index. The cast makes a tail of 12 sort after 9, where
// text order would put it first.
inline constexpr std::string_view kIdxPurchaseOrderNoSeq =
    "CREATE INDEX IF NOT EXISTS idx_purchase_order_no_seq ON purchase_order(substr(order_no, 1, 10), "
    "CAST(substr(order_no, 11) AS INTEGER))";
// created_at leads, so a time range is one index range. The other columns hold what is read from
// each row, so the table is not touched.
inline constexpr std::string_view kIdxStockLogCreated =
    "CREATE INDEX IF NOT EXISTS idx_stock_log_created ON stock_log(created_at, product_id, warehouse_id, direction, "
    "quantity, biz_type)";

}  // namespace orlu::db::tables
