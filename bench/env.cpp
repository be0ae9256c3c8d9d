/*
 * Builds and caches the benchmark books, and runs the program both in this process and as child
 * serve processes. Env sets up a private home and runtime directory, starts an App whose bindings
 * fill `table_`, and loads the book cache. `book()` returns a cached book or generates one: it
 * creates a tenant through the bindings, opens it once, fills it with recursive-CTE SQL through
 * RawDb, opens it again, checkpoints it and, for one kind, seals it, then saves the cache.
 * ServeProcess spawns an executable, reads its address line, keeps draining its output and calls
 * it over HTTP. Every failure ends the workload through fail_workload.
 */
#include "env.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/files.h"
#include "base/hex.h"
#include "bench.h"
#include "books/book_password.h"
#include "books/current_book.h"
#include "books/sealed_file.h"
#include "books/tenant_registry.h"
#include "platform/stand_ins.h"

namespace orlu::bench {

namespace {

// Bump when the generated books change shape: cached books are made again.
constexpr int kGeneratorVersion = 2;

// Products and partners made for the large books; the small books pass 20 of each to fill_orders
// instead.
constexpr int kProducts = 10'000;
constexpr int kPartners = 10'000;
// 100 << 20 is 104,857,600 bytes, the size that generate() grows the 100MB books past, one batch
// of orders at a time.
constexpr std::int64_t k100MB = 100ll << 20;

// Key of each book in books.json, also used in the company name "bench-<key>"; the "?" after the
// switch is reached only by a value outside the enum.
const char* kind_key(BookKind kind) {
  switch (kind) {
    case BookKind::kSmall:
      return "small";
    case BookKind::kRows100k:
      return "rows100k";
    case BookKind::kRows1M:
      return "rows1m";
    case BookKind::kPlain100MB:
      return "plain100mb";
    case BookKind::kSealed100MB:
      return "sealed100mb";
    case BookKind::kServeSmall:
      return "servesmall";
    case BookKind::kEyewear100k:
      return "eyewear100k";
  }
  return "?";
}

// Handed to app_->startup in the Env constructor; kept at namespace scope, so they last as long as
// the process rather than as long as one Env.
platform::RecordingWindow g_window;
platform::ScriptedDialogs g_dialogs;
platform::RecordingUrlOpener g_urls;

// SQLITE_ROW and SQLITE_DONE count as success here as well as SQLITE_OK; any other code fails the
// workload with `what` (the SQL, for a prepare) and the connection's message.
void check(int rc, sqlite3* db, std::string_view what) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    fail_workload(fmt::format("{}: {}", what, sqlite3_errmsg(db)));
  }
}

// Product i gets code B plus six digits, a barcode of 69 plus eleven digits and prices that cycle
// with i: i = 7 gives purchase price 5 + 7 % 30 = 12 and sale price 10 + 7 % 50 = 17, all in the
// lowest product category.
void fill_master(RawDb& db, int products, int partners) {
  db.exec(fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {0}) "
      "INSERT INTO product (code, name, unit, spec, barcode, purchase_price, sale_price, category_id) "
      "SELECT printf('B%06d', i), printf('商品%06d', i), '个', printf('规格%d', i % 7), printf('69%011d', i), "
      "5 + i % 30, 10 + i % 50, (SELECT MIN(id) FROM product_category) FROM s",
      products));
  // Each B product gets one stock row in the default warehouse with a very large quantity at cost
  // 5; OR REPLACE overwrites a row already there for the same key.
  db.exec(
      "INSERT OR REPLACE INTO stock (product_id, warehouse_id, quantity, cost_price) "
      "SELECT p.id, (SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1), 1e12, 5 "
      "FROM product p WHERE p.code LIKE 'B%'");
  // Partner i gets code C plus six digits and a phone of 139 plus eight digits.
  db.exec(
      fmt::format("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {0}) "
                  "INSERT INTO partner (code, name, contact, phone, address) "
                  "SELECT printf('C%06d', i), printf('客户%05d', i), printf('联系人%d', i), printf('139%08d', i), "
                  "printf('城东路%d号', i) FROM s",
                  partners));
  // Every partner is linked as a customer; OR IGNORE skips links that already exist.
  db.exec(
      "INSERT OR IGNORE INTO partner_type_link (partner_id, type_id) "
      "SELECT p.id, t.id FROM partner p JOIN partner_type t ON t.code = 'customer'");
  // Even partner ids are also suppliers, which fill_purchases_and_payments relies on when it picks
  // suppliers by id % 2 = 0.
  db.exec(
      "INSERT OR IGNORE INTO partner_type_link (partner_id, type_id) "
      "SELECT p.id, t.id FROM partner p JOIN partner_type t ON t.code = 'supplier' WHERE p.id % 2 = 0");
}

}  // namespace

// ---------------------------------------------------------------- SQLite

