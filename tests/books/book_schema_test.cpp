#include "books/book_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/wiring.h"
#include "db/core_schema.h"
#include "db/migration_watch.h"
#include "db/sql_split.h"
#include "industry/batchexp/batchexp.h"
#include "industry/commission/commission.h"
#include "industry/digital/digital.h"
#include "industry/eyewear/eyewear.h"
#include "industry/general/general.h"
#include "industry/registry.h"
#include "industry/warehousing/warehousing.h"
#include "test_support.h"

namespace orlu::books {
namespace {

using db::Database;
using db::Row;
using Columns = std::vector<std::string>;

// The final shape of every core table, in column order.
const std::map<std::string, Columns>& core_columns() {
  // Built once on first call and returned by const reference. Tests compare only a prefix of each
  // table's real columns against these lists, because modules may append columns after them.
  static const std::map<std::string, Columns> tables = {
      {"tenant_info",
       {"id", "company_name", "created_at", "address", "phone", "contact", "license_no", "tax_no", "legal_person",
        "bank_name", "bank_account", "email", "remark"}},
      {"tenant_owner", {"id", "owner_account_id", "owner_nickname", "owner_phone", "claimed_at"}},
      {"product_category", {"id", "name", "parent_id", "sort_order", "created_at"}},
      {"product_unit", {"id", "name", "sort_order", "created_at"}},
      {"product_brand", {"id", "name", "sort_order", "created_at"}},
      {"product",
       {"id", "code", "name", "category_id", "brand_id", "spec", "unit", "barcode", "purchase_price", "sale_price",
        "min_stock", "track_stock", "is_shared", "remark", "status", "deleted_at", "created_at", "updated_at"}},
      {"partner_type", {"id", "code", "name", "sort_order", "built_in", "created_at"}},
      {"partner", {"id", "code", "name", "contact", "phone", "address", "remark", "status", "created_at"}},
      {"partner_type_link", {"id", "partner_id", "type_id"}},
      {"warehouse", {"id", "name", "address", "manager", "remark", "is_default", "status", "created_at"}},
      {"stock", {"id", "product_id", "warehouse_id", "quantity", "cost_price", "updated_at"}},
      {"purchase_order",
       {"id", "order_no", "supplier_id", "warehouse_id", "order_date", "total_amount", "total_qty", "paid_amount",
        "payment_status", "status", "remark", "operator_id", "operator_name", "created_at", "audit_status",
        "updated_at"}},
      {"purchase_order_item",
       {"id", "order_id", "product_id", "quantity", "price", "amount", "remark", "unit", "unit_factor", "sku_id"}},
      {"sales_order",
       {"id", "order_no", "customer_id", "warehouse_id", "order_date", "total_amount", "total_qty", "paid_amount",
        "payment_status", "status", "remark", "operator_id", "operator_name", "created_at", "audit_status",
        "updated_at"}},
      {"sales_order_item",
       {"id", "order_id", "product_id", "sku_id", "quantity", "price", "amount", "remark", "unit", "unit_factor"}},
      {"stock_log",
       {"id", "biz_type", "biz_id", "product_id", "warehouse_id", "direction", "quantity", "price", "created_at"}},
      {"payment_record",
       {"id", "biz_type", "order_id", "amount", "pay_method", "pay_date", "remark", "operator_id", "operator_name",
        "created_at"}},
      {"pay_method", {"id", "code", "name", "sort_order", "status", "is_cash", "created_at"}},
      {"stock_adjust",
       {"id", "order_no", "warehouse_id", "adjust_date", "remark", "status", "operator_id", "operator_name",
        "created_at", "updated_at"}},
      {"stock_adjust_item",
       {"id", "adjust_id", "product_id", "system_qty", "actual_qty", "diff_qty", "cost_price", "remark"}},
      {"stock_transfer",
       {"id", "order_no", "from_warehouse_id", "to_warehouse_id", "transfer_date", "remark", "status", "operator_id",
        "operator_name", "created_at", "updated_at"}},
      {"stock_transfer_item", {"id", "transfer_id", "product_id", "quantity", "cost_price", "remark"}},
      {"sales_order_salesman", {"id", "order_id", "member_id", "member_name", "share_percent"}},
      {"pending_share_ack",
       {"id", "share_code", "received_order_no", "retry_count", "last_error", "created_at", "last_tried_at"}},
      {"master_map", {"table_name", "cloud_id", "local_id", "synced_at"}},
      {"product_unit_conv", {"id", "product_id", "unit", "factor", "purchase_price", "sale_price"}},
      {"master_tombstone", {"table_name", "cloud_id", "deleted_at"}},
      {"partner_fund_record",
       {"id", "partner_id", "direction", "amount", "pay_method", "purpose", "fund_date", "remark", "operator_id",
        "operator_name", "created_at"}},
  };
  return tables;
}

// These tables exist only after the first opening; the test of a new book checks that each one is
// absent. doc_number_mark is listed here but has no entry in core_columns.
const Columns kMigrationOnlyTables = {"sales_order_salesman", "pending_share_ack", "master_map",
                                      "product_unit_conv",    "master_tombstone",  "partner_fund_record",
                                      "doc_number_mark"};

Columns columns(db::Queryer& q, const std::string& table) {
  Columns names;
  auto rows = q.Query("SELECT name FROM pragma_table_info(?)", {table});
  EXPECT_TRUE(rows) << rows.error().message;
  if (rows) {
    for (const auto& row : *rows) names.push_back(row.get_text(0));
  }
  return names;
}

bool has_object(db::Queryer& q, std::string_view type, std::string_view name) {
  auto row = q.QueryRow("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ?", {type, name});
  // Both the query result and the optional row are checked before reading the count, and the count
  // must be exactly 1.
  return row && *row && (*row)->get_int(0) == 1;
}

std::int64_t count_rows(db::Queryer& q, const std::string& table) {
  // The argument is pasted after FROM, so callers can append a condition, for example
  // "sqlite_master WHERE type = 'trigger'". A failed query returns -1, which never equals an
  // expected count.
  auto row = q.QueryRow("SELECT COUNT(*) FROM " + table);
  EXPECT_TRUE(row) << table << ": " << row.error().message;
  return row && *row ? (*row)->get_int(0) : -1;
}

// Every value is turned into text and NULL into the word "NULL", so expected results can be
// written as plain string tables; a real 5.86 compares as "5.86".
std::vector<std::vector<std::string>> rows_as_text(db::Queryer& q, const std::string& sql, const db::Params& p = {}) {
  std::vector<std::vector<std::string>> out;
  auto rows = q.Query(sql, p);
  EXPECT_TRUE(rows) << sql << ": " << rows.error().message;
  if (rows) {
    for (const auto& row : *rows) {
      std::vector<std::string> texts;
      for (const auto& v : row.values()) texts.push_back(v.is_null() ? "NULL" : v.as_text());
      out.push_back(std::move(texts));
    }
  }
  return out;
}

// Everything a migration could change: the schema and every row of every table.
std::vector<std::vector<std::string>> snapshot(db::Queryer& q) {
  // The schema comes first, ordered by type and name, then the rows of each table under a marker
  // row. Sorting makes two books that differ only in creation order compare equal.
  auto all = rows_as_text(q, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  // The second column is 1 when the table's CREATE statement says WITHOUT ROWID. Such a table has
  // no rowid to order by, so its rows are read without ORDER BY.
  for (const auto& table : rows_as_text(
           q, "SELECT name, sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    all.push_back({"-- rows of " + table[0]});
    // A table without row ids is read in the order of its key.
    const std::string order = table[1] == "1" ? "" : " ORDER BY rowid";
    for (auto& row : rows_as_text(q, "SELECT * FROM \"" + table[0] + "\"" + order)) all.push_back(row);
  }
  return all;
}

void exec_all(db::Queryer& q, std::initializer_list<const char*> statements) {
  // ASSERT_TRUE returns from this helper only: the statements after a failing one are skipped, the
  // test goes on, and the failing SQL is printed.
  for (const char* sql : statements) ASSERT_TRUE(q.Exec(sql)) << sql;
}

// Names the first difference of two snapshots; empty when they are equal.
std::string first_difference(const std::vector<std::vector<std::string>>& a,
                             const std::vector<std::vector<std::string>>& b) {
  // Each row is joined with " | " and compared at the same index; the shorter snapshot shows
  // "(none)". If a has 3 rows and b has 2, the result is "row 2: [...] became [(none)]".
  auto join = [](const std::vector<std::string>& row) { return fmt::format("{}", fmt::join(row, " | ")); };
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? join(a[i]) : "(none)";
    const std::string right = i < b.size() ? join(b[i]) : "(none)";
    if (left != right) return fmt::format("row {}: [{}] became [{}]", i, left, right);
  }
  return {};
}

// A module whose schema, migrations and seeds a test chooses.
class ScriptedModule final : public industry::IndustryPlugin {
 public:
  // Empty seed_sql means no seed rows and empty seed_error means seeding succeeds; a test passes
  // only the arguments it needs.
  ScriptedModule(std::string type, std::string schema, std::vector<std::string> migrations = {},
                 std::string seed_sql = {}, std::string seed_error = {})
      : type_(std::move(type)),
        schema_(std::move(schema)),
        migrations_(std::move(migrations)),
        seed_sql_(std::move(seed_sql)),
        seed_error_(std::move(seed_error)) {}
  std::string Type() const override { return type_; }
  std::string Name() const override { return type_; }
  std::string Description() const override { return {}; }
  std::string Icon() const override { return {}; }
  std::string ExtraSchema() const override { return schema_; }
  std::vector<std::string> ExtraMigrations() const override { return migrations_; }
  Status ExtraSeeds(db::Database& db) const override {
    // A set error wins over the seed SQL, so creation can be made to fail at the seeding step
    // without running any statement.
    if (!seed_error_.empty()) return fail(seed_error_);
    if (!seed_sql_.empty()) ORLU_RETURN_IF_ERROR(db.Exec(seed_sql_));
    return {};
  }
  std::vector<industry::ProductAttr> ProductAttrs() const override { return {}; }
  std::string ProductMode() const override { return "flat"; }
  std::vector<industry::MenuItem> MenuItems() const override { return {}; }
  Result<industry::ActionOutcome> HandleAction(db::Database&, const std::string& action,
                                               const std::string&) const override {
    // Every action fails as not_found, with the action's name in the message.
    return fail(ErrorKind::not_found, "未知方法: " + action);
  }

 private:
  std::string type_, schema_;
  std::vector<std::string> migrations_;
  std::string seed_sql_, seed_error_;
};

class BookSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The membership and module tables join books as in the application.
    wire_book_schema();
    // Clearing first means modules registered by an earlier test, scripted ones included, do not
    // carry over; the six built-ins are then registered again.
    industry::reset_registry_for_tests();
    // The built-in modules, in their start-up order.
    industry::general::register_module();
    industry::batchexp::register_module();
    industry::commission::register_module();
    industry::digital::register_module();
    industry::eyewear::register_module();
    industry::warehousing::register_module();
  }
  void TearDown() override { industry::reset_registry_for_tests(); }

