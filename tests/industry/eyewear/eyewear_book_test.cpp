// A new eyewear book: its tables, first categories and product presets, what
// a second opening leaves alone, and what the framework reports of the module.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/module_action_answer.h"
#include "books/book_schema.h"
#include "books/current_book.h"
#include "db/sql_split.h"
#include "industry/action_entry.h"
#include "industry/eyewear/eyewear.h"
#include "industry/eyewear/eyewear_book_fixture.h"
#include "industry/eyewear/schema.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// Reads the open book through db_ and turns every value into text, so each check compares plain
// strings whatever the column's type.
class EyewearBook : public EyewearBookTest {
 protected:
  // The first column of every row, as text.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    auto rows = db_->Query(sql);
    // A failed query is recorded as a failure, but the helper still returns an empty list, so the
    // caller's own comparison also fails instead of the run stopping.
    EXPECT_TRUE(rows) << sql << ": " << (rows ? "" : rows.error().message);
    if (rows) {
      for (const auto& row : *rows) out.push_back(row.at(0).as_text());
    }
    return out;
  }
  std::string value(const std::string& sql) {
    auto rows = column(sql);
    // "<no row>" cannot equal any expected count or name, so a query that finds nothing fails the
    // check and shows a readable value.
    return rows.empty() ? "<no row>" : rows.front();
  }
  // The error text of a statement expected to fail, empty when it succeeded.
  std::string failure_of(const std::string& sql) {
    // Runs the statement without parameters; success gives "", so callers compare against "" for a
    // success or search the text for a constraint word.
    auto done = db_->Exec(sql);
    return done ? "" : done.error().message;
  }
  // Every schema object with its definition and every table's row count.
  std::vector<std::string> snapshot() {
    // ifnull keeps objects that have no SQL text, such as SQLite's automatic indexes, in the list
    // instead of dropping their whole line.
    auto out = column("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name");
    // Tables whose names begin with sqlite_ are internal to SQLite and are left out; each
    // remaining name is quoted before it is counted.
    for (const auto& table :
         column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
      out.push_back(table + " " + value("SELECT COUNT(*) FROM \"" + table + "\""));
    }
    // Equal snapshots prove the schema and the row counts are unchanged, not that no row's
    // contents changed.
    return out;
  }
};

// The 21 tables in the order the schema script creates them; the split check compares the parsed
// names to this list exactly, so a reordered script fails it.
const std::vector<std::string> kTables = {
    "product_sku",          "stock_sku",
    "stock_sku_log",        "prescription",
    "processing_order",     "processing_order_item",
    "outsource_tracking",   "package",
    "member_card",          "member_card_log",
    "customer_eyewear",     "member_visit",
    "stock_alert_config",   "gsp_supplier_cert",
    "gsp_product_reg",      "gsp_receiving_check",
    "gsp_dispatch_check",   "gsp_maintenance",
    "gsp_temp_humidity",    "gsp_adverse_event",
    "vision_function_exam",
};

TEST(EyewearSchema, SplitsIntoTheTablesEachFollowedByItsIndexes) {
  auto statements = db::splitSQLStatements(schema_script());
  // 43 statements = 21 tables + 18 plain indexes + 4 unique indexes; the loop below checks that
  // breakdown and fails on any other statement kind.
  ASSERT_EQ(statements.size(), 43u);
  EXPECT_TRUE(statements.front().starts_with("CREATE TABLE IF NOT EXISTS product_sku")) << statements.front();
  EXPECT_TRUE(statements.back().starts_with("CREATE INDEX IF NOT EXISTS idx_vision_exam_customer"))
      << statements.back();
  std::vector<std::string> tables;
  int indexes = 0;
  int unique = 0;
  for (const auto& s : statements) {
    constexpr std::string_view kCreateTable = "CREATE TABLE IF NOT EXISTS ";
    if (s.starts_with(kCreateTable)) {
      auto name = s.substr(kCreateTable.size());
      // The name ends at the first space or "(", so "product_sku (" and "product_sku(" both give
      // "product_sku".
      tables.push_back(name.substr(0, name.find_first_of(" (")));
    } else if (s.starts_with("CREATE INDEX IF NOT EXISTS ")) {
      ++indexes;
    } else if (s.starts_with("CREATE UNIQUE INDEX IF NOT EXISTS ")) {
      ++unique;
    } else {
      ADD_FAILURE() << s;
    }
    // The comments, the one with a full-width "；" among them, are gone.
    EXPECT_EQ(s.find("--"), std::string::npos) << s;
    EXPECT_EQ(s.find("；"), std::string::npos) << s;
  }
  EXPECT_EQ(tables, kTables);
  EXPECT_EQ(indexes, 18);
  EXPECT_EQ(unique, 4);
  // The raw script does contain "；", so its absence from the split statements shows the splitter
  // removed the comments rather than the script never having any.
  EXPECT_NE(schema_script().find("；"), std::string::npos);
}

