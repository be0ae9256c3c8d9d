// The digital tables, migrations and first rows: what a new book gets, what
// every opening repeats, and what books of other industries never see.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "books/book_schema.h"
#include "db/sql_split.h"
#include "industry/digital/digital_fixture.h"
#include "industry/digital/seeds.h"
#include "industry/registry.h"

namespace orlu::industry::digital {
namespace {

using orlu::testing::DigitalBookTest;

// Checks the digital module's schema script, its migrations and its seed rows, and that a general
// book gets none of these tables. kTables names the 18 tables the script creates. The helpers read
// one text column through any db::Queryer, so the same checks run on the fixture's book and on a
// separately created general book. schema_of renders each sqlite_master entry with its SQL, so two
// renders match only if no table, index or trigger changed. The script test resets the module
// registry before and after itself, so it leaves the registry empty for what runs next.
const std::vector<std::string> kTables = {
    "compat_rule",         "compat_value",      "bom_template",           "bom_template_item", "assembly_order",
    "assembly_order_item", "disassembly_order", "disassembly_order_item", "sn_tracking",       "peer_transfer",
    "peer_transfer_item",  "peer_statement",    "peer_statement_item",    "repair_order",      "repair_order_part",
    "exchange_order",      "trade_in_order",    "price_history",
};

// A failed query is recorded as a test failure and gives an empty list, which then fails any
// comparison that expects rows.
std::vector<std::string> column_of(db::Queryer& q, const std::string& sql) {
  std::vector<std::string> out;
  auto rows = q.Query(sql);
  EXPECT_TRUE(rows) << sql << ": " << (rows ? "" : rows.error().message);
  if (rows) {
    for (const auto& r : *rows) out.push_back(r.get_text(0));
  }
  return out;
}

std::vector<std::string> schema_of(db::Queryer& q) {
  // sqlite_master holds NULL sql for indexes SQLite creates itself, and ifnull keeps such rows
  // from concatenating to NULL.
  return column_of(q, "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name");
}

std::vector<std::string> tables_of(db::Queryer& q) {
  // Unordered; callers only look names up in it.
  return column_of(q, "SELECT name FROM sqlite_master WHERE type = 'table'");
}

TEST(DigitalSchemaScript, SplitsIntoItsThirtySevenStatements) {
  // Starts from an empty registry so only the built-in modules are registered.
  reset_registry_for_tests();
  register_builtin_modules();
  const auto* module = Get("digital");
  ASSERT_TRUE(module);
  const std::string script = module->ExtraSchema();
  auto statements = db::splitSQLStatements(script);
  ASSERT_EQ(statements.size(), 37u);
  // Only statement ends carry ";", so no comment holds one.
  EXPECT_EQ(std::ranges::count(script, ';'), 37);
  EXPECT_TRUE(statements.front().starts_with("CREATE TABLE IF NOT EXISTS compat_rule ("));
  EXPECT_EQ(statements.back(), "CREATE INDEX IF NOT EXISTS idx_price_history_type ON price_history(price_type)");
  std::size_t tables = 0, indexes = 0;
  // Each statement must be a table or an index. Anything else, such as a leftover comment, is
  // reported on its own.
  for (const auto& s : statements) {
    EXPECT_FALSE(s.starts_with("--")) << s;
    if (s.starts_with("CREATE TABLE IF NOT EXISTS ")) {
      ++tables;
    } else if (s.starts_with("CREATE INDEX IF NOT EXISTS ") || s.starts_with("CREATE UNIQUE INDEX IF NOT EXISTS ")) {
      ++indexes;
    } else {
      ADD_FAILURE() << s;
    }
  }
  // 18 tables and 19 indexes make the 37 statements. The 18 match kTables.
  EXPECT_EQ(tables, 18u);
  EXPECT_EQ(indexes, 19u);

  // One whole-line comment before each table, four more inside the trade-in
  // order, and the one end-of-line comment behind `price_type`.
  std::size_t comment_lines = 0;
  std::size_t pos = 0;
  while (pos < script.size()) {
    auto end = script.find('\n', pos);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(pos, end - pos);
    // A whole-line comment is one whose first non-space characters are "--".
    auto first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, 2, "--") == 0) {
      ++comment_lines;
    } else if (line.find("--") != std::string::npos) {
      // Any other "--" must be the one trailing comment on the price_type column.
      EXPECT_TRUE(line.starts_with("    price_type TEXT NOT NULL, --")) << line;
    }
    // Moving one past the newline also moves past the end when the last line has none, which ends
    // the loop.
    pos = end + 1;
  }
  // 18 comments before the tables plus 4 inside the trade-in order.
  EXPECT_EQ(comment_lines, 22u);
  EXPECT_EQ(module->ExtraMigrations().size(), 17u);
  // Clears the registered modules again so later tests start from an empty registry.
  reset_registry_for_tests();
}

class DigitalBook : public DigitalBookTest {};