Stmt::Stmt(sqlite3* db, std::string_view sql) {
  // The length is passed, so `sql` need not end in a NUL; a failed prepare fails the workload with
  // the SQL text as context.
  check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s_, nullptr), db, sql);
}
// The Stmt owns its prepared statement and finalizes it once.
Stmt::~Stmt() { sqlite3_finalize(s_); }
Stmt& Stmt::bind(int i, std::int64_t v) {
  sqlite3_bind_int64(s_, i, v);
  return *this;
}
Stmt& Stmt::bind(int i, double v) {
  sqlite3_bind_double(s_, i, v);
  return *this;
}
Stmt& Stmt::bind(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after the bind.
  sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  return *this;
}
// True while a row is ready, false at the end; any other result fails the workload with the
// connection's message.
bool Stmt::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) fail_workload(fmt::format("step: {}", sqlite3_errmsg(sqlite3_db_handle(s_))));
  return false;
}
// Runs the statement to the end and throws its rows away, then resets it for the next bindings.
void Stmt::done() {
  while (step()) {
  }
  reset();
}
// Clearing the bindings after the reset means a reused statement sees NULL for any parameter it is
// not given again.
void Stmt::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}
// A NULL column gives an empty string; the length comes from sqlite3_column_bytes, so text holding
// NUL bytes is kept whole.
std::string Stmt::text_at(int i) const {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
  return t == nullptr ? std::string() : std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, i)));
}

// Opened read-write without create, so the file must already exist. A failed open can still leave
// a handle, which is closed; no handle at all is taken as out of memory.
RawDb::RawDb(const fs::path& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    fail_workload("open " + path.string() + ": " + why);
  }
  // A locked database is retried for up to 5 seconds before the call reports busy.
  sqlite3_busy_timeout(db_, 5000);
  // Foreign keys are set per connection, so the rows the generators insert are checked against
  // their parents.
  exec("PRAGMA foreign_keys = ON");
  exec("PRAGMA synchronous = NORMAL");
}
// close_v2 lets the connection close later if statements are still unfinalized.
RawDb::~RawDb() { sqlite3_close_v2(db_); }
// The view is copied into a string to get the NUL that sqlite3_exec needs; an error names the
// first 80 characters of the SQL.
void RawDb::exec(std::string_view sql) {
  char* err = nullptr;
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string why = err ? err : "?";
    sqlite3_free(err);
    fail_workload(fmt::format("{}: {}", text.substr(0, 80), why));
  }
}
// One JSON object per row, keyed by column name, with integers, reals and NULL kept as such and
// any other type read as text; a repeated column name keeps the last column's value. The statement
// is reset at the end so it can be stepped again.
Json rows_json(Stmt& s) {
  Json list = Json::array();
  while (s.step()) {
    Json row = Json::object();
    for (int i = 0; i < s.columns(); ++i) {
      const char* name = sqlite3_column_name(s.get(), i);
      switch (sqlite3_column_type(s.get(), i)) {
        case SQLITE_INTEGER:
          row[name] = s.int_at(i);
          break;
        case SQLITE_FLOAT:
          row[name] = s.double_at(i);
          break;
        case SQLITE_NULL:
          row[name] = nullptr;
          break;
        default:
          row[name] = s.text_at(i);
          break;
      }
    }
    list.push_back(std::move(row));
  }
  s.reset();
  return list;
}

// The first column of the first row, or 0 when the query answers no row.
std::int64_t RawDb::scalar(std::string_view sql) {
  Stmt s(db_, sql);
  return s.step() ? s.int_at(0) : 0;
}

// ---------------------------------------------------------------- generation

namespace {

// The totals of the generated orders of a kind ("sales" or "purchase") past
// id `base` from their lines, and the lines' journal rows (sales out at a
// cost of 5, purchases in at their price).
void totals_and_journal(RawDb& db, std::string_view kind, std::int64_t base, std::int64_t warehouse) {
  // Sales and purchases differ only in the journal's direction and price; the table names come
  // from `kind`.
  const bool sales = kind == "sales";
  // Only orders past `base` are totalled, so orders from earlier batches keep their totals; the
  // amount is rounded to 2 places.
  db.exec(
      fmt::format("UPDATE {0}_order SET total_amount = (SELECT ROUND(SUM(amount), 2) FROM {0}_order_item i "
                  "WHERE i.order_id = {0}_order.id), total_qty = (SELECT SUM(quantity) FROM {0}_order_item i "
                  "WHERE i.order_id = {0}_order.id) WHERE id > {1}",
                  kind, base));
  // One stock_log row per line of the new orders, in line id order: sales go out (-1) at the cost
  // of 5 that fill_master gives the stock, purchases come in (+1) at the line's price.
  db.exec(fmt::format(
      "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction, quantity, price, created_at) "
      "SELECT '{0}', i.order_id, i.product_id, {2}, {3}, i.quantity, {4}, o.created_at "
      "FROM {0}_order_item i JOIN {0}_order o ON o.id = i.order_id WHERE i.order_id > {1} ORDER BY i.id",
      kind, base, warehouse, sales ? -1 : 1, sales ? "5" : "i.price"));
}

}  // namespace

