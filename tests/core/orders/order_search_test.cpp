// The keyword search of the order lists: the trigram indexes and the scan
// answer the same orders, and the indexes follow every change of the orders
// and partners.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/orders/order_flow.h"
#include "core/orders/order_records.h"
#include "core/orders/sales_orders.h"
#include "db/search_index.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using order_flow::KeywordMatch;
using testing::succeeded;

// Seeds twelve partners and ten order numbers. Each number becomes one sales order and one
// purchase order for the same partner, and two more sales orders have no usable partner, so every
// search runs over both sides of the partner join.
class OrderSearch : public testing::OrderBookTest {
 protected:
  void SetUp() override {
    OrderBookTest::SetUp();
    for (const char* name : {"客户甲", "Alpha Trading", "ALPHA trading", "百分之%公司", "下划_线", "反斜\\杠",
                             "Ärger GmbH", "ärger gmbh", "He said \"hi\"", "O'Brien", "\u212Aelvin", "kelvin"}) {
      partners_.push_back(exec("INSERT INTO partner (code, name) VALUES ('', ?)", {name}));
    }
    const char* numbers[] = {"SO20250314001", "so20250314002", "SO20250315001", "X%Y_Z", "测试单号一二三",
                             "PO-ABC",        "abc\\def",      "NEAR AND OR",   "a*b",   "\"q\""};
    int i = 0;
    for (const char* number : numbers) {
      // Partners are handed out by position: number 3, X%Y_Z, goes to partner 3, 百分之%公司. With ten
      // numbers, the last two partners get no order.
      const std::int64_t party = partners_[static_cast<std::size_t>(i) % partners_.size()];
      exec("INSERT INTO sales_order (order_no, order_date, customer_id) VALUES (?, '2025-03-14', ?)", {number, party});
      exec("INSERT INTO purchase_order (order_no, order_date, supplier_id) VALUES (?, '2025-03-14', ?)",
           {number, party});
      ++i;
    }
    // An order without a party and one whose party is gone.
    exec("INSERT INTO sales_order (order_no, order_date, customer_id) VALUES ('SO-NOBODY', '', 0)");
    // Only its number can match SO-GONE, since 987654 names no partner row in this book.
    exec("INSERT INTO sales_order (order_no, order_date, customer_id) VALUES ('SO-GONE', '', 987654)");
  }

  // Runs one search in the given mode and answers the ids in the order the search returns them, so
  // comparisons also check the ordering; a failed search fails the test and answers no ids.
  template <class Order>
  std::vector<std::int64_t> ids(const order_flow::OrderKind& kind, const std::string& keyword, KeywordMatch how) {
    auto r = order_flow::find_orders<Order>(db(), kind, keyword, how);
    EXPECT_TRUE(succeeded(r));
    std::vector<std::int64_t> out;
    if (r) {
      for (const auto& o : *r) out.push_back(o.id);
    }
    return out;
  }
  std::vector<std::int64_t> sales(const std::string& keyword, KeywordMatch how = KeywordMatch::kAuto) {
    return ids<PsiSalesOrder>(order_flow::kSales, keyword, how);
  }
  // Builds the expected answer straight in SQL over the same join, newest id first, for the checks
  // that pin down what the scan matches.
  std::vector<std::int64_t> order_ids(const char* where) {
    std::vector<std::int64_t> out;
    auto rows = db().Query(std::string("SELECT o.id FROM sales_order o LEFT JOIN partner pt ON pt.id = o.customer_id "
                                       "WHERE ") +
                           where + " ORDER BY o.id DESC");
    EXPECT_TRUE(rows);
    for (const auto& r : *rows) out.push_back(r.get_int(0));
    return out;
  }

  // Every keyword answers the same orders by the indexes as by the scan.
  void expect_paths_agree() {
    // The keywords mix case variants, the LIKE signs % and _, backslashes, quotes, words and signs
    // a full-text query could read as operators, text under three characters, blanks, non-ASCII
    // text and bytes that are not well-formed UTF-8. "a\xFF" "bc" is split in two because a hex
    // escape would otherwise take b and c as more hex digits.
    const char* keywords[] = {
        "so20250314001",
        "XSO20250314001",
        "",
        "SO2",
        "so2",
        "sO20250314",
        "0314",
        "20250315001",
        "%",
        "%%",
        "_",
        "X%Y",
        "x%y_z",
        "%Y_",
        "Y_Z",
        "\\",
        "c\\d",
        "\\de",
        "测试",
        "测试单",
        "单号一二三",
        "客户甲",
        "客户",
        "百分之%",
        "之%公",
        "_线",
        "下划_",
        "反斜\\",
        "alpha",
        "ALPHA TR",
        "pha trad",
        "Ärger",
        "ärger",
        "ÄRGER",
        "rger",
        "RGER G",
        "\u212Aelv",
        "kelv",
        "KELVIN",
        "\"hi\"",
        "id \"",
        "\"q",
        "O'Bri",
        "'",
        "NEAR",
        "near and",
        "AND OR",
        "a*b",
        "*",
        "   ",
        "abc",
        "ABC\\",
        "-ABC",
        "none-such",
        "SO-GONE",
        "SO-NOBODY",
        "gone",
        "\xE6\xB5",
        "a\xFF"
        "bc",
    };
    for (const char* keyword : keywords) {
      SCOPED_TRACE(keyword);
      // The scan is the reference: the index path and the automatic choice must give the same ids
      // in the same order, for sales and for purchases alike.
      const auto scanned = sales(keyword, KeywordMatch::kScan);
      EXPECT_EQ(sales(keyword, KeywordMatch::kIndex), scanned);
      EXPECT_EQ(sales(keyword, KeywordMatch::kAuto), scanned);
      EXPECT_EQ(ids<PsiPurchaseOrder>(order_flow::kPurchase, keyword, KeywordMatch::kIndex),
                ids<PsiPurchaseOrder>(order_flow::kPurchase, keyword, KeywordMatch::kScan));
    }
  }

