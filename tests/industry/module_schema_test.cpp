// The module schemas that every book runs: batch/expiry, commission and
// warehousing. Each must create its tables on a new book, repeat harmlessly
// on every opening and bring older books up to date.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "industry/registry.h"

namespace orlu::industry {
namespace {

// An in-memory book with a stand-in for the one core table a module script
// touches (the warehousing migrations add a column to `product`).
class MemoryBook {
 public:
  MemoryBook() {
    sqlite3_open(":memory:", &db_);
    exec("CREATE TABLE product (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL)");
  }
  ~MemoryBook() { sqlite3_close(db_); }
  // Copying is deleted so that exactly one object owns the connection and closes it in the
  // destructor.
  MemoryBook(const MemoryBook&) = delete;
  MemoryBook& operator=(const MemoryBook&) = delete;

  // Runs one statement or a whole script; the error text, empty on success.
  std::string exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return {};
    // The message is freed with sqlite3_free. A null or empty message becomes "error", so a
    // failure never returns the empty text that callers read as success.
    std::string text = err ? err : "error";
    sqlite3_free(err);
    return text.empty() ? "error" : text;
  }

  // The first column of every row, as text ("" for NULL).
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    // A statement that cannot be prepared records a test failure and returns no rows, so value()
    // then answers "<no row>".
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto* text = sqlite3_column_text(st, 0);
      // sqlite3_column_text gives null for a NULL value, which is stored as "".
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(st);
    return out;
  }

  // Returns the first column of the first row, or "<no row>" when the query yields nothing, which
  // tells no row apart from an empty value.
  std::string value(const std::string& sql) {
    auto rows = column(sql);
    return rows.empty() ? "<no row>" : rows.front();
  }

  // Every schema object with its definition: equal snapshots, unchanged schema.
  std::vector<std::string> schema() {
    // ifnull keeps objects whose sql is NULL, such as SQLite's automatic indexes, in the snapshot.
    // Ordering by type and name makes two snapshots of the same schema compare equal.
    return column("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name");
  }

  std::vector<std::string> columns(const std::string& table) {
    // Ordered by cid, the columns come in declaration order, so a column added by a migration
    // comes last.
    return column("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
  }

 private:
  sqlite3* db_ = nullptr;
};

// Cuts a script where SQLite itself sees a complete statement; each ";" that
// does not end one stays inside it.
std::vector<std::string> statements_of(const std::string& script) {
  // Characters build up until a ";" makes sqlite3_complete report a complete statement. For
  // example, the ";" inside 'a;b' in DEFAULT 'a;b'); does not cut, but the final one does. Any
  // text after the last complete statement is dropped.
  std::vector<std::string> out;
  std::string pending;
  for (char c : script) {
    pending += c;
    if (c == ';' && sqlite3_complete(pending.c_str())) {
      out.push_back(pending);
      pending.clear();
    }
  }
  return out;
}

// What creating a book of the module's industry does: every schema statement
// must succeed; migrations may fail.
void create_book(MemoryBook& book, const IndustryPlugin& module) {
  for (const auto& stmt : statements_of(module.ExtraSchema())) {
    // A failing ASSERT here returns only from create_book, and the calling test carries on.
    ASSERT_EQ(book.exec(stmt), "") << stmt;
  }
  // Migration results are discarded, so a migration that fails on a freshly created book does not
  // count as a failure.
  for (const auto& stmt : module.ExtraMigrations()) book.exec(stmt);
}

// What every opening does: each statement on its own, every failure ignored.
void open_book(MemoryBook& book, const IndustryPlugin& module) {
  // Failures are ignored, so a statement that fails does not stop the ones after it.
  for (const auto& stmt : statements_of(module.ExtraSchema())) book.exec(stmt);
  for (const auto& stmt : module.ExtraMigrations()) book.exec(stmt);
}

// Keeps every non-blank line with its leading spaces removed, and drops lines that start with
// "--". For example, "  -- note\n  CREATE TABLE x(a);" becomes "CREATE TABLE x(a);\n". A comment
// after code on the same line survives, so the test can catch it.
std::string trim_comment_lines(const std::string& stmt) {
  std::string out;
  std::size_t pos = 0;
  while (pos < stmt.size()) {
    auto end = stmt.find('\n', pos);
    if (end == std::string::npos) end = stmt.size();
    std::string_view line(stmt.data() + pos, end - pos);
    auto first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && !line.substr(first).starts_with("--")) {
      out.append(line.substr(first));
      out += '\n';
    }
    // When the last line has no newline, end equals the size and pos moves past it, which ends the
    // loop.
    pos = end + 1;
  }
  return out;
}