// Appends `orders` sales orders after the highest id, each with ten lines, their totals and
// journal, in one write transaction; the master data is made on the first call only. `first_order`
// offsets the generator index, so batches continue the numbering.
void fill_orders(const fs::path& file, int orders, int first_order, int products, int partners) {
  RawDb db(file);
  // IMMEDIATE takes the write lock before the first read, so no other writer can change the ids
  // read below before the inserts.
  db.exec("BEGIN IMMEDIATE");
  if (db.scalar("SELECT COUNT(*) FROM product WHERE code LIKE 'B%'") == 0) fill_master(db, products, partners);
  // The new orders take ids base + 1 to base + orders. Index g of the existing comment is i +
  // first_order: g = 800 lies 70 days back with sequence 800 / 365 + 1 = 3, so its number ends in
  // 003, and its customer is first_partner + 800 % partner_count.
  const std::int64_t base = db.scalar("SELECT COALESCE(MAX(id), 0) FROM sales_order");
  // Products and partners are picked as the lowest id plus an offset below the count, which lands
  // on a generated row when the B and C rows have consecutive ids, as fill_master's single inserts
  // give them.
  const std::int64_t first_product = db.scalar("SELECT MIN(id) FROM product WHERE code LIKE 'B%'");
  const std::int64_t product_count = db.scalar("SELECT COUNT(*) FROM product WHERE code LIKE 'B%'");
  const std::int64_t first_partner = db.scalar("SELECT MIN(id) FROM partner WHERE code LIKE 'C%'");
  const std::int64_t partner_count = db.scalar("SELECT COUNT(*) FROM partner WHERE code LIKE 'C%'");
  // The default warehouse with the lowest id, if several are marked default.
  const std::int64_t warehouse = db.scalar("SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1");
  // Order g of the generator: day g % 365 before today, sequence g / 365 + 1.
  db.exec(fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < {0} - 1), "
      "o(i, g, d) AS (SELECT i, i + {1}, date('now', 'localtime', printf('-%d days', (i + {1}) % 365)) FROM s) "
      "INSERT INTO sales_order (id, order_no, customer_id, warehouse_id, order_date, total_amount, total_qty, "
      "audit_status, status, remark, operator_name, created_at, updated_at) "
      "SELECT {2} + 1 + i, 'SO' || replace(d, '-', '') || printf('%03d', g / 365 + 1), {3} + g % {4}, {5}, d, 0, 0, "
      "1, 1, '', '', d || ' 10:00:00', d || ' 10:00:00' FROM o",
      orders, first_order, base, first_partner, partner_count, warehouse));
  db.exec(fmt::format(
      "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 9) "
      "INSERT INTO sales_order_item (order_id, product_id, sku_id, unit, unit_factor, quantity, price, amount, "
      "remark) SELECT o.id, {1} + ((o.id - {0}) * 10 + j) % {2}, 0, '个', 1, 1 + j % 3, 10 + (o.id + j) % 50, "
      "(1 + j % 3) * (10 + (o.id + j) % 50), '' FROM sales_order o, k WHERE o.id > {0} ORDER BY o.id, j",
      base, first_product, product_count));
  // Totals come after the lines, since they sum them.
  totals_and_journal(db, "sales", base, warehouse);
  db.exec("COMMIT");
}

// Adds `orders` purchase orders after the highest id, with lines, totals and journal, then payment
// records for sales orders across the whole book and for the new purchase orders only.
void fill_purchases_and_payments(const fs::path& file, int orders) {
  RawDb db(file);
  db.exec("BEGIN IMMEDIATE");
  // Order i goes to supplier first + 2 * (i % n) among the even-id C partners, which reaches each
  // of them when those ids are every second number from the lowest.
  const std::int64_t base = db.scalar("SELECT COALESCE(MAX(id), 0) FROM purchase_order");
  const std::int64_t first_product = db.scalar("SELECT MIN(id) FROM product WHERE code LIKE 'B%'");
  const std::int64_t product_count = db.scalar("SELECT COUNT(*) FROM product WHERE code LIKE 'B%'");
  const std::int64_t warehouse = db.scalar("SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1");
  // Purchase order g: day g % 365 before today, from the suppliers (the even partners).
  db.exec(fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < {0} - 1), "
      "o(i, d) AS (SELECT i, date('now', 'localtime', printf('-%d days', i % 365)) FROM s), "
      "sup(n, first) AS (SELECT COUNT(*), MIN(id) FROM partner WHERE code LIKE 'C%' AND id % 2 = 0) "
      "INSERT INTO purchase_order (id, order_no, supplier_id, warehouse_id, order_date, total_amount, total_qty, "
      "audit_status, status, remark, operator_name, created_at, updated_at) "
      "SELECT {1} + 1 + i, 'PO' || replace(d, '-', '') || printf('%03d', i / 365 + 1), "
      "sup.first + 2 * (i % sup.n), {2}, d, 0, 0, 1, 1, '', '', d || ' 09:00:00', d || ' 09:00:00' FROM o, sup",
      orders, base, warehouse));
  db.exec(fmt::format(
      "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 9) "
      "INSERT INTO purchase_order_item (order_id, product_id, unit, unit_factor, quantity, price, amount, remark) "
      "SELECT o.id, {1} + ((o.id - {0}) * 10 + j * 7) % {2}, '个', 1, 5 + j, 5 + (o.id + j) % 30, "
      "(5 + j) * (5 + (o.id + j) % 30), '' FROM purchase_order o, k WHERE o.id > {0} ORDER BY o.id, j",
      base, first_product, product_count));
  // Totals are written before the payments, which copy total_amount.
  totals_and_journal(db, "purchase", base, warehouse);
  // Payments: two sales orders in three and one purchase order in two are
  // paid in full on their day, by a method in turn; a sale in five is a member's.
  constexpr const char* kMethods =
      "CASE id % 4 WHEN 0 THEN 'cash' WHEN 1 THEN 'wechat' WHEN 2 THEN 'alipay' ELSE '' END";
  // Sales orders with id % 3 <> 0 (1, 2, 4, 5, ...) are paid, old ones included; NOT EXISTS keeps
  // a second call from paying an order twice. The method follows id % 4: id 5 gives 'wechat', id 3
  // an empty method.
  db.exec(fmt::format(
      "INSERT INTO payment_record (biz_type, order_id, amount, pay_method, pay_date, created_at) "
      "SELECT 'sales', id, total_amount, {0}, order_date, created_at FROM sales_order WHERE id % 3 <> 0 "
      "AND NOT EXISTS (SELECT 1 FROM payment_record r WHERE r.biz_type = 'sales' AND r.order_id = sales_order.id)",
      kMethods));
  // Only the new even-id purchase orders are paid, so earlier batches are left as they were.
  db.exec(fmt::format(
      "INSERT INTO payment_record (biz_type, order_id, amount, pay_method, pay_date, created_at) "
      "SELECT 'purchase', id, total_amount, {0}, order_date, created_at FROM purchase_order WHERE id % 2 = 0 "
      "AND id > {1}",
      kMethods, base));
  // Sets the paid amount and status 2 on the same sales orders that were given payment records
  // above.
  db.exec("UPDATE sales_order SET paid_amount = total_amount, payment_status = 2 WHERE id % 3 <> 0");
  db.exec(
      fmt::format("UPDATE purchase_order SET paid_amount = total_amount, payment_status = 2 WHERE id % 2 = 0 "
                  "AND id > {}",
                  base));
  db.exec("COMMIT");
}

