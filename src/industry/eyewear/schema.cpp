/*
 * Supplies the eyewear tables and preset data. schema_script returns the table script;
 * schema_migrations adds columns and indexes to those tables and to the product table.
 * seedDefaultCategories replaces the category list, and seedBrandPresets adds preset products
 * filed under those categories by name. The migrations alter tables that the script creates, so
 * the script must run first. The presets look up categories that the category seed writes, so the
 * category seed must run before them.
 */
#include "industry/eyewear/schema.h"

#include <cstdint>
#include <string_view>

#include "core/documents/numbering.h"

namespace orlu::industry::eyewear {

namespace {

// Every statement ends with ";" and the script holds no other ";": comments
// stand on lines of their own and use the full-width "；" when they need one.
constexpr const char* kSchema = R"SQL(
-- ========== 商品SKU（度数矩阵） ==========
CREATE TABLE IF NOT EXISTS product_sku (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    attr1_name TEXT DEFAULT '',
    attr1_value TEXT NOT NULL,
    attr2_name TEXT DEFAULT '',
    attr2_value TEXT DEFAULT '',
    attr3_name TEXT DEFAULT '',
    attr3_value TEXT DEFAULT '',
    purchase_price REAL DEFAULT 0,
    sale_price REAL DEFAULT 0,
    barcode TEXT DEFAULT '',
    batch_no TEXT DEFAULT '',
    expiry_date TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime')),
    UNIQUE(product_id, attr1_value, attr2_value, attr3_value)
);
CREATE INDEX IF NOT EXISTS idx_sku_product ON product_sku(product_id);
CREATE INDEX IF NOT EXISTS idx_sku_expiry ON product_sku(expiry_date);

-- ========== SKU库存 ==========
CREATE TABLE IF NOT EXISTS stock_sku (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    sku_id INTEGER NOT NULL,
    warehouse_id INTEGER NOT NULL,
    quantity REAL DEFAULT 0,
    cost_price REAL DEFAULT 0,
    updated_at TEXT DEFAULT (datetime('now','localtime')),
    UNIQUE(sku_id, warehouse_id)
);
CREATE INDEX IF NOT EXISTS idx_stock_sku_product ON stock_sku(product_id);
CREATE INDEX IF NOT EXISTS idx_stock_sku_wh ON stock_sku(warehouse_id);

-- SKU库存流水：采购、销售审核记入的每笔 SKU 库存变动，反审核和删除按它原样冲回
CREATE TABLE IF NOT EXISTS stock_sku_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    biz_type TEXT NOT NULL,
    biz_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    sku_id INTEGER NOT NULL,
    warehouse_id INTEGER NOT NULL,
    quantity REAL DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_stock_sku_log_biz ON stock_sku_log(biz_type, biz_id);

-- ========== 验光处方 ==========
-- od 右眼，os 左眼，ou 双眼
CREATE TABLE IF NOT EXISTS prescription (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rx_no TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    optometrist TEXT DEFAULT '',
    rx_date TEXT NOT NULL,
    od_sph REAL DEFAULT 0,
    od_cyl REAL DEFAULT 0,
    od_axis INTEGER DEFAULT 0,
    od_pd REAL DEFAULT 0,
    od_ph REAL DEFAULT 0,
    od_add REAL DEFAULT 0,
    od_va TEXT DEFAULT '',
    os_sph REAL DEFAULT 0,
    os_cyl REAL DEFAULT 0,
    os_axis INTEGER DEFAULT 0,
    os_pd REAL DEFAULT 0,
    os_ph REAL DEFAULT 0,
    os_add REAL DEFAULT 0,
    os_va TEXT DEFAULT '',
    total_pd REAL DEFAULT 0,
    dominant_eye TEXT DEFAULT '',
    purpose TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_rx_no ON prescription(rx_no);
CREATE INDEX IF NOT EXISTS idx_rx_customer ON prescription(customer_id);

-- ========== 配镜加工单 ==========
CREATE TABLE IF NOT EXISTS processing_order (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_no TEXT NOT NULL,
    prescription_id INTEGER DEFAULT 0,
    customer_id INTEGER DEFAULT 0,
    sales_order_id INTEGER DEFAULT 0,
    process_mode TEXT DEFAULT 'self',
    outsource_factory TEXT DEFAULT '',
    outsource_contact TEXT DEFAULT '',
    outsource_cost REAL DEFAULT 0,
    order_date TEXT NOT NULL,
    expect_date TEXT DEFAULT '',
    finish_date TEXT DEFAULT '',
    pickup_date TEXT DEFAULT '',
    od_axis INTEGER DEFAULT 0,
    od_ph REAL DEFAULT 0,
    os_axis INTEGER DEFAULT 0,
    os_ph REAL DEFAULT 0,
    frame_amount REAL DEFAULT 0,
    lens_amount REAL DEFAULT 0,
    process_fee REAL DEFAULT 0,
    total_amount REAL DEFAULT 0,
    discount_amount REAL DEFAULT 0,
    final_amount REAL DEFAULT 0,
    package_id INTEGER DEFAULT 0,
    status TEXT DEFAULT 'pending',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_processing_order_no ON processing_order(order_no);
CREATE INDEX IF NOT EXISTS idx_processing_customer ON processing_order(customer_id);

CREATE TABLE IF NOT EXISTS processing_order_item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL,
    item_type TEXT NOT NULL,
    product_id INTEGER NOT NULL,
    sku_id INTEGER DEFAULT 0,
    quantity REAL DEFAULT 1,
    price REAL DEFAULT 0,
    amount REAL DEFAULT 0,
    sph REAL DEFAULT 0,
    cyl REAL DEFAULT 0,
    axis INTEGER DEFAULT 0,
    add_power REAL DEFAULT 0,
    remark TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_processing_item_order ON processing_order_item(order_id);

-- ========== 外发加工跟踪 ==========
CREATE TABLE IF NOT EXISTS outsource_tracking (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    processing_order_id INTEGER NOT NULL,
    factory_name TEXT NOT NULL,
    send_date TEXT NOT NULL,
    send_express TEXT DEFAULT '',
    send_tracking_no TEXT DEFAULT '',
    send_remark TEXT DEFAULT '',
    receive_date TEXT DEFAULT '',
    receive_express TEXT DEFAULT '',
    receive_tracking_no TEXT DEFAULT '',
    receive_remark TEXT DEFAULT '',
    qc_result TEXT DEFAULT '',
    qc_remark TEXT DEFAULT '',
    outsource_cost REAL DEFAULT 0,
    status TEXT DEFAULT 'sent',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_outsource_order ON outsource_tracking(processing_order_id);

-- ========== 配镜套餐 ==========
CREATE TABLE IF NOT EXISTS package (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    description TEXT DEFAULT '',
    items_config TEXT DEFAULT '[]',
    original_price REAL DEFAULT 0,
    package_price REAL DEFAULT 0,
    status INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- ========== 储值卡（旧版） ==========
-- 以下两张表只为旧账套保留原有数据，储值已改由会员钱包承担
CREATE TABLE IF NOT EXISTS member_card (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    card_no TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    card_type TEXT DEFAULT 'stored',
    total_amount REAL DEFAULT 0,
    balance REAL DEFAULT 0,
    gift_amount REAL DEFAULT 0,
    discount_rate REAL DEFAULT 1.0,
    start_date TEXT DEFAULT '',
    end_date TEXT DEFAULT '',
    status TEXT DEFAULT 'active',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS member_card_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    card_id INTEGER NOT NULL,
    log_type TEXT NOT NULL,
    amount REAL DEFAULT 0,
    balance_after REAL DEFAULT 0,
    ref_order_no TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- ========== 顾客眼镜档案 ==========
-- 每位会员一份档案；复查日期用于到期提醒
CREATE TABLE IF NOT EXISTS customer_eyewear (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL UNIQUE,
    birth_date TEXT DEFAULT '',
    gender TEXT DEFAULT '',
    occupation TEXT DEFAULT '',
    last_rx_date TEXT DEFAULT '',
    last_rx_od TEXT DEFAULT '',
    last_rx_os TEXT DEFAULT '',
    next_review_date TEXT DEFAULT '',
    review_interval_months INTEGER DEFAULT 12,
    preferred_brand TEXT DEFAULT '',
    allergy_notes TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    updated_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_cust_ew_review ON customer_eyewear(next_review_date);

-- ========== 会员回访 ==========
CREATE TABLE IF NOT EXISTS member_visit (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL,
    visit_date TEXT NOT NULL,
    visit_type TEXT DEFAULT 'visit',
    content TEXT DEFAULT '',
    result TEXT DEFAULT '',
    next_visit_date TEXT DEFAULT '',
    operator TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_member_visit_member ON member_visit(member_id);

-- ========== 库存预警配置 ==========
CREATE TABLE IF NOT EXISTS stock_alert_config (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    alert_mode TEXT DEFAULT 'series',
    series_min_total INTEGER DEFAULT 10,
    series_min_variety INTEGER DEFAULT 0,
    sku_min_qty INTEGER DEFAULT 1,
    expiry_warn_days INTEGER DEFAULT 90,
    is_active INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now','localtime')),
    UNIQUE(product_id)
);

-- ========== GSP 首营资质 ==========
CREATE TABLE IF NOT EXISTS gsp_supplier_cert (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    supplier_id INTEGER NOT NULL,
    cert_type TEXT NOT NULL,
    cert_no TEXT DEFAULT '',
    issue_date TEXT DEFAULT '',
    expiry_date TEXT DEFAULT '',
    issuer TEXT DEFAULT '',
    file_path TEXT DEFAULT '',
    audit_status TEXT DEFAULT 'pending',
    auditor TEXT DEFAULT '',
    audit_date TEXT DEFAULT '',
    audit_remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_gsp_cert_supplier ON gsp_supplier_cert(supplier_id);
CREATE INDEX IF NOT EXISTS idx_gsp_cert_expiry ON gsp_supplier_cert(expiry_date);

-- ========== GSP 医疗器械注册证 ==========
CREATE TABLE IF NOT EXISTS gsp_product_reg (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL,
    device_class TEXT DEFAULT 'II',
    reg_no TEXT NOT NULL,
    reg_name TEXT DEFAULT '',
    reg_expiry TEXT DEFAULT '',
    manufacturer TEXT DEFAULT '',
    manufacturer_addr TEXT DEFAULT '',
    udi_di TEXT DEFAULT '',
    udi_pi TEXT DEFAULT '',
    file_path TEXT DEFAULT '',
    status TEXT DEFAULT 'active',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_gsp_reg_product ON gsp_product_reg(product_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_gsp_reg_no ON gsp_product_reg(reg_no);

-- ========== GSP 验收记录 ==========
CREATE TABLE IF NOT EXISTS gsp_receiving_check (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    purchase_order_id INTEGER NOT NULL,
    check_date TEXT NOT NULL,
    checker TEXT DEFAULT '',
    appearance_ok INTEGER DEFAULT 1,
    label_ok INTEGER DEFAULT 1,
    cert_ok INTEGER DEFAULT 1,
    quantity_ok INTEGER DEFAULT 1,
    reg_no_ok INTEGER DEFAULT 1,
    batch_ok INTEGER DEFAULT 1,
    check_result TEXT DEFAULT 'pass',
    fail_reason TEXT DEFAULT '',
    handle_action TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_gsp_recv_po ON gsp_receiving_check(purchase_order_id);

-- ========== GSP 出库复核 ==========
CREATE TABLE IF NOT EXISTS gsp_dispatch_check (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    sales_order_id INTEGER DEFAULT 0,
    processing_order_id INTEGER DEFAULT 0,
    check_date TEXT NOT NULL,
    checker TEXT DEFAULT '',
    product_ok INTEGER DEFAULT 1,
    quantity_ok INTEGER DEFAULT 1,
    expiry_ok INTEGER DEFAULT 1,
    check_result TEXT DEFAULT 'pass',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- ========== GSP 养护记录 ==========
CREATE TABLE IF NOT EXISTS gsp_maintenance (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    warehouse_id INTEGER NOT NULL,
    maintenance_date TEXT NOT NULL,
    operator TEXT DEFAULT '',
    temp_ok INTEGER DEFAULT 1,
    humidity_ok INTEGER DEFAULT 1,
    pest_ok INTEGER DEFAULT 1,
    clean_ok INTEGER DEFAULT 1,
    product_ok INTEGER DEFAULT 1,
    issues_found TEXT DEFAULT '',
    actions_taken TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_gsp_maint_wh ON gsp_maintenance(warehouse_id);

-- ========== GSP 温湿度记录 ==========
CREATE TABLE IF NOT EXISTS gsp_temp_humidity (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    warehouse_id INTEGER NOT NULL,
    record_date TEXT NOT NULL,
    record_time TEXT NOT NULL,
    temperature REAL DEFAULT 0,
    humidity REAL DEFAULT 0,
    is_normal INTEGER DEFAULT 1,
    action_taken TEXT DEFAULT '',
    recorder TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_gsp_th_wh ON gsp_temp_humidity(warehouse_id, record_date);

-- ========== GSP 不良事件 ==========
CREATE TABLE IF NOT EXISTS gsp_adverse_event (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    report_no TEXT NOT NULL,
    product_id INTEGER DEFAULT 0,
    product_name TEXT DEFAULT '',
    reg_no TEXT DEFAULT '',
    batch_no TEXT DEFAULT '',
    customer_id INTEGER DEFAULT 0,
    customer_name TEXT DEFAULT '',
    event_date TEXT NOT NULL,
    event_desc TEXT DEFAULT '',
    injury_level TEXT DEFAULT 'none',
    initial_action TEXT DEFAULT '',
    report_date TEXT DEFAULT '',
    report_to TEXT DEFAULT '',
    follow_up TEXT DEFAULT '',
    status TEXT DEFAULT 'draft',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_adverse_event_no ON gsp_adverse_event(report_no);

-- ========== 视功能检查（青少年近视防控） ==========
CREATE TABLE IF NOT EXISTS vision_function_exam (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    exam_date TEXT NOT NULL,
    examiner TEXT DEFAULT '',
    npc REAL DEFAULT 0,
    amp_od REAL DEFAULT 0,
    amp_os REAL DEFAULT 0,
    facility_od REAL DEFAULT 0,
    facility_os REAL DEFAULT 0,
    facility_ou REAL DEFAULT 0,
    phoria_distance TEXT DEFAULT '',
    phoria_near TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_vision_exam_customer ON vision_function_exam(customer_id);
)SQL";

// Category names in a "parent/child" form, seeded in this order. Every category named in kPresets
// appears here, which lets seedBrandPresets resolve each one when the categories were seeded
// first.
constexpr std::string_view kCategories[] = {
    "镜片/非球面",       "镜片/防蓝光", "镜片/变色",   "镜片/渐进多焦点", "镜片/偏光/染色",  "镜架/全框",
    "镜架/半框",         "镜架/无框",   "镜架/太阳镜", "隐形眼镜/日抛",   "隐形眼镜/双周抛", "隐形眼镜/月抛",
    "隐形眼镜/季抛年抛", "护理液/配件", "镜布/镜盒",   "验光设备/工具",
};

// One preset product: the name, spec, unit and sale price are written to the product row. category
// names an entry of kCategories and is resolved to an id at seeding time.
struct Preset {
  // Bound as a query parameter; the string_view points at a literal, so it stays valid for the
  // whole program.
  std::string_view name;
  // Matched by exact text against product_category.name; a name with no match files the product
  // under category id 0.
  std::string_view category;
  std::string_view spec;
  std::string_view unit;
  // Written as the product's sale price.
  double sale_price;
};

// The order here is the order of insertion, so it decides which preset takes which generated
// product code.
constexpr Preset kPresets[] = {
    {"蔡司 A系列 1.60 非球面", "镜片/非球面", "1.60", "片", 680},
    {"蔡司 新清锐 1.67 非球面", "镜片/非球面", "1.67", "片", 980},
    {"依视路 万里路 1.60", "镜片/渐进多焦点", "1.60 渐进", "片", 1280},
    {"依视路 钻晶A3 1.67", "镜片/非球面", "1.67", "片", 580},
    {"豪雅 新乐学 1.59", "镜片/非球面", "1.59 离焦", "片", 1980},
    {"明月 PMC 1.60 非球面", "镜片/非球面", "1.60", "片", 268},
    {"明月 1.71 防蓝光", "镜片/防蓝光", "1.71", "片", 398},
    {"凯米 U6 1.67 非球面", "镜片/非球面", "1.67", "片", 198},
    {"万新 1.56 变色", "镜片/变色", "1.56 灰变", "片", 168},
    {"鸿晨 1.61 防蓝光", "镜片/防蓝光", "1.61", "片", 128},
    {"康耐特 1.67 非球面", "镜片/非球面", "1.67", "片", 238},
    {"尼康 SEE CLEAR 1.60", "镜片/非球面", "1.60", "片", 480},
    {"暴龙 BJ7199", "镜架/全框", "钛合金", "副", 598},
    {"暴龙 BJ6098 太阳镜", "镜架/太阳镜", "偏光", "副", 698},
    {"帕莎 PA71002", "镜架/全框", "TR90", "副", 398},
    {"轻羽 H26129", "镜架/半框", "钛架", "副", 468},
    {"雷朋 RB5154 俱乐部", "镜架/半框", "板材", "副", 980},
    {"欧克利 OX8046", "镜架/全框", "TR90", "副", 1280},
    {"夏蒙 Z钛 ZT27059", "镜架/全框", "纯钛", "副", 1580},
    {"精工 HC1024", "镜架/半框", "钛合金", "副", 880},
    {"青禾 S2270", "镜架/全框", "板材", "副", 358},
    {"施洛华 SP692", "镜架/无框", "纯钛", "副", 498},
    {"陌森 MJ3019", "镜架/全框", "合金", "副", 328},
    {"木九十 MJ101FG605", "镜架/全框", "板材", "副", 258},
    {"派丽蒙 PR7528", "镜架/全框", "TR90 儿童", "副", 198},
    {"万金宝 纯钛半框", "镜架/半框", "纯钛", "副", 168},
    {"诗乐 SPX 5540", "镜架/无框", "SPX", "副", 2680},
    {"强生 安视优 日抛", "隐形眼镜/日抛", "30片", "盒", 168},
    {"强生 欧舒适 日抛", "隐形眼镜/日抛", "30片 散光", "盒", 268},
    {"博士伦 清朗 日抛", "隐形眼镜/日抛", "30片", "盒", 128},
    {"博士伦 纯视 月抛", "隐形眼镜/月抛", "6片", "盒", 188},
    {"海昌 H2O 日抛", "隐形眼镜/日抛", "30片", "盒", 98},
    {"海昌 星眸 月抛", "隐形眼镜/月抛", "2片 彩色", "盒", 68},
    {"库博 佰视明 日抛", "隐形眼镜/日抛", "30片", "盒", 158},
    {"爱尔康 舒视氧 月抛", "隐形眼镜/月抛", "3片", "盒", 198},
    {"卫康 新视 季抛", "隐形眼镜/季抛年抛", "2片", "盒", 58},
    {"视康 舒适氧 双周抛", "隐形眼镜/双周抛", "6片", "盒", 148},
};

}  // namespace

// Returns a copy of the script. Every statement in it uses IF NOT EXISTS, so running it on a book
// that already has the tables creates only what is absent and keeps existing data.
std::string schema_script() { return kSchema; }

// Each entry is one statement without a trailing ";". The ADD COLUMN entries carry no IF NOT
// EXISTS guard, so SQLite rejects one whose column is already present with a duplicate column
// error. The CREATE INDEX entries can be repeated harmlessly. New entries belong at the end, after
// the tables they alter exist.
std::vector<std::string> schema_migrations() {
  // review_status, defaulting to 'pending', is the column the analysis counts as visited and the
  // reminder status change sets. The date indexes serve the range filters of the report: rx_date,
  // order_date and next_visit_date, plus the prescription_id join.
  return {
      "ALTER TABLE product ADD COLUMN extra_attrs TEXT DEFAULT '{}'",
      "ALTER TABLE product ADD COLUMN product_type TEXT DEFAULT ''",
      "ALTER TABLE prescription ADD COLUMN rx_type TEXT DEFAULT 'frame'",
      "ALTER TABLE prescription ADD COLUMN od_bc REAL DEFAULT 0",
      "ALTER TABLE prescription ADD COLUMN od_dia REAL DEFAULT 0",
      "ALTER TABLE prescription ADD COLUMN od_cl_sph REAL DEFAULT 0",
      "ALTER TABLE prescription ADD COLUMN os_bc REAL DEFAULT 0",
      "ALTER TABLE prescription ADD COLUMN os_dia REAL DEFAULT 0",
      "ALTER TABLE prescription ADD COLUMN os_cl_sph REAL DEFAULT 0",
      "ALTER TABLE prescription ADD COLUMN contact_brand TEXT DEFAULT ''",
      "ALTER TABLE customer_eyewear ADD COLUMN review_status TEXT DEFAULT 'pending'",
      "ALTER TABLE customer_eyewear ADD COLUMN review_status_by TEXT DEFAULT ''",
      "ALTER TABLE customer_eyewear ADD COLUMN review_status_at TEXT DEFAULT ''",
      "ALTER TABLE processing_order ADD COLUMN notified_at TEXT DEFAULT ''",
      "ALTER TABLE processing_order ADD COLUMN delivered_by TEXT DEFAULT ''",
      "ALTER TABLE processing_order ADD COLUMN pickup_remark TEXT DEFAULT ''",
      // Indexes of the dates the report reads by range, and of the join
      // from prescriptions to their processing orders (the sales order date
      // has its index in the core tables).
      "CREATE INDEX IF NOT EXISTS idx_rx_date ON prescription(rx_date)",
      "CREATE INDEX IF NOT EXISTS idx_processing_order_date ON processing_order(order_date)",
      "CREATE INDEX IF NOT EXISTS idx_processing_prescription ON processing_order(prescription_id)",
      "CREATE INDEX IF NOT EXISTS idx_member_visit_next ON member_visit(next_visit_date)",
  };
}

// Deletes every existing category before inserting, so it replaces rather than extends the list.
// Product rows are not touched, and their category_id values are left as they are. Results of both
// statements are discarded, so a failed insert leaves a shorter list without any error.
void seedDefaultCategories(db::Database& db) {
  (void)db.Exec("DELETE FROM product_category");
  // Pre-incremented, so the categories get sort orders 1 through 16 in array order.
  std::int64_t sort_order = 0;
  // One INSERT per name; the ids come from the database, not from the array position.
  for (auto name : kCategories) {
    (void)db.Exec("INSERT INTO product_category (name, sort_order) VALUES (?, ?)", {name, ++sort_order});
  }
}

// Adds one product per preset each time it runs. Nothing here checks for an existing product of
// the same name, so a second run inserts the presets again under new codes. Errors of the inserts
// are discarded.
void seedBrandPresets(db::Database& db) {
  // Each preset queries nextProductCode separately, after the previous insert, so the generated
  // code depends on the rows already saved.
  for (const auto& preset : kPresets) {
    // Stays 0 when the category is not found or its lookup fails, and the product is then saved
    // with category 0.
    std::int64_t category_id = 0;
    // Looks up the first row with that exact name; if several categories shared a name, whichever
    // row the query yields first supplies the id.
    if (auto row = db.QueryRow("SELECT id FROM product_category WHERE name = ?", {preset.category}); row && *row) {
      // Column 0 is the id selected by the query.
      category_id = (*row)->get_int(0);
    }
    // A preset is a product saved with a blank code: it takes the next free
    // one, since product codes are unique in every book.
    (void)db.Exec(
        "INSERT INTO product (code, name, category_id, spec, unit, sale_price, status) VALUES (?, ?, ?, ?, ?, ?, 1)",
        {core::nextProductCode(db), preset.name, category_id, preset.spec, preset.unit, preset.sale_price});
  }
}

}  // namespace orlu::industry::eyewear