// A new digital book gets 19 categories with sort orders 1 to 19 and parent 0 each, in place of
// the single 默认分类.
TEST_F(DigitalBook, NewBookHasTheDigitalCategoriesAndRules) {
  const std::vector<std::string> names = {"CPU/处理器",    "主板",     "内存",        "固态硬盘", "机械硬盘",
                                          "显卡",          "电源",     "机箱",        "散热器",   "显示器",
                                          "键盘",          "鼠标",     "整机/笔记本", "手机",     "平板电脑",
                                          "智能手表/耳机", "网络设备", "打印/办公",   "其他配件"};
  std::vector<std::string> want;
  for (std::size_t i = 0; i < names.size(); ++i) want.push_back(names[i] + "|" + std::to_string(i + 1) + "|0");
  EXPECT_EQ(column_of(db(), "SELECT name || '|' || sort_order || '|' || parent_id FROM product_category ORDER BY id"),
            want);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_category WHERE name = '默认分类'").as_int(), 0);

  // Three rules, all active, with 4, 2 and 9 value pairs, which add up to the 15 checked next.
  EXPECT_EQ(column_of(db(),
                      "SELECT rule_name || '|' || source_type || '|' || target_type || '|' || match_field || "
                      "'|' || is_active || '|' || (SELECT COUNT(*) FROM compat_value v WHERE v.rule_id = r.id) "
                      "FROM compat_rule r ORDER BY id"),
            (std::vector<std::string>{"CPU-主板接口匹配|cpu|motherboard|interface_type|1|4",
                                      "主板-内存类型匹配|motherboard|memory|memory_type|1|2",
                                      "主板-机箱板型匹配|motherboard|case|form_factor|1|9"}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM compat_value").as_int(), 15);
  // The highest-id pair of rule 3, the case form-factor rule.
  EXPECT_EQ(scalar("SELECT source_value || '>' || target_value || ' ' || note FROM compat_value "
                   "WHERE rule_id = 3 ORDER BY id DESC LIMIT 1")
                .as_text(),
            "ITX>Full-Tower ITX主板装全塔机箱");
}

TEST_F(DigitalBook, OpeningAgainChangesNothing) {
  auto before = schema_of(db());
  // Migrating twice more must not add, alter or drop anything.
  books::psiMigrateDB(db(), "digital");
  books::psiMigrateDB(db(), "digital");
  EXPECT_EQ(schema_of(db()), before);
  auto tables = tables_of(db());
  for (const auto& t : kTables) EXPECT_NE(std::ranges::find(tables, t), tables.end()) << t;
  // The core tables carry the added columns.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM pragma_table_info('sales_order') WHERE name IN "
                   "('tax_mode', 'tax_rate', 'tax_amount', 'amount_without_tax')")
                .as_int(),
            4);
  // Migration does not seed the rules again; there are still three.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM compat_rule").as_int(), 3);
}

TEST_F(DigitalBook, GeneralBookHasNoneOfTheTables) {
  const auto path = (root() / "general.db").string();
  // The book is created for the general industry and then migrated as general.
  ASSERT_TRUE(books::psiInitDatabase(path, "测试公司", "general"));
  auto general = db::Database::open(path);
  ASSERT_TRUE(general);
  books::psiMigrateDB(**general, "general");
  auto tables = tables_of(**general);
  for (const auto& t : kTables) EXPECT_EQ(std::ranges::find(tables, t), tables.end()) << t;
  // Only the default category, none of the 19 digital ones.
  EXPECT_EQ(column_of(**general, "SELECT name FROM product_category"), std::vector<std::string>{"默认分类"});
  (*general)->close();
}

TEST_F(DigitalBook, OpeningBringsAnOlderSerialRegisterUpToDate) {
  // Rebuilds the register in an older shape with no imei2 column.
  exec("DROP TABLE sn_tracking");
  exec(
      "CREATE TABLE sn_tracking (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, "
      "sn TEXT NOT NULL, status TEXT DEFAULT 'in_stock')");
  exec("INSERT INTO sn_tracking (product_id, sn) VALUES (3, 'S1')");
  books::psiMigrateDB(db(), "digital");
  // The row survives the migration. imei2 reads as empty text, not NULL, since || with a NULL
  // would make the whole string NULL.
  EXPECT_EQ(scalar("SELECT sn || '|' || imei2 || '|' || status FROM sn_tracking").as_text(), "S1||in_stock");
}

TEST_F(DigitalBook, SeedingStopsAtARuleThatCannotBeWritten) {
  // Pairs that cannot be written are skipped; a rule that cannot be written
  // is the seeding's error, and nothing after it is written.
  exec("DROP TABLE compat_value");
  exec("DELETE FROM compat_rule");
  // With compat_value gone, every pair insert fails. Seeding still succeeds and writes the three
  // rules.
  ASSERT_TRUE(seed_book(db()));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM compat_rule").as_int(), 3);
  // Still 19 after seeding again, so the categories already present are not added twice.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_category").as_int(), 19);

  exec("DELETE FROM compat_rule");
  // Both the memory rule and the case rule have source_type motherboard. The second rule is the
  // first to be refused.
  exec(
      "CREATE TRIGGER no_memory_rule BEFORE INSERT ON compat_rule WHEN NEW.source_type = 'motherboard' "
      "BEGIN SELECT RAISE(ABORT, 'rule refused'); END");
  auto seeded = seed_book(db());
  ASSERT_FALSE(seeded);
  EXPECT_EQ(seeded.error().message, "rule refused");
  // Only the CPU rule was written, so seeding stopped at the refused rule and never reached the
  // case rule.
  EXPECT_EQ(column_of(db(), "SELECT rule_name FROM compat_rule"), std::vector<std::string>{"CPU-主板接口匹配"});
}

}  // namespace
}  // namespace orlu::industry::digital