// Spreads member join dates over a year, assigns a member to every fifth sales order and adds
// `rows` balance and point log rows, in one transaction.
void fill_member_activity(const fs::path& file, int rows) {
  RawDb db(file);
  db.exec("BEGIN IMMEDIATE");
  const std::int64_t members = db.scalar("SELECT COUNT(*) FROM vip_member");
  const std::int64_t first_member = db.scalar("SELECT MIN(id) FROM vip_member");
  // Member ids are picked as first_member + i % members, so a book without members has nothing to
  // pick from.
  if (members == 0) fail_workload("no members to fill");
  // Members joined over the last year; a sale in five is a member's.
  db.exec("UPDATE vip_member SET created_at = datetime('now', 'localtime', printf('-%d days', id % 365))");
  // Order id 25 with 10,000 members goes to member first_member + 25.
  db.exec(fmt::format("UPDATE sales_order SET member_id = {0} + id % {1} WHERE id % 5 = 0", first_member, members));
  // Shared by both inserts below: row i lies i % 365 days and one hour back.
  const std::string days = fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < {0} - 1), "
      "d(i, at) AS (SELECT i, datetime('now', 'localtime', printf('-%d days', i % 365), '-1 hours') FROM s) ",
      rows);
  // Every third row is a recharge of 100, the others spend i % 90 (row 4 spends 4); balance_after
  // is i % 500, not a running balance.
  db.exec(days + fmt::format("INSERT INTO vip_balance_log (member_id, biz_type, amount, balance_after, created_at) "
                             "SELECT {0} + i % {1}, CASE WHEN i % 3 = 0 THEN 'recharge' ELSE 'consume' END, "
                             "CASE WHEN i % 3 = 0 THEN 100 ELSE -(i % 90) END, i % 500, at FROM d",
                             first_member, members));
  // Every fourth row uses points (row 8 uses 8), the others earn i % 120.
  db.exec(days + fmt::format("INSERT INTO vip_point_log (member_id, biz_type, points, points_after, created_at) "
                             "SELECT {0} + i % {1}, CASE WHEN i % 4 = 0 THEN 'use' ELSE 'earn' END, "
                             "CASE WHEN i % 4 = 0 THEN -(i % 50) ELSE i % 120 END, i % 3000, at FROM d",
                             first_member, members));
  db.exec("COMMIT");
}

// Adds a three-level tree of zones, shelves and cells to the default warehouse, with explicit ids
// after the highest, and 100 units of stock in each new cell. With base 0, 2 zones and 3 shelves
// per zone: zones 1 and 2, shelves 3 to 8 with shelf i under zone 1 + i / 3, cells from 9 with
// cell i on shelf 3 + i % 6.
void fill_warehouse_cells(const fs::path& file, int zones, int shelves_per_zone, int cells) {
  RawDb db(file);
  db.exec("BEGIN IMMEDIATE");
  const std::int64_t warehouse = db.scalar("SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1");
  const std::int64_t first_product = db.scalar("SELECT MIN(id) FROM product WHERE code LIKE 'B%'");
  const std::int64_t product_count = db.scalar("SELECT COUNT(*) FROM product WHERE code LIKE 'B%'");
  const std::int64_t base = db.scalar("SELECT COALESCE(MAX(id), 0) FROM wh_location");
  const int shelves = zones * shelves_per_zone;
  // Ids: zones base+1.., shelves after them, cells after the shelves; each
  // cell bound to one product, in an order unlike the ids.
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {1}) "
      "INSERT INTO wh_location (id, warehouse_id, parent_id, node_type, code, name, path, level) "
      "SELECT {0} + i, {2}, 0, 'zone', printf('Z%02d', i), printf('%c区', 64 + i), '/' || ({0} + i) || '/', 1 FROM n",
      base, zones, warehouse));
  // Each shelf's path is its zone id and its own id, matching the parent it is given.
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {1} - 1) "
      "INSERT INTO wh_location (id, warehouse_id, parent_id, node_type, code, name, path, level) "
      "SELECT {0} + {2} + 1 + i, {3}, {0} + 1 + i / {4}, 'shelf', printf('S%03d', i), printf('货架%03d', i), "
      "'/' || ({0} + 1 + i / {4}) || '/' || ({0} + {2} + 1 + i) || '/', 2 FROM n",
      base, shelves, zones, warehouse, shelves_per_zone));
  // Cells go round the shelves in turn; the path repeats the zone and shelf the parent arithmetic
  // gives, and each cell is bound to one B product.
  db.exec(fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {1} - 1) "
      "INSERT INTO wh_location (id, warehouse_id, parent_id, node_type, code, name, path, level, bound_product_id) "
      "SELECT {0} + {2} + {3} + 1 + i, {4}, {0} + {2} + 1 + i % {3}, 'bin', printf('B%05d', i), printf('货位%05d', i), "
      "'/' || ({0} + 1 + (i % {3}) / {5}) || '/' || ({0} + {2} + 1 + i % {3}) || '/' || ({0} + {2} + {3} + 1 + i) "
      "|| '/', 3, {6} + (i * 7919) % {7} FROM n",
      base, cells, zones, shelves, warehouse, shelves_per_zone, first_product, product_count));
  // One stock row per new cell, for the product bound to it.
  db.exec(fmt::format(
      "INSERT INTO wh_location_stock (product_id, sku_id, warehouse_id, location_id, batch_no, quantity) "
      "SELECT bound_product_id, 0, warehouse_id, id, '', 100 FROM wh_location WHERE id > {} AND node_type = 'bin'",
      base));
  db.exec("COMMIT");
}