  std::vector<std::int64_t> partners_;
};

TEST_F(OrderSearch, IndexAndScanAnswerTheSameOrders) {
  expect_paths_agree();

  // What the scan answers: A to Z in either case, "%", "_" and the backslash
  // literally, other letters exactly.
  EXPECT_EQ(sales("so2025031"), order_ids("o.order_no IN ('SO20250314001', 'so20250314002', 'SO20250315001')"));
  // X%Y_Z belongs to 百分之%公司, so both conditions point at the same order; % is matched only where
  // it literally appears.
  EXPECT_EQ(sales("%"), order_ids("o.order_no = 'X%Y_Z' OR pt.name = '百分之%公司'"));
  // 下划_线 owns the order numbered 测试单号一二三, so _ finds that order through the partner and X%Y_Z
  // through the number.
  EXPECT_EQ(sales("_"), order_ids("o.order_no = 'X%Y_Z' OR pt.name = '下划_线'"));
  EXPECT_EQ(sales("\\"), order_ids("o.order_no = 'abc\\def' OR pt.name = '反斜\\杠'"));
  EXPECT_EQ(sales("alpha trading"), order_ids("pt.name IN ('Alpha Trading', 'ALPHA trading')"));
  EXPECT_EQ(sales("ärger"), order_ids("pt.name = 'ärger gmbh'"));
  EXPECT_EQ(sales("kelvin"), order_ids("pt.name = 'kelvin'"));
  EXPECT_TRUE(sales("none-such").empty());
}

// indexed_candidates answers no value when the index cannot be used, which sends the search to the
// scan. The limit counts characters, not bytes: 测试单 passes as three characters, two spaces plus a
// also pass, and 测试 fails as two. The escaped byte cases get no lookup either.
TEST_F(OrderSearch, TheIndexIsLookedUpForThreeCharactersOrMore) {
  struct Case {
    const char* keyword;
    bool indexed;
  };
  const Case cases[] = {
      {"SO2", true},
      {"测试单", true},
      {"  a", true},
      {"SO", false},
      {"测试", false},
      {"", false},
      {"\xE6\xB5\x8B\xE8", false},
      {"ab\xC0\x80", false},
      {"\xED\xA0\x80xyz", false},
      {"a\xFF"
       "bc",
       false},
  };
  for (const auto& c : cases) {
    auto found = order_flow::indexed_candidates(db(), order_flow::kSales, c.keyword, 0);
    EXPECT_EQ(found.has_value(), c.indexed) << c.keyword;
  }
  // The candidates hold every order the scan finds.
  auto found = order_flow::indexed_candidates(db(), order_flow::kSales, "客户甲", 0);
  ASSERT_TRUE(found);
  for (auto id : sales("客户甲", KeywordMatch::kScan)) EXPECT_NE(std::ranges::find(*found, id), found->end()) << id;
  // Without the indexes the search still answers, by the scan.
  exec("DROP TABLE sales_order_search");
  EXPECT_FALSE(order_flow::indexed_candidates(db(), order_flow::kSales, "SO2", 0));
  EXPECT_EQ(sales("SO2"), sales("SO2", KeywordMatch::kScan));
  EXPECT_FALSE(sales("SO2").empty());
}

TEST_F(OrderSearch, TheListReadsOnlyTheCandidates) {
  for (const auto* kind : {&order_flow::kSales, &order_flow::kPurchase}) {
    auto filter = order_flow::keyword_filter(db(), *kind, "客户甲", KeywordMatch::kAuto);
    // The header select, WHERE 1 = 1, the keyword filter and the newest-first 200-row tail make up
    // the list read whose plan is checked. Orders must be fetched by integer primary key, the
    // number search table and partner_search scanned, and the customer or supplier index used.
    auto rows = db().Query("EXPLAIN QUERY PLAN " + std::string(kind->header_select) + " WHERE 1 = 1" + filter.sql +
                               " ORDER BY o.id DESC LIMIT 200",
                           filter.params);
    ASSERT_TRUE(rows) << rows.error().message;
    std::string plan;
    for (const auto& r : *rows) plan += r.get_text("detail") + "\n";
    EXPECT_NE(plan.find("SEARCH o USING INTEGER PRIMARY KEY"), std::string::npos) << plan;
    EXPECT_NE(plan.find(std::string("SCAN ") + std::string(kind->number_search.search_table)), std::string::npos)
        << plan;
    EXPECT_NE(plan.find("SCAN partner_search"), std::string::npos) << plan;
    EXPECT_NE(plan.find(kind == &order_flow::kSales ? "idx_sales_order_customer" : "idx_purchase_order_supplier"),
              std::string::npos)
        << plan;
  }
}