  // Every database lives in the fixture's temporary directory as name + ".db", so each test, and
  // each case given its own name, gets a separate file.
  std::string path(const std::string& name = "book") const { return (dir_.path() / (name + ".db")).string(); }

  std::shared_ptr<Database> open(const std::string& p) {
    // On failure this records the error and returns nullptr; the tests dereference the result
    // directly.
    auto db = Database::open(p);
    EXPECT_TRUE(db) << db.error().message;
    return db ? *db : nullptr;
  }

  // A new book, not yet opened by the program.
  std::shared_ptr<Database> create(const std::string& industry = "general", const std::string& name = "book") {
    // Creation uses its own connection, and the returned handle is a second one opened on the
    // finished file. The company name is always 测试公司.
    auto status = psiInitDatabase(path(name), "测试公司", industry);
    EXPECT_TRUE(status) << status.error().message;
    return open(path(name));
  }

  // A new book after its first opening.
  std::shared_ptr<Database> create_and_open(const std::string& industry = "general", const std::string& name = "book") {
    auto db = create(industry, name);
    // The first psiMigrateDB call plays the book's first opening; several tests expect tables,
    // triggers and pay methods only after it.
    psiMigrateDB(*db, industry);
    return db;
  }

  orlu::testing::TempDir dir_;
};

TEST_F(BookSchemaTest, NewBookHasExactlyTheFirstRows) {
  auto db = create();
  EXPECT_EQ(rows_as_text(*db, "SELECT company_name FROM tenant_info"),
            (std::vector<std::vector<std::string>>{{"测试公司"}}));
  EXPECT_EQ(rows_as_text(*db, "SELECT name, is_default, status FROM warehouse"),
            (std::vector<std::vector<std::string>>{{"默认仓库", "1", "1"}}));
  EXPECT_EQ(rows_as_text(*db, "SELECT name, parent_id, sort_order FROM product_category"),
            (std::vector<std::vector<std::string>>{{"默认分类", "0", "1"}}));
  EXPECT_EQ(rows_as_text(*db, "SELECT code, name, sort_order, built_in FROM partner_type ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"supplier", "供应商", "1", "1"}, {"customer", "客户", "2", "1"}}));
  // The 25 default units are expected in id order with sort_order counting from 1, so index i
  // pairs with i + 1: 个 is 1 and 打 is 25.
  const std::vector<std::string> units = {"个", "件",   "套", "盒", "包", "袋", "箱", "瓶",   "罐",
                                          "桶", "千克", "克", "斤", "吨", "米", "升", "毫升", "双",
                                          "台", "张",   "条", "把", "支", "卷", "打"};
  std::vector<std::vector<std::string>> expected_units;
  for (std::size_t i = 0; i < units.size(); ++i) expected_units.push_back({units[i], std::to_string(i + 1)});
  EXPECT_EQ(rows_as_text(*db, "SELECT name, sort_order FROM product_unit ORDER BY id"), expected_units);
  // Pay methods are not created with the book; the first opening adds four of them, as the next
  // test shows.
  EXPECT_EQ(count_rows(*db, "pay_method"), 0);
  EXPECT_EQ(
      rows_as_text(*db, "SELECT name, threshold, discount, point_rate, color, sort_order FROM vip_level ORDER BY id"),
      (std::vector<std::vector<std::string>>{{"普通", "0", "100", "1", "#94a3b8", "1"},
                                             {"银卡", "1000", "95", "1", "#64748b", "2"},
                                             {"金卡", "5000", "90", "1", "#f59e0b", "3"}}));
  for (const auto& table :
       {"product", "partner", "stock", "purchase_order", "sales_order", "stock_log", "payment_record", "stock_adjust",
        "stock_transfer", "tenant_owner", "vip_member", "vip_setting"}) {
    EXPECT_EQ(count_rows(*db, table), 0) << table;
  }
  // What only the first opening brings.
  for (const auto& table : kMigrationOnlyTables) EXPECT_FALSE(has_object(*db, "table", table)) << table;
  // The condition rides along in the table argument of count_rows; a new book has no triggers at
  // all.
  EXPECT_EQ(count_rows(*db, "sqlite_master WHERE type = 'trigger'"), 0);
  EXPECT_FALSE(has_object(*db, "table", "pos_shift"));
}

TEST_F(BookSchemaTest, FirstOpeningCompletesTheBookAndTheNextChangesNothing) {
  // Fixes the size of the opening statement list, so adding or removing one statement fails here
  // until this count changes too.
  EXPECT_EQ(db::core_opening_statements().size(), 82u);
  auto db = create_and_open();
  EXPECT_EQ(rows_as_text(*db, "SELECT code, name, sort_order, status, is_cash FROM pay_method ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"cash", "现金", "1", "1", "1"},
                                                   {"bank", "银行转账", "2", "1", "0"},
                                                   {"wechat", "微信", "3", "1", "0"},
                                                   {"alipay", "支付宝", "4", "1", "0"}}));
  // Binding by value copies each map entry, so inserting into expected changes the copy and leaves
  // the shared static lists alone.
  for (auto [table, expected] : core_columns()) {
    // A new book gets the member column at creation, before the first opening
    // adds the approval state and the change stamp.
    if (table == "sales_order") expected.insert(expected.begin() + 14, "member_id");
    auto actual = columns(*db, table);
    // Modules may append columns of their own after the core ones.
    ASSERT_GE(actual.size(), expected.size()) << table;
    // Only the first expected.size() columns are compared; whatever a module appends after them is
    // ignored.
    EXPECT_EQ(Columns(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected)
        << table;
  }

  std::vector<std::string> triggers;
  for (auto& row : rows_as_text(*db, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name")) {
    triggers.push_back(row[0]);
  }
  std::vector<std::string> expected_triggers;
  // Each of the 4 documents gets one header trigger and three line triggers, 16 in all, and the 3
  // search tables get three each, 9 more: 25 names, sorted to match the query's ORDER BY name.
  for (std::string_view doc : {"sales_order", "purchase_order", "stock_adjust", "stock_transfer"}) {
    expected_triggers.push_back(fmt::format("trg_{}_touch", doc));
    for (std::string_view what : {"insert", "update", "delete"}) {
      expected_triggers.push_back(fmt::format("trg_{}_item_{}_touch", doc, what));
    }
  }
  for (std::string_view search : {"sales_order_search", "purchase_order_search", "partner_search"}) {
    for (std::string_view what : {"insert", "update", "delete"}) {
      expected_triggers.push_back(fmt::format("trg_{}_{}", search, what));
    }
  }
  std::ranges::sort(expected_triggers);
  EXPECT_EQ(triggers, expected_triggers);

  for (const auto& index : {"idx_pos_cash_log_shift", "idx_pos_shift_status", "idx_vip_member_phone",
                            "idx_vip_member_card", "idx_sales_order_member", "idx_vip_balance_log_member",
                            "idx_vip_point_log_member", "idx_partner_fund_partner", "idx_master_map_local"}) {
    EXPECT_TRUE(has_object(*db, "index", index)) << index;
  }
  for (const auto& table :
       {"pos_shift", "pos_cash_log", "vip_member", "vip_level", "vip_setting", "vip_balance_log", "vip_point_log"}) {
    EXPECT_TRUE(has_object(*db, "table", table)) << table;
  }

  // The second opening runs on the same handle, the third on a fresh one after closing, so the
  // result cannot depend on state held by a connection.
  const auto first = snapshot(*db);
  psiMigrateDB(*db, "general");
  EXPECT_EQ(first_difference(first, snapshot(*db)), "");
  db->close();
  auto again = open(path());
  psiMigrateDB(*again, "general");
  EXPECT_EQ(first_difference(first, snapshot(*again)), "");
}

TEST_F(BookSchemaTest, OpeningStatementsRunOncePerVersion) {
  auto db = create_and_open();
  psiMigrateDB(*db, "general");
  // The first opening stored a non-empty mark under the name opening_statements in
  // psi_repair_mark.
  const auto mark = rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'opening_statements'");
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_FALSE(mark[0][0].empty());

  // With the current version's mark nothing is run again; a mark of another
  // version runs every statement, which puts back what is missing.
  ASSERT_TRUE(db->Exec("DROP TRIGGER trg_sales_order_touch"));
  // The trigger stays missing, which shows that with the current mark no opening statement runs at
  // all.
  psiMigrateDB(*db, "general");
  EXPECT_FALSE(has_object(*db, "trigger", "trg_sales_order_touch"));
  ASSERT_TRUE(db->Exec("UPDATE psi_repair_mark SET value = 'older' WHERE name = 'opening_statements'"));
  psiMigrateDB(*db, "general");
  EXPECT_TRUE(has_object(*db, "trigger", "trg_sales_order_touch"));
  // After a full rerun the mark is written back with the same value as before, not the placeholder
  // 'older'.
  EXPECT_EQ(rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'opening_statements'"), mark);
}

// An opening migrates a book only when its stored schema version is not this
// program's for the book's industry; the emptied units show whether the
// migrations ran (their seeds put them back).
TEST_F(BookSchemaTest, OpeningMigratesOnlyWhenTheStoredVersionAsks) {
  struct Case {
    std::string name;
    std::string change;    // to the book before the opening
    std::string industry;  // the opening's
    bool migrates;
  };
  const std::vector<Case> cases = {
      {"the same version", "", "general", false},
      {"another program version", "UPDATE psi_repair_mark SET value = 'older' WHERE name = 'book_schema'", "general",
       true},
      {"no version stored", "DELETE FROM psi_repair_mark WHERE name = 'book_schema'", "general", true},
      {"another industry", "", "eyewear", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index in the vector, from 0 to 3, gives each case its own file, versioned-0 to
    // versioned-3.
    auto db = create("general", "versioned-" + std::to_string(&c - cases.data()));
    migrate_when_needed(*db, "general");
    EXPECT_EQ(rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'book_schema'"),
              (std::vector<std::vector<std::string>>{{book_schema_version("general")}}));
    // Emptying the units is the probe: a migration puts all 25 back through the seeds, and a
    // skipped migration leaves the table empty.
    ASSERT_TRUE(db->Exec("DELETE FROM product_unit"));
    if (!c.change.empty()) {
      ASSERT_TRUE(db->Exec(c.change));
    }
    migrate_when_needed(*db, c.industry);
    EXPECT_EQ(count_rows(*db, "product_unit"), c.migrates ? 25 : 0);
    EXPECT_EQ(rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'book_schema'"),
              (std::vector<std::vector<std::string>>{{book_schema_version(c.industry)}}));
  }
  EXPECT_NE(book_schema_version("general"), book_schema_version("eyewear"));

  // A migration that changes makes the version change; an extension that
  // cannot tell its version makes every opening migrate.
  const std::string before = book_schema_version("general");
  // Registering an add-on backed by eyewear changes the version computed for a general book as
  // well.
  industry::RegisterAddon({"shelf_addon", "货架", "", "", "eyewear", {}, {}});
  EXPECT_NE(book_schema_version("general"), before);
  // The installed extension sets only its migrate function; without a way to tell its version, the
  // combined version becomes an empty string and every opening migrates.
  install_schema_extensions({{{}, [](db::Database&, const std::string&) {}, {}}});
  EXPECT_EQ(book_schema_version("general"), "");
  auto db = create("general", "unversioned");
  migrate_when_needed(*db, "general");
  ASSERT_TRUE(db->Exec("DELETE FROM product_unit"));
  migrate_when_needed(*db, "general");
  EXPECT_EQ(count_rows(*db, "product_unit"), 25);
  // Restores the wiring that SetUp installed, so the empty-version extension does not reach later
  // tests.
  wire_book_schema();
}

// A step that finds its work done (a column or table already there) counts
// as held; a step that failed for another reason keeps the version away, so
// the next opening runs the migrations again, and stores it once every step
// held.
TEST_F(BookSchemaTest, AFailedMigrationStepIsRetriedAtTheNextOpening) {
  struct Case {
    std::string name;
    std::string step;
    bool held_at_first;
  };
  // The first two steps fail only because their work is already done: product already has barcode
  // and already exists. The last two fail for real, one on a missing table and one on the NOT NULL
  // column of retry_guard.
  const std::vector<Case> cases = {
      {"a column already there", "ALTER TABLE product ADD COLUMN barcode TEXT", true},
      {"a table already there", "CREATE TABLE product (id INTEGER)", true},
      {"a table still missing", "INSERT INTO retry_probe (n) VALUES (1)", false},
      {"a refused row", "INSERT INTO retry_guard (n) VALUES (NULL)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemaExtension probe;
    // The step's own result is thrown away, yet a real failure still keeps the version from being
    // stored, as the expected counts show.
    probe.migrate = [step = c.step](db::Database& db, const std::string&) { (void)db.Exec(step); };
    probe.version = [](const std::string&) { return std::string("probe 1"); };
    install_schema_extensions({probe});
    auto db = create("general", "retry-" + std::to_string(&c - cases.data()));
    // retry_guard exists before the first opening, so the refused-row case fails on NOT NULL and
    // not on a missing table.
    ASSERT_TRUE(db->Exec("CREATE TABLE retry_guard (n INTEGER NOT NULL)"));
    const std::string version = book_schema_version("general");
    auto stored = [&] { return rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'book_schema'"); };
    migrate_when_needed(*db, "general");
    EXPECT_EQ(stored().size(), c.held_at_first ? 1u : 0u);
    // A step that held at the first opening already stored the version, so there is nothing left
    // to retry.
    if (c.held_at_first) continue;

    // Whatever blocked the step is gone: the next opening runs it and keeps the version.
    ASSERT_TRUE(db->Exec("CREATE TABLE retry_probe (n INTEGER)"));
    ASSERT_TRUE(db->Exec("DROP TABLE retry_guard"));
    ASSERT_TRUE(db->Exec("CREATE TABLE retry_guard (n INTEGER)"));
    migrate_when_needed(*db, "general");
    EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{{version}}));
    // Exactly one row shows that the step ran once at the second opening, after failing without
    // effect at the first.
    EXPECT_EQ(count_rows(*db, c.step.find("retry_probe") != std::string::npos ? "retry_probe" : "retry_guard"), 1);
  }
  wire_book_schema();
}

TEST_F(BookSchemaTest, BookFromTheBaseScriptGainsEveryColumn) {
  auto fresh = create_and_open("general", "fresh");
  auto old = open(path("old"));
  // The base script runs statement by statement on an empty file, giving the starting shape that
  // psiMigrateDB must bring up to a fresh book's.
  for (const auto& statement : db::splitSQLStatements(db::core_base_schema_script())) ASSERT_TRUE(old->Exec(statement));
  EXPECT_EQ(count_rows(*old, "sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"), 22);
  EXPECT_EQ(count_rows(*old, "sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"), 13);
  psiMigrateDB(*old, "general");
  for (const auto& table : rows_as_text(*fresh, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    if (table[0] == "sales_order") {
      // Only the place of the member column differs: it comes last here.
      auto old_columns = columns(*old, table[0]);
      auto fresh_columns = columns(*fresh, table[0]);
      EXPECT_EQ(old_columns.back(), "member_id");
      std::ranges::sort(old_columns);
      std::ranges::sort(fresh_columns);
      // Sorted lists match, so the member column differs only in its position, not in whether it
      // exists.
      EXPECT_EQ(old_columns, fresh_columns);
      continue;
    }
    EXPECT_EQ(columns(*old, table[0]), columns(*fresh, table[0])) << table[0];
  }
  // Both books must end up with the same tables, indexes and triggers, compared by type and name.
  EXPECT_EQ(rows_as_text(*old, "SELECT type, name FROM sqlite_master ORDER BY type, name"),
            rows_as_text(*fresh, "SELECT type, name FROM sqlite_master ORDER BY type, name"));
}

TEST_F(BookSchemaTest, OlderBookGainsEveryColumnAndKeepsItsRows) {
  auto db = open(path("older"));
  // The shape of a book of an early version, with some data in it.
  exec_all(
      *db,
      {
          "CREATE TABLE tenant_info (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT NOT NULL DEFAULT '', "
          "created_at TEXT DEFAULT (datetime('now','localtime')))",
          "CREATE TABLE tenant_owner (id INTEGER PRIMARY KEY CHECK (id = 1), owner_account_id INTEGER NOT NULL "
          "DEFAULT 0, owner_nickname TEXT DEFAULT '', owner_phone TEXT DEFAULT '', claimed_at TEXT DEFAULT '')",
          "CREATE TABLE product_category (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, parent_id "
          "INTEGER DEFAULT 0, sort_order INTEGER DEFAULT 0, created_at TEXT DEFAULT (datetime('now','localtime')))",
          "CREATE TABLE product (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL DEFAULT '', name TEXT NOT "
          "NULL, category_id INTEGER DEFAULT 0, spec TEXT DEFAULT '', unit TEXT DEFAULT '个', barcode TEXT DEFAULT "
          "'', purchase_price REAL DEFAULT 0, sale_price REAL DEFAULT 0, remark TEXT DEFAULT '', status INTEGER "
          "DEFAULT 1, created_at TEXT DEFAULT (datetime('now','localtime')))",
          "CREATE TABLE warehouse (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, address TEXT DEFAULT "
          "'', manager TEXT DEFAULT '', is_default INTEGER DEFAULT 0, status INTEGER DEFAULT 1, created_at TEXT "
          "DEFAULT (datetime('now','localtime')))",
          "CREATE TABLE stock (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, warehouse_id "
          "INTEGER NOT NULL, quantity REAL DEFAULT 0, cost_price REAL DEFAULT 0, updated_at TEXT DEFAULT "
          "(datetime('now','localtime')), UNIQUE(product_id, warehouse_id))",
          "CREATE TABLE purchase_order (id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT NOT NULL, supplier_id "
          "INTEGER DEFAULT 0, warehouse_id INTEGER DEFAULT 0, order_date TEXT NOT NULL, total_amount REAL DEFAULT 0, "
          "total_qty REAL DEFAULT 0, status INTEGER DEFAULT 1, remark TEXT DEFAULT '', created_at TEXT DEFAULT "
          "(datetime('now','localtime')))",
          "CREATE TABLE purchase_order_item (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL, "
          "product_id INTEGER NOT NULL, quantity REAL DEFAULT 0, price REAL DEFAULT 0, amount REAL DEFAULT 0, "
          "remark TEXT DEFAULT '')",
          "CREATE TABLE sales_order (id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT NOT NULL, customer_id "
          "INTEGER DEFAULT 0, warehouse_id INTEGER DEFAULT 0, order_date TEXT NOT NULL, total_amount REAL DEFAULT 0, "
          "total_qty REAL DEFAULT 0, status INTEGER DEFAULT 1, remark TEXT DEFAULT '', created_at TEXT DEFAULT "
          "(datetime('now','localtime')))",
          "CREATE TABLE sales_order_item (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL, "
          "product_id INTEGER NOT NULL, quantity REAL DEFAULT 0, price REAL DEFAULT 0, amount REAL DEFAULT 0, "
          "remark TEXT DEFAULT '')",
          "CREATE TABLE stock_log (id INTEGER PRIMARY KEY AUTOINCREMENT, biz_type TEXT NOT NULL, biz_id INTEGER "
          "DEFAULT 0, product_id INTEGER NOT NULL, warehouse_id INTEGER NOT NULL, direction INTEGER NOT NULL, "
          "quantity REAL DEFAULT 0, price REAL DEFAULT 0, created_at TEXT DEFAULT (datetime('now','localtime')))",
          "CREATE TABLE pay_method (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL DEFAULT '', name TEXT "
          "NOT NULL, sort_order INTEGER DEFAULT 0, status INTEGER DEFAULT 1, created_at TEXT DEFAULT "
          "(datetime('now','localtime')))",
          "INSERT INTO tenant_info (company_name) VALUES ('老账套')",
          "INSERT INTO warehouse (name, is_default) VALUES ('总仓', 1)",
          "INSERT INTO product (code, name, created_at) VALUES ('P0001', '螺丝', '2020-01-02 03:04:05')",
          "INSERT INTO pay_method (code, name, sort_order) VALUES ('cash', '现金', 1)",
          "INSERT INTO pay_method (code, name, sort_order) VALUES ('card', '刷卡', 2)",
      });
  psiMigrateDB(*db, "general");

  // Only presence is checked here, since columns added to an old table are appended and may not
  // follow the listed order.
  for (const auto& [table, expected] : core_columns()) {
    auto actual = columns(*db, table);
    for (const auto& column : expected) {
      EXPECT_NE(std::ranges::find(actual, column), actual.end()) << table << "." << column;
    }
  }
  EXPECT_EQ(rows_as_text(*db, "SELECT company_name, address FROM tenant_info"),
            (std::vector<std::vector<std::string>>{{"老账套", ""}}));
  // Filled from the creation stamp.
  EXPECT_EQ(rows_as_text(*db, "SELECT code, track_stock, deleted_at, updated_at FROM product"),
            (std::vector<std::vector<std::string>>{{"P0001", "1", "", "2020-01-02 03:04:05"}}));
  // The cash flag is set once, on the book's own "cash"; its pay methods are kept.
  EXPECT_EQ(rows_as_text(*db, "SELECT code, is_cash FROM pay_method ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"cash", "1"}, {"card", "0"}}));
  // product_unit and partner_type did not exist in this old book, so they are created and seeded
  // with 25 units and 2 partner types.
  EXPECT_EQ(count_rows(*db, "product_unit"), 25);
  EXPECT_EQ(count_rows(*db, "partner_type"), 2);
  // The 16 document triggers and the 9 search triggers, as counted in the first-opening test.
  EXPECT_EQ(count_rows(*db, "sqlite_master WHERE type = 'trigger'"), 16 + 9);
  // The cash flag is not set again once the column exists.
  ASSERT_TRUE(db->Exec("UPDATE pay_method SET is_cash = 0"));
  psiMigrateDB(*db, "general");
  EXPECT_EQ(count_rows(*db, "pay_method WHERE is_cash = 1"), 0);
}

TEST_F(BookSchemaTest, OpeningRepairsDataOfOlderVersions) {
  auto db = create_and_open();
  exec_all(
      *db,
      {
          // The default warehouse is not the first one.
          "UPDATE warehouse SET is_default = 0",
          "INSERT INTO warehouse (name, is_default) VALUES ('二号仓', 1)",
          // 1: a draft with unrounded lines, a wrong total and no warehouse
          "INSERT INTO purchase_order (id, order_no, order_date, total_amount, warehouse_id, audit_status) "
          "VALUES (1, 'PO1', '2024-01-01', 1, 0, 0)",
          "INSERT INTO purchase_order_item (order_id, product_id, amount) VALUES (1, 1, 3.14159)",
          "INSERT INTO purchase_order_item (order_id, product_id, amount) VALUES (1, 1, 2.71828)",
          // 2: approved (stock booked) but not marked, and without lines
          "INSERT INTO purchase_order (id, order_no, order_date, total_amount, warehouse_id, audit_status) "
          "VALUES (2, 'PO2', '2024-01-01', 99, 0, NULL)",
          "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction) VALUES ('purchase', 2, 1, 1, "
          "1)",
          // 3: a draft without a warehouse
          "INSERT INTO purchase_order (id, order_no, order_date, warehouse_id) VALUES (3, 'PO3', '2024-01-01', 0)",
          // sales 1: a draft whose warehouse is NULL; sales 2: booked as sales
          "INSERT INTO sales_order (id, order_no, order_date, total_amount, warehouse_id, audit_status) "
          "VALUES (1, 'SO1', '2024-01-01', 10, NULL, 0)",
          "INSERT INTO sales_order_item (order_id, product_id, amount) VALUES (1, 1, 10)",
          "INSERT INTO sales_order (id, order_no, order_date, warehouse_id, audit_status) "
          "VALUES (2, 'SO2', '2024-01-01', 0, 0)",
          "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction) VALUES ('sales', 2, 1, 1, -1)",
          // A purchase stock row naming sales order 1 does not mark it.
          "INSERT INTO stock_log (biz_type, biz_id, product_id, warehouse_id, direction) VALUES ('purchase', 1, 1, 1, "
          "1)",
          "INSERT INTO product (code, name, created_at, updated_at) VALUES ('A', 'a', '2021-05-06 07:08:09', '')",
          "INSERT INTO product (code, name, created_at, updated_at) VALUES ('B', 'b', NULL, NULL)",
          "INSERT INTO product (code, name, updated_at) VALUES ('C', 'c', '2022-02-02 02:02:02')",
      });
  psiMigrateDB(*db, "general");

  // Line amounts round to two places, 3.14159 to 3.14 and 2.71828 to 2.72, and purchase 1's total
  // becomes their sum, 5.86.
  EXPECT_EQ(rows_as_text(*db, "SELECT amount FROM purchase_order_item ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"3.14"}, {"2.72"}}));
  // Purchase 1 was marked approved by the stock row naming it, so its warehouse stays.
  EXPECT_EQ(
      rows_as_text(*db, "SELECT id, total_amount, audit_status, warehouse_id FROM purchase_order ORDER BY id"),
      (std::vector<std::vector<std::string>>{{"1", "5.86", "1", "0"}, {"2", "99", "1", "0"}, {"3", "0", "0", "2"}}));
  EXPECT_EQ(rows_as_text(*db, "SELECT id, total_amount, audit_status, warehouse_id FROM sales_order ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"1", "10", "0", "2"}, {"2", "0", "1", "0"}}));
  auto products = rows_as_text(*db, "SELECT code, updated_at FROM product ORDER BY id");
  ASSERT_EQ(products.size(), 3u);
  // Product A's empty stamp is filled from its creation time. B has neither value and gets a
  // current local time. C keeps its own stamp.
  EXPECT_EQ(products[0][1], "2021-05-06 07:08:09");
  EXPECT_TRUE(std::regex_match(products[1][1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << products[1][1];
  EXPECT_EQ(products[2][1], "2022-02-02 02:02:02");

  // Repaired data stays as it is at the next opening.
  const auto repaired = snapshot(*db);
  psiMigrateDB(*db, "general");
  EXPECT_EQ(first_difference(repaired, snapshot(*db)), "");
}

TEST_F(BookSchemaTest, RepairsRunOncePerVersionThenOverAddedRowsOnly) {
  auto db = create_and_open();
  exec_all(*db, {
                    "INSERT INTO sales_order (id, order_no, order_date, total_amount, warehouse_id, audit_status) "
                    "VALUES (7, 'SO7', '2024-01-01', 0, 1, 0)",
                    "INSERT INTO sales_order_item (id, order_id, product_id, amount) VALUES (30, 7, 1, 1.005001)",
                });
  // Rows added since the last opening are repaired.
  psiMigrateDB(*db, "general");
  // 1.005001 lies above the halfway point and rounds to 1.01, and the order's total is recomputed
  // from its single line.
  EXPECT_EQ(rows_as_text(*db, "SELECT amount FROM sales_order_item"),
            (std::vector<std::vector<std::string>>{{"1.01"}}));
  EXPECT_EQ(rows_as_text(*db, "SELECT total_amount FROM sales_order"),
            (std::vector<std::vector<std::string>>{{"1.01"}}));
  // The book keeps what the repairs covered.
  EXPECT_EQ(rows_as_text(*db,
                         "SELECT name, value FROM psi_repair_mark WHERE name IN ('sales_order', 'sales_order_item') "
                         "ORDER BY name"),
            (std::vector<std::vector<std::string>>{{"sales_order", "7"}, {"sales_order_item", "30"}}));

  // With no row added, an opening of the same version repairs nothing: a
  // value that no version writes, put below the marks, stays.
  exec_all(*db, {"UPDATE sales_order_item SET amount = 2.345678"});
  psiMigrateDB(*db, "general");
  EXPECT_EQ(rows_as_text(*db, "SELECT amount FROM sales_order_item"),
            (std::vector<std::vector<std::string>>{{"2.345678"}}));

  // Another version of the program repairs every row once.
  exec_all(*db, {"UPDATE psi_repair_mark SET value = 'older' WHERE name = 'version'"});
  psiMigrateDB(*db, "general");
  EXPECT_EQ(rows_as_text(*db, "SELECT amount FROM sales_order_item"),
            (std::vector<std::vector<std::string>>{{"2.35"}}));
  EXPECT_EQ(rows_as_text(*db, "SELECT total_amount FROM sales_order"),
            (std::vector<std::vector<std::string>>{{"2.35"}}));
  EXPECT_NE(rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'version'")[0][0], "older");
}

TEST_F(BookSchemaTest, ChangesStampTheirDocument) {
  auto db = create_and_open();
  struct Doc {
    const char* header;
    const char* columns;
    const char* values;
    const char* lines;
    const char* link;
  };
  // Each entry gives the header table, the columns and values of a valid header row with id 1, the
  // line table, and the line column that links to the header.
  const Doc docs[] = {
      {"sales_order", "order_no, order_date", "'S', '2024-01-01'", "sales_order_item", "order_id"},
      {"purchase_order", "order_no, order_date", "'P', '2024-01-01'", "purchase_order_item", "order_id"},
      {"stock_adjust", "order_no, warehouse_id, adjust_date", "'A', 1, '2024-01-01'", "stock_adjust_item", "adjust_id"},
      {"stock_transfer", "order_no, from_warehouse_id, to_warehouse_id, transfer_date", "'T', 1, 2, '2024-01-01'",
       "stock_transfer_item", "transfer_id"},
  };
  const std::regex local_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  for (const auto& d : docs) {
    SCOPED_TRACE(d.header);
    // Deleting and inserting a header fires none of its triggers.
    auto fresh_header = [&] {
      ASSERT_TRUE(db->Exec(fmt::format("DELETE FROM {} WHERE id = 1", d.header)));
      ASSERT_TRUE(db->Exec(
          fmt::format("INSERT INTO {} (id, {}, updated_at) VALUES (1, {}, 'x')", d.header, d.columns, d.values)));
    };
    auto stamp = [&] {
      return (*db->QueryRow(fmt::format("SELECT updated_at FROM {} WHERE id = 1", d.header)))->get_text(0);
    };
    fresh_header();
    EXPECT_EQ(stamp(), "x");
    ASSERT_TRUE(db->Exec(fmt::format("UPDATE {} SET remark = 'r' WHERE id = 1", d.header)));
    // Updating the header itself stamps the current local time over the 'x'.
    EXPECT_TRUE(std::regex_match(stamp(), local_time)) << stamp();
    for (const std::string& change :
         {fmt::format("INSERT INTO {} ({}, product_id) VALUES (1, 1)", d.lines, d.link),
          fmt::format("UPDATE {} SET remark = 'r'", d.lines), fmt::format("DELETE FROM {}", d.lines)}) {
      fresh_header();
      ASSERT_TRUE(db->Exec(change)) << change;
      EXPECT_TRUE(std::regex_match(stamp(), local_time)) << change << ": " << stamp();
    }
    // A line of another document leaves this one alone.
    fresh_header();
    ASSERT_TRUE(db->Exec(fmt::format("INSERT INTO {} ({}, product_id) VALUES (2, 1)", d.lines, d.link)));
    EXPECT_EQ(stamp(), "x");
  }
  // Stock rows stamp nothing.
  ASSERT_TRUE(db->Exec("INSERT INTO stock (product_id, warehouse_id, quantity) VALUES (1, 1, 1)"));
  ASSERT_TRUE(db->Exec("UPDATE stock SET quantity = 2"));
  // Sales order 1 still holds the 'x' from its last reset, since changes to stock rows reach no
  // document.
  EXPECT_EQ((*db->QueryRow("SELECT updated_at FROM sales_order WHERE id = 1"))->get_text(0), "x");
  EXPECT_EQ(count_rows(*db, "sqlite_master WHERE type = 'trigger' AND tbl_name = 'stock'"), 0);
}

TEST_F(BookSchemaTest, SeedsComeBackWhenEmptied) {
  auto db = create_and_open();
  ASSERT_TRUE(db->Exec("DELETE FROM product_unit"));
  ASSERT_TRUE(db->Exec("DELETE FROM pay_method"));
  ASSERT_TRUE(db->Exec("UPDATE partner_type SET name = '供货商' WHERE code = 'supplier'"));
  ASSERT_TRUE(db->Exec("UPDATE partner_type SET code = 'client' WHERE code = 'customer'"));
  psiMigrateDB(*db, "general");
  EXPECT_EQ(count_rows(*db, "product_unit"), 25);
  EXPECT_EQ(count_rows(*db, "pay_method"), 4);
  // The supplier seed comes back as a third row, because no row is named 供应商 any more. No customer
  // row is added, because the renamed-code row still carries the name 客户.
  EXPECT_EQ(rows_as_text(*db, "SELECT code, name, sort_order, built_in FROM partner_type ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"supplier", "供货商", "1", "1"}, {"client", "客户", "2", "1"}, {"supplier", "供应商", "1", "1"}}));

  // With one unit left the table is not empty, and no unit is seeded again.
  ASSERT_TRUE(db->Exec("DELETE FROM product_unit WHERE name <> '箱'"));
  psiMigrateDB(*db, "general");
  EXPECT_EQ(rows_as_text(*db, "SELECT name FROM product_unit"), (std::vector<std::vector<std::string>>{{"箱"}}));
}

TEST_F(BookSchemaTest, CreationFailuresAreAnswered) {
  auto missing = psiInitDatabase((dir_.path() / "no" / "such" / "folder.db").string(), "甲", "general");
  ASSERT_FALSE(missing);
  // A path inside missing folders cannot be opened, and the error is prefixed "打开数据库失败: ".
  EXPECT_TRUE(missing.error().message.starts_with("打开数据库失败: ")) << missing.error().message;

  // A file whose product table has another shape stops the base script.
  {
    auto db = open(path("clash"));
    ASSERT_TRUE(db->Exec("CREATE TABLE product (x)"));
  }
  auto clash = psiInitDatabase(path("clash"), "甲", "general");
  ASSERT_FALSE(clash);
  // The base script leaves the existing product table alone, so the unique index on code fails
  // first. The message quotes the first 60 characters of the failing statement followed by "...".
  const std::string index = "CREATE UNIQUE INDEX IF NOT EXISTS idx_product_code ON product(code)";
  EXPECT_EQ(clash.error().message, "执行DDL失败 [" + index.substr(0, 60) + "...]: no such column: code");
}

TEST_F(BookSchemaTest, IndustryModuleTablesAtCreationAndOnOpening) {
  // The module's schema mixes line comments with two statements, and its second migration is not
  // SQL, so the later migrations still have to run after it fails.
  industry::Register(std::make_shared<ScriptedModule>(
      "optics",
      "-- Lens tables\n"
      "CREATE TABLE IF NOT EXISTS lens (\n"
      "  id INTEGER PRIMARY KEY, -- the lens; one per power\n"
      "  power REAL DEFAULT 0 -- dioptre\n"
      ");\n\n"
      "CREATE INDEX IF NOT EXISTS idx_lens_power ON lens(power);\n",
      std::vector<std::string>{"ALTER TABLE lens ADD COLUMN note TEXT DEFAULT ''", "NOT SQL AT ALL",
                               "ALTER TABLE product ADD COLUMN lens_kind TEXT DEFAULT ''"},
      "INSERT INTO lens (power) VALUES (-1.25)"));

  auto db = create_and_open("optics");
  EXPECT_EQ(columns(*db, "lens"), (Columns{"id", "power", "note"}));
  EXPECT_TRUE(has_object(*db, "index", "idx_lens_power"));
  // The column appears once, although migrations run both at creation and at the first opening.
  EXPECT_TRUE(std::ranges::count(columns(*db, "product"), "lens_kind") == 1);
  EXPECT_EQ(rows_as_text(*db, "SELECT power FROM lens"), (std::vector<std::vector<std::string>>{{"-1.25"}}));

  // Opening an older book of the industry creates the tables there too; seeds
  // belong to creation only.
  ASSERT_TRUE(db->Exec("DROP TABLE lens"));
  // Opening recreates the dropped table with its migrated column, but the seed row belongs to
  // creation only, so the table stays empty.
  psiMigrateDB(*db, "optics");
  EXPECT_EQ(columns(*db, "lens"), (Columns{"id", "power", "note"}));
  EXPECT_EQ(count_rows(*db, "lens"), 0);

  // A general book never gets them; neither does a book of an unknown type,
  // which runs as general.
  auto general = create_and_open("general", "general");
  EXPECT_FALSE(has_object(*general, "table", "lens"));
  auto unknown = create_and_open("no-such-industry", "unknown");
  EXPECT_FALSE(has_object(*unknown, "table", "lens"));
  // A book of an unknown type still gets the general book's four pay methods.
  EXPECT_EQ(count_rows(*unknown, "pay_method"), 4);
}

TEST_F(BookSchemaTest, IndustryModuleFailuresAtCreation) {
  industry::Register(std::make_shared<ScriptedModule>(
      "broken", "CREATE TABLE IF NOT EXISTS fine (id INTEGER);\nCREATE TABLE oops (;\nCREATE TABLE never (id);"));
  industry::Register(std::make_shared<ScriptedModule>("seedless", "", std::vector<std::string>{}, "", "库存表缺失"));

  auto broken = psiInitDatabase(path("broken"), "甲", "broken");
  ASSERT_FALSE(broken);
  // Creation stops at the malformed second statement, and the message names it cut short.
  EXPECT_TRUE(broken.error().message.starts_with("行业DDL失败 [CREATE TABLE oops (...]: ")) << broken.error().message;

  auto seedless = psiInitDatabase(path("seedless"), "甲", "seedless");
  ASSERT_FALSE(seedless);
  // A seed failure is reported with the module's own text after the prefix "行业初始数据失败: ".
  EXPECT_EQ(seedless.error().message, "行业初始数据失败: 库存表缺失");

  // On an opening the same failing statement is passed over.
  auto db = create_and_open("general", "plain");
  // On an opening the malformed statement is skipped: the statements before and after it both
  // create their tables.
  psiMigrateDB(*db, "broken");
  EXPECT_TRUE(has_object(*db, "table", "fine"));
  EXPECT_TRUE(has_object(*db, "table", "never"));
}

TEST_F(BookSchemaTest, AddonTablesJoinEveryBook) {
  industry::Register(
      std::make_shared<ScriptedModule>("shelves", "CREATE TABLE IF NOT EXISTS shelf (id INTEGER) -- x;y\n;"));
  industry::RegisterAddon({"shelf_addon", "货架", "", "", "shelves", {}, {"ListShelves"}});
  industry::RegisterAddon({"no_backing", "无", "", "", "", {}, {}});
  // A general book, an empty type and an unknown type all get the add-on's backing table. The file
  // names use the type's length, book-7, book-0 and book-16, which are distinct.
  for (const std::string industry : {"general", "", "no-such-industry"}) {
    auto db = create_and_open(industry, "book-" + std::to_string(industry.size()));
    EXPECT_EQ(columns(*db, "shelf"), (Columns{"id"})) << industry;
  }
}

// Whatever modules are registered: the tables of every add-on's backing
// module exist in every book, and those of an industry in its books.
TEST_F(BookSchemaTest, RegisteredModuleTablesExist) {
  // Only CREATE TABLE IF NOT EXISTS statements are recognised, so a table a module creates any
  // other way is not checked here.
  auto tables_of = [](const industry::IndustryPlugin& module) {
    std::vector<std::string> names;
    const std::regex create(R"(CREATE\s+TABLE\s+IF\s+NOT\s+EXISTS\s+(\w+))", std::regex::icase);
    for (const auto& statement : db::splitSQLStatements(module.ExtraSchema())) {
      std::smatch m;
      if (std::regex_search(statement, m, create)) names.push_back(m[1]);
    }
    return names;
  };
  std::vector<std::string> addon_tables;
  // Every add-on's backing module must be registered, since its schema is read through
  // industry::Get.
  for (const auto& addon : industry::ListAddons()) {
    for (auto& t : tables_of(*industry::Get(addon.backing_type))) addon_tables.push_back(t);
  }
  for (const auto& info : industry::List()) {
    SCOPED_TRACE(info.type);
    auto db = create_and_open(info.type, "industry-" + info.type);
    for (const auto& table : tables_of(*industry::Get(info.type)))
      EXPECT_TRUE(has_object(*db, "table", table)) << table;
    for (const auto& table : addon_tables) EXPECT_TRUE(has_object(*db, "table", table)) << table;
    // A second opening changes nothing, module tables included.
    const auto first = snapshot(*db);
    psiMigrateDB(*db, info.type);
    EXPECT_EQ(first_difference(first, snapshot(*db)), "");
    // Every step of an opening holds on a new book: its version is kept.
    db::MigrationWatch watch;
    // Deleting every mark removes the stored version, so migrate_when_needed runs the full
    // migration again while the watch counts failed steps.
    ASSERT_TRUE(db->Exec("DELETE FROM psi_repair_mark"));
    migrate_when_needed(*db, info.type);
    EXPECT_EQ(watch.failures(), 0) << watch.first_failure();
    EXPECT_EQ(rows_as_text(*db, "SELECT value FROM psi_repair_mark WHERE name = 'book_schema'"),
              (std::vector<std::vector<std::string>>{{book_schema_version(info.type)}}));
  }
}

}  // namespace
}  // namespace orlu::books