// Adds `members` members, `shifts` shifts and shifts * logs_per_shift cash log rows in one
// transaction; every shift but the last is closed (status 1), and the last is left open.
void fill_members_and_shifts(const fs::path& file, int members, int shifts, int logs_per_shift) {
  RawDb db(file);
  db.exec("BEGIN IMMEDIATE");
  db.exec(fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {0}) "
      "INSERT INTO vip_member (member_no, card_no, name, phone, balance, points, total_spent, tags) "
      "SELECT printf('M%06d', i), printf('C%08d', i), printf('会员%05d', i), printf('138%08d', i), i % 500, "
      "i % 3000, i % 9000, CASE WHEN i % 5 = 0 THEN '常客' ELSE '' END FROM s",
      members));
  db.exec(
      fmt::format("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {0}) "
                  "INSERT INTO pos_shift (cashier_id, cashier_name, opening_cash, closing_time, status) "
                  "SELECT 1, '收银员', 200, CASE WHEN i < {0} THEN datetime('now', 'localtime') END, "
                  "CASE WHEN i < {0} THEN 1 ELSE 0 END FROM s",
                  shifts));
  // Log i belongs to shift min + i / logs_per_shift with type 2 + i % 7, and type 4 is negative.
  // With 100 logs per shift, log 250 goes to shift min + 2 with type 7 and amount 70.
  db.exec(
      fmt::format("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < {0} * {1} - 1) "
                  "INSERT INTO pos_cash_log (shift_id, type, amount, order_id, cashier_name, remark) "
                  "SELECT (SELECT MIN(id) FROM pos_shift) + i / {1}, 2 + i % 7, "
                  "CASE WHEN 2 + i % 7 = 4 THEN -(i % 90) ELSE i % 90 END, 0, '收银员', '' FROM s",
                  shifts, logs_per_shift));
  db.exec("COMMIT");
}

// Adds `rows` prescriptions, processing orders and visits spread over a year, an eyewear record
// and a balance row for each member, and lens SKUs with stock, all in one transaction. The
// customers are the vip members.
void fill_eyewear(const fs::path& file, int rows) {
  RawDb db(file);
  db.exec("BEGIN IMMEDIATE");
  const std::int64_t members = db.scalar("SELECT COUNT(*) FROM vip_member");
  const std::int64_t first_member = db.scalar("SELECT MIN(id) FROM vip_member");
  // Row i: day i % 365 before today.
  const std::string days = fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < {0} - 1), "
      "d(i, day) AS (SELECT i, date('now', 'localtime', printf('-%d days', i % 365)) FROM s) ",
      rows);
  db.exec(days + fmt::format("INSERT INTO prescription (rx_no, customer_id, optometrist, rx_date) "
                             "SELECT printf('RX%07d', i), {0} + i % {1}, "
                             "CASE i % 6 WHEN 0 THEN '' ELSE printf('验光师%d', i % 6) END, day FROM d",
                             first_member, members));
  // Every tenth order has prescription 0; the others point at MIN(prescription id) + i, which is
  // row i's own prescription when those ids are consecutive. The status cycles over eight values,
  // with i % 8 = 7 cancelled.
  db.exec(days +
          fmt::format("INSERT INTO processing_order (order_no, prescription_id, customer_id, process_mode, "
                      "order_date, final_amount, status) "
                      "SELECT printf('JG%07d', i), CASE WHEN i % 10 = 0 THEN 0 ELSE (SELECT MIN(id) FROM "
                      "prescription) + i END, {0} + i % {1}, CASE WHEN i % 4 = 0 THEN 'outsource' ELSE 'self' END, "
                      "day, 100 + i % 900, CASE i % 8 WHEN 0 THEN 'pending' WHEN 1 THEN 'processing' "
                      "WHEN 2 THEN 'outsource_sent' WHEN 3 THEN 'outsource_received' WHEN 4 THEN 'done' "
                      "WHEN 5 THEN 'notified' WHEN 6 THEN 'picked_up' ELSE 'cancelled' END FROM d",
                      first_member, members));
  // Every third visit has no next date; the others are due 30 days after the visit.
  db.exec(days +
          fmt::format("INSERT INTO member_visit (member_id, visit_date, next_visit_date) "
                      "SELECT {0} + i % {1}, day, CASE WHEN i % 3 = 0 THEN '' ELSE date(day, '+30 days') END FROM d",
                      first_member, members));
  // One eyewear record per member, whatever the number of rows; every third member is marked
  // visited.
  db.exec(
      "INSERT INTO customer_eyewear (customer_id, next_review_date, review_status) "
      "SELECT id, date('now', 'localtime', printf('-%d days', id % 365)), "
      "CASE WHEN id % 3 = 0 THEN 'visited' ELSE 'pending' END FROM vip_member");
  db.exec(
      "INSERT INTO vip_balance_log (member_id, biz_type, amount, balance_after) "
      "SELECT id, CASE WHEN id % 4 = 0 THEN 'consume' ELSE 'recharge' END, id % 500, id % 500 FROM vip_member");
  // 100 lens products of 100 powers each, stock in the default warehouse.
  db.exec(
      "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 9999) "
      "INSERT INTO product_sku (product_id, attr1_name, attr1_value, attr2_name, attr2_value) "
      "SELECT (SELECT MIN(id) FROM product WHERE code LIKE 'B%') + i / 100, 'SPH', "
      "printf('%.2f', -0.25 * (i % 100 / 4)), 'CYL', printf('%.2f', -0.25 * (i % 4)) FROM s");
  // SKU i of the insert above is product first + i / 100 with SPH -0.25 * (i % 100 / 4) and CYL
  // -0.25 * (i % 4): i = 37 gives SPH -2.25 and CYL -0.25. Every SPH SKU then gets stock id % 37
  // in the default warehouse.
  db.exec(
      "INSERT INTO stock_sku (product_id, sku_id, warehouse_id, quantity) "
      "SELECT product_id, id, (SELECT id FROM warehouse WHERE is_default = 1 ORDER BY id LIMIT 1), id % 37 "
      "FROM product_sku WHERE attr1_name = 'SPH'");
  db.exec("COMMIT");
}