TEST_F(EyewearBook, HasTheTablesAndTheAddedColumns) {
  for (const auto& table : kTables) {
    EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'"), "1")
        << table;
  }
  // Five named indexes, each on a column that must be unique or looked up often, exist in the
  // opened book.
  EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('idx_rx_no', "
                  "'idx_processing_order_no', 'idx_gsp_reg_no', 'idx_adverse_event_no', 'idx_vision_exam_customer')"),
            "5");
  // Every migration has run: the column each one adds, or the index it
  // creates, is there.
  for (const auto& stmt : schema_migrations()) {
    // Each migration is either an index creation or an ALTER TABLE ... ADD COLUMN; the index name
    // is the text up to the next space.
    constexpr std::string_view kCreateIndex = "CREATE INDEX IF NOT EXISTS ";
    if (stmt.starts_with(kCreateIndex)) {
      auto index = stmt.substr(kCreateIndex.size());
      index = index.substr(0, index.find(' '));
      EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '" + index + "'"), "1")
          << stmt;
      continue;
    }
    // Any other statement is read as "ALTER TABLE t ADD COLUMN c TYPE ...", giving table t and
    // column c; a statement of another shape yields garbage names and a zero count.
    auto table = stmt.substr(std::string("ALTER TABLE ").size());
    table = table.substr(0, table.find(' '));
    auto column_name = stmt.substr(stmt.find("ADD COLUMN ") + std::string("ADD COLUMN ").size());
    column_name = column_name.substr(0, column_name.find(' '));
    EXPECT_EQ(value("SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column_name + "'"), "1")
        << stmt;
  }
  EXPECT_EQ(value("SELECT dflt_value FROM pragma_table_info('prescription') WHERE name = 'rx_type'"), "'frame'");
}

TEST_F(EyewearBook, StartsWithTheSixteenCategoriesOnly) {
  // Ordered by sort_order and then id, so the front and back names are fixed even if two rows
  // share a sort_order.
  auto names = column("SELECT name FROM product_category ORDER BY sort_order, id");
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names.front(), "镜片/非球面");
  EXPECT_EQ(names[4], "镜片/偏光/染色");
  EXPECT_EQ(names.back(), "验光设备/工具");
  // The sort_order values must run 1 to 16 with no gap or repeat.
  EXPECT_EQ(column("SELECT sort_order FROM product_category ORDER BY sort_order"),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15",
                                      "16"}));
  // No default category is created, and every category sits at the top level (parent_id 0).
  EXPECT_EQ(value("SELECT COUNT(*) FROM product_category WHERE name = '默认分类' OR parent_id <> 0"), "0");
}

TEST_F(EyewearBook, StartsWithEveryPresetUnderItsOwnCode) {
  auto codes = column("SELECT code FROM product ORDER BY id");
  ASSERT_EQ(codes.size(), 37u);
  // Codes follow id order with four digits: i = 0 gives P0001 and i = 36 gives P0037.
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], fmt::format("P{:04d}", i + 1));
  // Each one in the category of its name.
  EXPECT_EQ(value("SELECT COUNT(*) FROM product p LEFT JOIN product_category c ON c.id = p.category_id "
                  "WHERE c.id IS NULL"),
            "0");
  // Every preset is active, tracks stock and has no purchase price.
  EXPECT_EQ(value("SELECT COUNT(*) FROM product WHERE status <> 1 OR track_stock <> 1 OR purchase_price <> 0"), "0");
  struct Case {
    const char* code;
    const char* row;
  };
  const Case cases[] = {
      {"P0001", "蔡司 A系列 1.60 非球面|镜片/非球面|1.60|片|680.0"},
      {"P0014", "暴龙 BJ6098 太阳镜|镜架/太阳镜|偏光|副|698.0"},
      {"P0033", "海昌 星眸 月抛|隐形眼镜/月抛|2片 彩色|盒|68.0"},
      {"P0037", "视康 舒适氧 双周抛|隐形眼镜/双周抛|6片|盒|148.0"},
  };
  for (const auto& c : cases) {
    // The row is built as name|category|spec|unit|sale_price, and a real price is rendered with
    // its decimal, for example 680.0.
    EXPECT_EQ(value(fmt::format("SELECT p.name || '|' || c.name || '|' || p.spec || '|' || p.unit || '|' || "
                                "p.sale_price FROM product p JOIN product_category c ON c.id = p.category_id "
                                "WHERE p.code = '{}'",
                                c.code)),
              c.row);
  }
}