class ModuleSchema : public ::testing::Test {
 protected:
  // The registry is reset before and after each test, so the built-in modules registered here do
  // not carry over into other tests.
  void SetUp() override {
    reset_registry_for_tests();
    register_builtin_modules();
  }
  void TearDown() override { reset_registry_for_tests(); }
};

TEST_F(ModuleSchema, ScriptsSplitIntoTheirStatements) {
  struct Want {
    std::string type;
    std::size_t tables, indexes, migrations;
  };
  // Expected numbers per module: warehousing, for example, has 13 tables, 21 indexes and 13
  // separate migrations.
  for (const auto& w : std::vector<Want>{{"batchexp", 5, 3, 0}, {"commission", 5, 3, 0}, {"warehousing", 13, 21, 13}}) {
    SCOPED_TRACE(w.type);
    const auto* module = Get(w.type);
    auto script = module->ExtraSchema();
    auto stmts = statements_of(script);
    // Only statement ends carry ";": a splitter that cuts at every ";" after
    // dropping comment lines gets the same statements.
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(script, ';')), stmts.size());
    std::size_t tables = 0, indexes = 0;
    for (const auto& stmt : stmts) {
      auto body = trim_comment_lines(stmt);
      EXPECT_EQ(body.find("--"), std::string::npos) << "comment behind code: " << body;
      // Every schema statement must be an IF NOT EXISTS table or index creation, so running the
      // script again is harmless; anything else fails the test.
      if (body.starts_with("CREATE TABLE IF NOT EXISTS ")) {
        ++tables;
      } else if (body.starts_with("CREATE INDEX IF NOT EXISTS ") ||
                 body.starts_with("CREATE UNIQUE INDEX IF NOT EXISTS ")) {
        ++indexes;
      } else {
        ADD_FAILURE() << "unexpected statement: " << body;
      }
    }
    EXPECT_EQ(tables, w.tables);
    EXPECT_EQ(indexes, w.indexes);
    EXPECT_EQ(module->ExtraMigrations().size(), w.migrations);
  }
}

TEST_F(ModuleSchema, NewBookGetsTheTablesAndReopeningChangesNothing) {
  struct Want {
    std::string type;
    std::vector<std::string> tables;
  };
  // The names are listed alphabetically to match the query's ORDER BY name.
  const std::vector<Want> want = {
      {"batchexp", {"batch_config", "batch_product", "order_item_batch", "stock_batch", "stock_batch_log"}},
      {"commission",
       {"commission_config", "commission_record", "commission_rule", "commission_settle", "commission_staff"}},
      {"warehousing",
       {"wh_layout_decor", "wh_lease", "wh_lease_bill", "wh_location", "wh_location_stock", "wh_move", "wh_move_item",
        "wh_pick", "wh_pick_item", "wh_putaway", "wh_putaway_item", "wh_temp_device", "wh_temp_log"}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.type);
    MemoryBook book;
    const auto* module = Get(w.type);
    create_book(book, *module);
    auto tables = book.column(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('product', 'sqlite_sequence') "
        "ORDER BY name");
    EXPECT_EQ(tables, w.tables);
    auto after_creation = book.schema();
    open_book(book, *module);
    open_book(book, *module);
    EXPECT_EQ(book.schema(), after_creation);
  }
}

TEST_F(ModuleSchema, EveryAddonBackingModuleRunsSideBySide) {
  // An opening runs the backing module of every add-on (warehousing twice) on
  // the same book: the modules' names must not collide.
  MemoryBook book;
  // create_book asserts that every schema statement succeeds. A backing type that ListAddons names
  // twice therefore runs its whole script a second time on a book that already has it.
  for (const auto& addon : ListAddons()) create_book(book, *Get(addon.backing_type));
  auto first = book.schema();
  EXPECT_EQ(book.value("SELECT COUNT(*) FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"),
            std::to_string(1 + 8 + 8 + 34));
  for (const auto& addon : ListAddons()) open_book(book, *Get(addon.backing_type));
  EXPECT_EQ(book.schema(), first);
  // extra_attrs appears once and last, so the migration that adds it changes product only once
  // however often it is run.
  EXPECT_EQ(book.columns("product"), (std::vector<std::string>{"id", "name", "extra_attrs"}));
}