TEST_F(OrderSearch, TheIndexesFollowEveryChange) {
  // Renamed partners, renumbered, replaced and deleted orders, deleted partners.
  exec("UPDATE partner SET name = 'Renamed 新名' WHERE name = '客户甲'");
  exec("UPDATE sales_order SET order_no = 'SO-RENUMBERED' WHERE order_no = 'SO20250314001'");
  exec("UPDATE purchase_order SET order_no = 'PO-RENUMBERED' WHERE order_no = 'SO20250314001'");
  exec("DELETE FROM sales_order WHERE order_no = 'so20250314002'");
  exec("DELETE FROM partner WHERE name = 'kelvin'");
  const auto replaced = scalar("SELECT id FROM sales_order WHERE order_no = 'PO-ABC'").as_int();
  // INSERT OR REPLACE takes the old row away and stores a new one under the same id, and the id
  // update below moves an order to a new id; each must leave the indexes agreeing with the scan.
  exec("INSERT OR REPLACE INTO sales_order (id, order_no, order_date, customer_id) VALUES (?, 'SO-REPLACED', '', 0)",
       {replaced});
  exec("UPDATE sales_order SET id = 5000 WHERE order_no = 'X%Y_Z'");
  expect_paths_agree();
  EXPECT_EQ(sales("renamed").size(), 1u);
  EXPECT_TRUE(sales("客户甲").empty());
  EXPECT_EQ(sales("RENUMBERED"), order_ids("o.order_no = 'SO-RENUMBERED'"));
  EXPECT_TRUE(sales("PO-ABC").empty());
  EXPECT_EQ(sales("REPLACED"), std::vector<std::int64_t>{replaced});
  // X%Y_Z is found under its new id 5000, so the index follows a changed row id.
  EXPECT_EQ(sales("X%Y"), std::vector<std::int64_t>{5000});

  // The saves of the program keep them as well.
  const std::int64_t product = add_product("螺丝");
  PsiSalesOrder order;
  order.customer_name = "新客户Zeta";
  order.items = std::vector<PsiSalesOrderItem>{testing::sales_line(product, 1, 1)};
  auto saved = save_sales_order(db(), order);
  ASSERT_TRUE(succeeded(saved));
  const std::int64_t id = saved->row.id;
  // Lowercase zeta finds the new order by its customer's name, and after the deletion it finds
  // nothing.
  EXPECT_EQ(sales("zeta"), std::vector<std::int64_t>{id});
  EXPECT_EQ(sales(saved->row.order_no), std::vector<std::int64_t>{id});
  ASSERT_TRUE(succeeded(delete_sales_order(db(), id)));
  EXPECT_TRUE(sales("zeta").empty());
}

TEST_F(OrderSearch, TheMigrationMakesTheIndexesOnceAndMendsThemWhenPartlyMissing) {
  // A book that has them: the schema is left as it is and the indexes keep
  // their rows.
  const auto objects = db::search_index_objects();
  // Fourteen named schema objects make up the indexes. An unchanged schema_version shows that no
  // schema change ran, and unchanged segment ids show that the index data was not rebuilt.
  EXPECT_EQ(objects.size(), 14u);
  const std::string version = scalar("PRAGMA schema_version").as_text();
  const std::string segments = scalar("SELECT group_concat(id) FROM sales_order_search_data").as_text();
  db::psi_ensure_search_indexes(db());
  EXPECT_EQ(scalar("PRAGMA schema_version").as_text(), version);
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM sales_order_search_data").as_text(), segments);

  // A missing trigger: everything is made anew and filled from the rows, so
  // that changes made meanwhile are found.
  exec("DROP TRIGGER trg_partner_search_update");
  // This rename happens while the update trigger is gone, so only a rebuild from the rows lets
  // omega find the order.
  exec("UPDATE partner SET name = 'Omega 客户' WHERE name = '客户甲'");
  db::psi_ensure_search_indexes(db());
  for (const auto& name : objects) {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = ?", {name}).as_int(), 1) << name;
  }
  EXPECT_FALSE(sales("omega").empty());
  EXPECT_TRUE(sales("客户甲").empty());
  expect_paths_agree();
  // The rebuilt sales index holds exactly one row per sales order.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales_order_search").as_int(),
            scalar("SELECT COUNT(*) FROM sales_order").as_int());
}

}  // namespace
}  // namespace orlu::core