TEST_F(EyewearBook, PresetsSeededAgainTakeTheNextFreeCodes) {
  // Taking P0039 away from the first preset forces the second seeding to skip that code.
  ASSERT_EQ(failure_of("UPDATE product SET code = 'P0039' WHERE id = 1"), "");
  seedBrandPresets(db());
  // Seeding again adds all 37 presets a second time (37 + 37 = 74) and gives each a code no other
  // product uses.
  EXPECT_EQ(value("SELECT COUNT(*) FROM product"), "74");
  EXPECT_EQ(value("SELECT COUNT(DISTINCT code) FROM product WHERE code <> ''"), "74");
  EXPECT_EQ(value("SELECT code FROM product WHERE id = 38"), "P0038");
  // Id 38 gets P0038, but P0039 is already taken by id 1, so id 39 moves on to P0040.
  EXPECT_EQ(value("SELECT code FROM product WHERE id = 39"), "P0040");
}

TEST_F(EyewearBook, OpeningAgainChangesNothing) {
  auto before = snapshot();
  // A second and a third migration of the same book add no objects and no rows, so seeding does
  // not repeat on reopening.
  books::psiMigrateDB(db(), "eyewear");
  EXPECT_EQ(snapshot(), before);
  books::psiMigrateDB(db(), "eyewear");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(EyewearBook, UniqueRowsAreRefused) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"INSERT INTO stock_alert_config (product_id) VALUES (1)",
       "INSERT INTO stock_alert_config (product_id, alert_mode) VALUES (1, 'sku')"},
      {"INSERT INTO customer_eyewear (customer_id) VALUES (7)",
       "INSERT INTO customer_eyewear (customer_id, gender) VALUES (7, 'female')"},
      {"INSERT INTO product_sku (product_id, attr1_value, attr2_value, attr3_value) VALUES (1, '-1.00', '-0.50', '')",
       "INSERT INTO product_sku (product_id, attr1_value, attr2_value, attr3_value, barcode) "
       "VALUES (1, '-1.00', '-0.50', '', 'B')"},
      {"INSERT INTO stock_sku (product_id, sku_id, warehouse_id) VALUES (1, 5, 1)",
       "INSERT INTO stock_sku (product_id, sku_id, warehouse_id) VALUES (2, 5, 1)"},
      {"INSERT INTO prescription (rx_no, customer_id, rx_date) VALUES ('RX1', 1, '2024-05-01')",
       "INSERT INTO prescription (rx_no, customer_id, rx_date) VALUES ('RX1', 2, '2024-05-02')"},
      {"INSERT INTO processing_order (order_no, order_date) VALUES ('JG1', '2024-05-01')",
       "INSERT INTO processing_order (order_no, order_date) VALUES ('JG1', '2024-05-02')"},
      {"INSERT INTO gsp_product_reg (product_id, reg_no) VALUES (1, 'R1')",
       "INSERT INTO gsp_product_reg (product_id, reg_no) VALUES (2, 'R1')"},
      {"INSERT INTO gsp_adverse_event (report_no, event_date) VALUES ('AE1', '2024-05-01')",
       "INSERT INTO gsp_adverse_event (report_no, event_date) VALUES ('AE1', '2024-05-02')"},
  };
  for (const auto& c : cases) {
    // The first insert must succeed; otherwise the second one's failure would prove nothing about
    // uniqueness.
    ASSERT_EQ(failure_of(c.first), "") << c.first;
    // Each second row differs from the first only in columns outside the unique key (alert_mode,
    // gender, barcode, product_id, a date), so the refusal shows those columns are not part of the
    // key.
    EXPECT_NE(failure_of(c.second).find("UNIQUE constraint failed"), std::string::npos) << c.second;
  }
  // Another value of one attribute is another SKU.
  EXPECT_EQ(failure_of("INSERT INTO product_sku (product_id, attr1_value, attr2_value, attr3_value) "
                       "VALUES (1, '-1.00', '-0.50', '+1.00')"),
            "");
}