// ---------------------------------------------------------------- the serve process

namespace {

// The environment of this process with XDG_RUNTIME_DIR set to `runtime_dir`.
std::vector<std::string> child_environment(const fs::path& runtime_dir) {
  // Any XDG_RUNTIME_DIR already set is dropped so that the child sees only the one appended.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("XDG_RUNTIME_DIR=")) env.emplace_back(*e);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime_dir.string());
  return env;
}

}  // namespace

// Spawns `exe` with stdout on a pipe and stderr on /dev/null, waits for its address line and keeps
// a keep-alive HTTP client to it. The pipes are close-on-exec, so the child keeps only the copy
// placed on fd 1.
ServeProcess::ServeProcess(const fs::path& exe, const fs::path& runtime_dir) {
  int out[2];
  int stopper[2];
  if (::pipe2(out, O_CLOEXEC) != 0) fail_workload("pipe");
  if (::pipe2(stopper, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    fail_workload("pipe");
  }
  // Stored before the spawn so that stop() can close them on any failure path below.
  output_ = out[0];
  stop_drain_ = stopper[1];
  stop_read_ = stopper[0];
  // envp points into env_text, so env_text must outlive the posix_spawn call.
  const std::vector<std::string> env_text = child_environment(runtime_dir);
  std::vector<char*> envp;
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string exe_text = exe.string();
  char* argv[] = {exe_text.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawn answers an error number rather than setting errno.
  const int spawned = ::posix_spawn(&pid_, exe_text.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // With pid_ at -1, stop() only closes the pipes.
  if (spawned != 0) {
    pid_ = -1;
    stop();
    fail_workload("posix_spawn " + exe_text);
  }
  // Reads the output until the address line, then drains it until the child
  // ends or the drain is stopped.
  std::string text;
  // Stays empty until a line starting with the address prefix has been read.
  std::string line;
  // Each wait is up to 20 seconds; a child that is silent that long, closes its output or fails a
  // read counts as not started.
  while (line.empty()) {
    pollfd wait{output_, POLLIN, 0};
    if (::poll(&wait, 1, 20'000) <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    // Takes whole lines off the front of `text` and keeps any partial line for the next read; it
    // stops at the first address line.
    for (std::size_t eol; line.empty() && (eol = text.find('\n')) != std::string::npos; text.erase(0, eol + 1)) {
      if (text.starts_with("orlu-psi-serve: open ")) line = text.substr(0, eol);
    }
  }
  // Keeps reading the child's output so that the child does not block on a full pipe. The thread
  // ends on end of file, a read error or a byte on the stop pipe.
  drain_ = std::thread([fd = output_, stop_read = stop_read_] {
    pollfd wait[2] = {{fd, POLLIN, 0}, {stop_read, POLLIN, 0}};
    char chunk[4096];
    while (::poll(wait, 2, -1) > 0 && (wait[1].revents & POLLIN) == 0) {
      if (::read(fd, chunk, sizeof chunk) <= 0) break;
    }
  });
  // The drain thread already runs here, so stop() ends it the same way as on every other path.
  if (line.empty()) {
    stop();
    fail_workload("orlu-psi-serve did not start");
  }
  const auto at = line.find("http://");
  url_ = line.substr(at);
  const auto colon = url_.find(':', 7);
  port_ = std::atoi(url_.c_str() + colon + 1);
  token_ = url_.substr(url_.find("token=") + 6);
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);
  // Calls may take up to 120 seconds before the read times out.
  client_->set_read_timeout(std::chrono::seconds(120));
}

ServeProcess::~ServeProcess() { stop(); }

// Run by the destructor and by the constructor's failure paths; pid_, the client and the
// descriptors are reset, so a second call does nothing more.
void ServeProcess::stop() {
  // A stop signal that comes before the serve is serving is lost (it goes on
  // serving): one answered call first makes sure it is.
  if (client_) {
    (void)client_->Post("/api/call/PsiGetStartupMode", httplib::Headers{{"X-Psi-Token", token_}}, "[]",
                        "application/json");
  }
  // The client is closed before SIGTERM.
  client_.reset();
  // waitpid waits for the child to end and reaps it.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // The byte on the stop pipe wakes the drain thread, whose poll has no timeout.
  if (drain_.joinable()) {
    (void)!::write(stop_drain_, "x", 1);
    drain_.join();
  }
  for (int* fd : {&stop_drain_, &stop_read_, &output_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Fails the workload on a non-200 answer (the object call_raw builds) or when `success` is present
// and not true; any other answer, an unparsable body included, is returned as it is.
Json ServeProcess::call(std::string_view name, const Json& args) {
  Json answer = call_raw(name, args);
  if (answer.is_object() && answer.contains("http_status")) {
    fail_workload(fmt::format("{} over HTTP: {} {}", name, answer["http_status"].get<int>(),
                              answer.value("body", std::string())));
  }
  if (answer.is_object() && answer.contains("success") && answer["success"] != true) {
    fail_workload(fmt::format("{} over HTTP: {}", name, answer.value("message", std::string())));
  }
  return answer;
}

// Only a call that gets no HTTP response fails here. A non-200 status is returned as {http_status,
// body}, and a body that is not JSON parses to a discarded value instead of throwing.
Json ServeProcess::call_raw(std::string_view name, const Json& args) {
  auto res = client_->Post(fmt::format("/api/call/{}", name), httplib::Headers{{"X-Psi-Token", token_}}, to_text(args),
                           "application/json");
  if (!res) fail_workload(fmt::format("{} over HTTP: {}", name, httplib::to_string(res.error())));
  if (res->status != 200) return Json{{"http_status", res->status}, {"body", res->body}};
  return Json::parse(res->body, nullptr, false);
}

namespace {

// A figure of /proc/PID/status in kB ("VmHWM:", "VmRSS:"), in megabytes.
double status_mb(pid_t pid, std::string_view key) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) return std::atof(line.c_str() + key.size()) / 1024.0;
  }
  return 0;
}

}  // namespace

double ServeProcess::peak_rss_mb() const { return status_mb(pid_, "VmHWM:"); }

double ServeProcess::rss_mb() const { return status_mb(pid_, "VmRSS:"); }

// Writing 5 to clear_refs sets the process's peak resident size back to its current one, so that
// peak_rss_mb measures from here.
void ServeProcess::reset_peak() const {
  std::ofstream out(fmt::format("/proc/{}/clear_refs", pid_));
  out << "5";
  if (!out.flush()) fail_workload("the peak memory cannot be started over (/proc/PID/clear_refs)");
}

// ---------------------------------------------------------------- Env

Env::Env(fs::path root, fs::path serve, fs::path bare_serve, fs::path source_dir)
    : root_(std::move(root)),
      serve_(std::move(serve)),
      bare_serve_(std::move(bare_serve)),
      source_dir_(std::move(source_dir)) {
  // The home, runtime and scratch directories are private to this root; the runtime directory is
  // set to owner-only access, and the variables are set before the App is made.
  fs::create_directories(root_ / "home");
  fs::create_directories(root_ / "run");
  fs::create_directories(root_ / "scratch");
  fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", (root_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "home" / ".config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  // No cloud service: sign-in checks fail at once.
  ::setenv("VELMORA_AUTH_URL", "http://127.0.0.1:9", 1);
  // Bindings are registered into table_ before startup; the cache is loaded last, and books are
  // generated only when asked for.
  app_ = std::make_unique<App>(process_start({}));
  app_->register_bindings(table_);
  app_->startup({&g_window, &g_dialogs, &g_urls});
  load_cache();
}

// The open book is closed before the App shuts down.
Env::~Env() {
  close();
  app_->shutdown();
}

fs::path Env::scratch(std::string_view name) const { return root_ / "scratch" / name; }

// Calls a binding in this process. A call that fails outright fails the workload; an answer with
// success false is returned.
Json Env::call_raw(std::string_view name, const Json& args) {
  CallOutcome out = table_.call(name, args);
  if (!out.ok) fail_workload(fmt::format("{}: {}", name, out.error));
  return out.value;
}

Json Env::call(std::string_view name, const Json& args) {
  Json answer = call_raw(name, args);
  if (answer.is_object() && answer.contains("success") && answer["success"] != true) {
    fail_workload(fmt::format("{}: {}", name, answer.value("message", std::string())));
  }
  return answer;
}

// The result is ignored, so closing when no book is open costs nothing.
void Env::close() { (void)books::psiCloseCurrentDB(); }

// Generates the book first if needed, then opens it with its password, which is empty for the
// books that are not sealed.
void Env::open(BookKind kind) {
  const Book& b = book(kind);
  close();
  call("PsiOpenTenant", Json::array({b.id, b.password}));
}

// Each child gets its own runtime directory, run-serve-1, run-serve-2 and so on, with owner-only
// access.
std::unique_ptr<ServeProcess> Env::start_process(const fs::path& exe) {
  fs::path run = root_ / fmt::format("run-serve-{}", ++serve_count_);
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  return std::make_unique<ServeProcess>(exe, run);
}

std::unique_ptr<ServeProcess> Env::start_serve() { return start_process(serve_); }

std::unique_ptr<ServeProcess> Env::start_bare_serve() { return start_process(bare_serve_); }

// A missing or unparsable books.json, or one from another generator version, is ignored. An entry
// is kept only with a positive id and an existing file; other books are generated when asked for.
void Env::load_cache() {
  auto text = read_file(root_ / "books.json");
  if (!text) return;
  Json j = Json::parse(*text, nullptr, false);
  if (!j.is_object() || j.value("version", 0) != kGeneratorVersion) return;
  for (BookKind kind : kEveryBook) {
    if (!j.contains(kind_key(kind))) continue;
    const Json& b = j[kind_key(kind)];
    Book book{b.value("id", std::int64_t{0}), fs::path(b.value("file", std::string())),
              b.value("password", std::string())};
    if (book.id > 0 && fs::exists(book.file)) books_[kind] = book;
  }
}

// Written after each generation; a failed write only means the book is generated again by a later
// run.
void Env::save_cache() {
  Json j = {{"version", kGeneratorVersion}};
  for (const auto& [kind, b] : books_) {
    j[kind_key(kind)] = {{"id", b.id}, {"file", b.file.string()}, {"password", b.password}};
  }
  (void)write_file(root_ / "books.json", j.dump(2));
}

// Generation can take long, so it is announced and timed on stderr; the result is kept in books_
// and the cache file.
const Book& Env::book(BookKind kind) {
  if (auto it = books_.find(kind); it != books_.end()) return it->second;
  std::fprintf(stderr, "bench: generating the %s book...\n", kind_key(kind));
  const auto start = std::chrono::steady_clock::now();
  books_[kind] = generate(kind);
  save_cache();
  std::fprintf(stderr, "bench: generated in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return books_[kind];
}

// Creates the tenant through the bindings, opens it once so its tables exist, fills it with raw
// SQL while it is closed, opens it again, checkpoints it and, for the sealed kind, encrypts it and
// records the key data in the config.
Book Env::generate(BookKind kind) {
  close();
  Json created = call("PsiCreateTenant",
                      Json::array({{{"company_name", fmt::format("bench-{}", kind_key(kind))},
                                    {"industry_type", kind == BookKind::kEyewear100k ? "eyewear" : "general"}}}));
  // The created tenant's id is read from data.id of the answer.
  const std::int64_t id = created["data"]["id"];
  // The first opening brings the new book's tables to their full shape.
  call("PsiOpenTenant", Json::array({id, ""}));
  close();
  // The config is read from disk to find the new book's file.
  auto cfg = books::psiLoadConfig(app_->dataDirPath());
  if (!cfg) fail_workload(cfg.error().message);
  const fs::path file = books::book_file_path(app_->dataDirPath(), *cfg->find(id));
  Book b{id, file, ""};
  // Each order has ten lines, so 10,000 orders give 100,000 lines and 100,000 orders give
  // 1,000,000.
  switch (kind) {
    case BookKind::kSmall:
    case BookKind::kServeSmall:
      fill_orders(file, 10, 0, 20, 20);
      break;
    case BookKind::kRows100k:
      fill_orders(file, 10'000, 0, kProducts, kPartners);
      break;
    case BookKind::kRows1M:
      fill_orders(file, 100'000, 0, kProducts, kPartners);
      fill_members_and_shifts(file, 10'000, 1'000, 100);
      fill_purchases_and_payments(file, 20'000);
      fill_member_activity(file, 50'000);
      fill_warehouse_cells(file, kCellZones, kCellShelvesPerZone, kBoundCells);
      break;
    case BookKind::kEyewear100k:
      fill_orders(file, 10'000, 0, kProducts, kPartners);
      fill_members_and_shifts(file, 10'000, 10, 10);
      fill_eyewear(file, 100'000);
      break;
    case BookKind::kPlain100MB:
    case BookKind::kSealed100MB: {
      int done = 0;
      // Batches of 5,000 orders with first_order advancing, until the book file itself is at least
      // 100MB.
      while (static_cast<std::int64_t>(fs::file_size(file)) < k100MB) {
        fill_orders(file, 5'000, done, kProducts, kPartners);
        done += 5'000;
      }
      break;
    }
  }
  // Brought up to date by one opening of the program, as a user's book is.
  call("PsiOpenTenant", Json::array({id, ""}));
  close();
  {
    RawDb db(file);
    // TRUNCATE writes the write-ahead log back into the book file and empties it, so the file
    // holds every row before it is sealed or measured.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // The file is encrypted in place with a key derived from the password and a fresh salt; the
  // config entry then gets the hex salt and the password hash.
  if (kind == BookKind::kSealed100MB) {
    auto salt = books::generateSalt();
    auto hash = books::hash_book_password(kBookPassword);
    if (!salt || !hash) fail_workload("salt");
    if (auto sealed = books::encryptDBFile(file, file, books::derive_book_key(kBookPassword, *salt)); !sealed) {
      fail_workload(sealed.error().message);
    }
    auto cfg2 = books::psiLoadConfig(app_->dataDirPath());
    if (!cfg2) fail_workload(cfg2.error().message);
    auto* entry = cfg2->find(id);
    entry->encrypted = true;
    entry->enc_salt = hex_encode(*salt);
    entry->password_hash = *hash;
    if (auto saved = books::psiSaveConfig(app_->dataDirPath(), std::move(*cfg2)); !saved) {
      fail_workload(saved.error().message);
    }
    // Kept in the cache so that Env::open can pass it.
    b.password = kBookPassword;
  }
  return b;
}

}  // namespace orlu::bench