TEST_F(ModuleSchema, DefaultsAndUniqueKeys) {
  MemoryBook book;
  for (const char* type : {"batchexp", "commission", "warehousing"}) create_book(book, *Get(type));

  struct Default {
    std::string insert, query, want;
  };
  // Each query joins a table's defaults into one string, so a changed default changes the string.
  // stock_batch uses "|" separators so that its empty batch_no is visible, and its REAL quantity
  // prints as 0.0.
  const std::vector<Default> defaults = {
      {"INSERT INTO batch_product (product_id) VALUES (1)",
       "SELECT batch_managed || expiry_managed || shelf_life_days || status FROM batch_product", "1101"},
      {"INSERT INTO stock_batch (product_id) VALUES (1)",
       "SELECT warehouse_id || '|' || batch_no || '|' || quantity FROM stock_batch", "0||0.0"},
      {"INSERT INTO commission_rule (name) VALUES ('r')",
       "SELECT base_type || calc_type || scope_type || staff_scope || status || '|' || tiers FROM commission_rule",
       "amountpercentallall1|"},
      {"INSERT INTO commission_record (order_id, order_no, member_id, biz_date) VALUES (1, 'SO1', 2, '2026-01-01')",
       "SELECT biz_type || share_percent || status || settle_id FROM commission_record", "sales100.000"},
      {"INSERT INTO commission_staff (member_id) VALUES (7)", "SELECT status FROM commission_staff", "1"},
      {"INSERT INTO wh_location (name) VALUES ('A')",
       "SELECT node_type || temp_zone || capacity_unit || pos_x || pos_y || status FROM wh_location",
       "binnormalpallet-1.0-1.01"},
      {"INSERT INTO wh_move (order_no) VALUES ('MV1')", "SELECT move_type || status FROM wh_move", "relocate0"},
      {"INSERT INTO wh_lease (lease_no) VALUES ('L1')",
       "SELECT scope_type || fee_mode || billing_cycle || status FROM wh_lease", "locationby_monthmonthlyactive"},
      {"INSERT INTO wh_pick (pick_no) VALUES ('PL1')", "SELECT source_type || status FROM wh_pick", "manualpending"},
      {"INSERT INTO wh_temp_device (name) VALUES ('d')", "SELECT provider || status FROM wh_temp_device", "manual1"},
  };
  for (const auto& d : defaults) {
    SCOPED_TRACE(d.insert);
    ASSERT_EQ(book.exec(d.insert), "");
    EXPECT_EQ(book.value(d.query), d.want);
  }
  // Stamps are the local date and time as text.
  EXPECT_EQ(book.value("SELECT length(created_at) || substr(created_at, 11, 1) FROM wh_location"), "19 ");

  struct Unique {
    std::string first, second;
  };
  // In each pair the second insert repeats a unique key. For batch_config and commission_settle,
  // the other values differ, so the key column alone must be unique.
  const std::vector<Unique> uniques = {
      {"INSERT INTO stock_batch (product_id, warehouse_id, batch_no) VALUES (5, 1, 'B1')",
       "INSERT INTO stock_batch (product_id, warehouse_id, batch_no) VALUES (5, 1, 'B1')"},
      {"INSERT INTO batch_config (key, value) VALUES ('alert_days', '30,7')",
       "INSERT INTO batch_config (key, value) VALUES ('alert_days', '7')"},
      {"INSERT INTO commission_settle (settle_no, member_id, period_from, period_to) VALUES ('S1', 1, 'a', 'b')",
       "INSERT INTO commission_settle (settle_no, member_id, period_from, period_to) VALUES ('S1', 2, 'c', 'd')"},
      {"INSERT INTO commission_staff (member_id) VALUES (8)", "INSERT INTO commission_staff (member_id) VALUES (8)"},
      {"INSERT INTO wh_location_stock (product_id, sku_id, location_id, batch_no) VALUES (1, 2, 3, 'B')",
       "INSERT INTO wh_location_stock (product_id, sku_id, location_id, batch_no) VALUES (1, 2, 3, 'B')"},
      {"INSERT INTO wh_lease_bill (lease_id, period_start) VALUES (1, '2026-01-01')",
       "INSERT INTO wh_lease_bill (lease_id, period_start) VALUES (1, '2026-01-01')"},
      {"INSERT INTO wh_putaway (putaway_no) VALUES ('PA1')", "INSERT INTO wh_putaway (putaway_no) VALUES ('PA1')"},
  };
  for (const auto& u : uniques) {
    SCOPED_TRACE(u.first);
    ASSERT_EQ(book.exec(u.first), "");
    // The second insert must fail with SQLite's unique-constraint message, not with some other
    // error.
    EXPECT_NE(book.exec(u.second).find("UNIQUE constraint failed"), std::string::npos);
  }
  // Required values stay required.
  EXPECT_NE(book.exec("INSERT INTO commission_record (order_id, order_no, member_id) VALUES (1, 'x', 1)"), "");
  EXPECT_NE(book.exec("INSERT INTO wh_temp_log (warehouse_id) VALUES (1)"), "");
}