TEST_F(EyewearBook, SkuNeedsItsFirstValueEvenEmpty) {
  // attr1_value is NOT NULL with no default, so omitting it fails even when an attribute name is
  // given.
  EXPECT_NE(failure_of("INSERT INTO product_sku (product_id, attr1_name) VALUES (1, 'SPH')").find("NOT NULL"),
            std::string::npos);
  ASSERT_EQ(failure_of("INSERT INTO product_sku (product_id, attr1_value) VALUES (2, '')"), "");
  // The other attribute values default to '', status defaults to 1, and created_at is filled with
  // a 19-character timestamp such as "YYYY-MM-DD HH:MM:SS".
  EXPECT_EQ(value("SELECT attr1_value || '|' || attr2_value || '|' || status || '|' || length(created_at) "
                  "FROM product_sku WHERE product_id = 2"),
            "||1|19");
}

TEST_F(EyewearBook, CurrentIndustryDescribesTheModule) {
  auto out = current_industry(BookView{db_, "eyewear"});
  ASSERT_TRUE(out) << out.error().message;
  Json data = *out;
  EXPECT_EQ(data["industry_type"], "eyewear");
  EXPECT_EQ(data["industry_name"], "眼镜光学");
  EXPECT_EQ(data["industry_icon"], "Glasses");
  EXPECT_EQ(data["product_mode"], "matrix");
  // The first attribute's options are stored as one JSON text string, not as an array.
  ASSERT_EQ(data["product_attrs"].size(), 31u);
  EXPECT_EQ(data["product_attrs"][0], Json({{"key", "product_type"},
                                            {"label", "商品类型"},
                                            {"type", "select"},
                                            {"required", false},
                                            {"options", R"(["lens","frame","contact_lens","accessory"])"}}));
  EXPECT_EQ(data["product_attrs"][1],
            Json({{"key", "brand"}, {"label", "品牌"}, {"type", "text"}, {"required", false}}));
  std::vector<std::string> keys;
  for (const auto& item : data["menus"]) keys.push_back(item["key"].get<std::string>());
  std::vector<std::string> own;
  // The module's own 19 menu items come first, in MenuItems order; the framework's menus follow,
  // beginning with batch_stock.
  for (const auto& item : EyewearPlugin().MenuItems()) own.push_back(item.key);
  ASSERT_EQ(own.size(), 19u);
  ASSERT_GT(keys.size(), 19u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 19), own);
  EXPECT_EQ(keys[19], "batch_stock");
  // Index 18 is the last of the module's own items.
  EXPECT_EQ(data["menus"][18], Json({{"key", "eyewear_report"},
                                     {"label", "行业报表"},
                                     {"icon", "PieChart"},
                                     {"group", "统计分析"},
                                     {"sort", 70}}));
}

TEST_F(EyewearBook, UnknownNamesAnswerAsSent) {
  // Names are matched exactly: case is not folded and a trailing space is not trimmed, and the
  // message echoes the name byte for byte, even when it is empty.
  for (const char* name : {"getlensmatrix", "Foo", "", "GETLENSMATRIX "}) {
    auto out = module_action_answer(run_action(BookView{db_, "eyewear"}, name, "{}"));
    EXPECT_FALSE(out.success) << name;
    EXPECT_EQ(out.message, std::string("未知方法: ") + name);
    EXPECT_TRUE(out.data.is_null()) << name;
  }
  // Reached from a book of another industry by writing the type first.
  auto out = module_action_answer(run_action(BookView{db_, "general"}, "eyewear.Foo", "not json"));
  EXPECT_EQ(out.message, "未知方法: Foo");
}

TEST(EyewearSeeds, AlwaysSucceed) {
  orlu::testing::TempDir dir;
  auto opened = db::Database::open((dir.path() / "empty.db").string());
  ASSERT_TRUE(opened);
  // Neither categories nor products exist: every statement fails and is passed over.
  EXPECT_TRUE(EyewearPlugin().ExtraSeeds(**opened));
  (*opened)->close();
}

}  // namespace
}  // namespace orlu::industry::eyewear