// The tables are built as an older book holds them, without the columns added since. Opening must
// then create the missing tables and add the missing columns while keeping existing rows.
TEST_F(ModuleSchema, OpeningBringsAnOlderWarehousingBookUpToDate) {
  MemoryBook book;
  // Tables as books made before SKU binding, the plan view and pulled leases
  // hold them.
  for (const char* sql : {
           "CREATE TABLE wh_location (id INTEGER PRIMARY KEY AUTOINCREMENT, warehouse_id INTEGER NOT NULL DEFAULT 0, "
           "parent_id INTEGER NOT NULL DEFAULT 0, node_type TEXT NOT NULL DEFAULT 'bin', code TEXT DEFAULT '', "
           "name TEXT NOT NULL, path TEXT DEFAULT '', level INTEGER DEFAULT 0)",
           "INSERT INTO wh_location (warehouse_id, name, path) VALUES (1, 'A区', '/1/')",
           "CREATE TABLE wh_location_stock (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, "
           "warehouse_id INTEGER NOT NULL DEFAULT 0, location_id INTEGER NOT NULL, batch_no TEXT DEFAULT '', "
           "quantity REAL DEFAULT 0)",
           "INSERT INTO wh_location_stock (product_id, warehouse_id, location_id, quantity) VALUES (3, 1, 1, 5)",
           "CREATE TABLE wh_move_item (id INTEGER PRIMARY KEY AUTOINCREMENT, move_id INTEGER NOT NULL, "
           "product_id INTEGER NOT NULL, quantity REAL DEFAULT 0)",
           "CREATE TABLE wh_lease (id INTEGER PRIMARY KEY AUTOINCREMENT, lease_no TEXT NOT NULL, "
           "partner_id INTEGER NOT NULL DEFAULT 0)",
       }) {
    ASSERT_EQ(book.exec(sql), "") << sql;
  }

  const auto* module = Get("warehousing");
  // open_book is used because opening, not creation, is what an existing book goes through.
  open_book(book, *module);

  auto has = [&](const std::string& table, const std::string& col) {
    auto cols = book.columns(table);
    return std::ranges::find(cols, col) != cols.end();
  };
  for (const char* col : {"bound_product_id", "bound_sku_id", "pos_x", "pos_y"}) {
    EXPECT_TRUE(has("wh_location", col)) << col;
  }
  EXPECT_TRUE(has("wh_location_stock", "sku_id"));
  EXPECT_TRUE(has("wh_move_item", "sku_id"));
  EXPECT_TRUE(has("wh_lease", "partner_name"));
  EXPECT_TRUE(has("product", "extra_attrs"));
  // The row that existed before gets the new columns' defaults: positions of -1.0 and bound ids of
  // 0.
  EXPECT_EQ(book.value("SELECT pos_x || ' ' || pos_y || ' ' || bound_product_id || ' ' || bound_sku_id "
                       "FROM wh_location"),
            "-1.0 -1.0 0 0");
  // The existing stock row keeps its quantity of 5 and gets sku_id 0.
  EXPECT_EQ(book.value("SELECT sku_id || ' ' || quantity FROM wh_location_stock"), "0 5.0");
  // The indexes on the added columns exist, and so does the plan-view table.
  auto names = book.column("SELECT name FROM sqlite_master ORDER BY name");
  // The names checked cover indexes on the added columns and tables the older book lacked.
  for (const char* name : {"idx_wh_location_sku", "idx_wh_location_product", "idx_wh_locstock_sku", "wh_layout_decor",
                           "idx_wh_decor_wh", "wh_putaway_item", "idx_wh_putaway_item_task"}) {
    EXPECT_NE(std::ranges::find(names, name), names.end()) << name;
  }

  auto after_first = book.schema();
  // A second opening, after the migrations are already in place, must leave the schema unchanged.
  open_book(book, *module);
  EXPECT_EQ(book.schema(), after_first);
}

}  // namespace
}  // namespace orlu::industry
