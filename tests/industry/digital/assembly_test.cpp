// Assembly orders: numbering and profit at the save, the lock on completed
// orders, the list with its lines, and the completion's moves and serial
// numbers.
#include "industry/digital/assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

// Parts 1 and 2 start with 5 units each in warehouse 1, at costs 2500 and 300. Product 9 is the
// machine and starts with no stock.
class DigitalAssembly : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(1, "i7-14700K", 2999);
    product(2, "DDR5 16G", 399);
    product(9, "整机 A", 6999);
    stock_row(1, 1, 5, 2500);
    stock_row(2, 1, 5, 300);
  }
  // An order of one unit of part 1 and two of part 2 in warehouse 1.
  static Json order(Json extra = Json::object()) {
    // The profit of 999 is sent only to show that it is ignored. The save computes 3800 - 3100 =
    // 700, where 3100 = 2500 + 2 * 300.
    Json o{{"warehouse_id", 1},
           {"total_cost", 3100},
           {"sale_price", 3800},
           {"profit", 999},
           {"items",
            {{{"product_id", 1}, {"component_type", "cpu"}, {"quantity", 1}, {"cost_price", 2500}, {"amount", 2500}},
             {{"product_id", 2}, {"component_type", "ram"}, {"quantity", 2}, {"cost_price", 300}, {"amount", 600}}}}};
    // Top-level keys from extra replace the defaults, including "items" as a whole.
    o.update(extra);
    return o;
  }
  // On a refusal this records a test failure and answers 0.
  std::int64_t save(const Json& params) {
    auto saved = call("SaveAssemblyOrder", params);
    EXPECT_TRUE(saved.success) << saved.message;
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  // A saved order is 1 (draft), and a completed one is 2.
  std::int64_t status_of(std::int64_t id) {
    return scalar("SELECT status FROM assembly_order WHERE id = ?", {id}).as_int();
  }
};

// The number is "ZZ", the fixture's day 2026-03-15 and a three-digit sequence for that day. With
// no date or mode given, the order takes today's date and "sell". The stored profit reads back as
// a real number.
TEST_F(DigitalAssembly, ANewOrderIsNumberedForTodayWithItsProfitComputed) {
  auto saved = call("SaveAssemblyOrder", order());
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  EXPECT_EQ(saved.data["order_no"], "ZZ20260315001");
  EXPECT_EQ(saved.data["assembly_date"], "2026-03-15");
  EXPECT_EQ(saved.data["mode"], "sell");
  EXPECT_EQ(saved.data["profit"], 700.0);
  const std::int64_t id = saved.data["id"].get<std::int64_t>();
  EXPECT_EQ(scalar("SELECT order_no || '|' || assembly_date || '|' || mode || '|' || profit || '|' || status "
                   "FROM assembly_order WHERE id = ?",
                   {id})
                .as_text(),
            "ZZ20260315001|2026-03-15|sell|700.0|1");
  EXPECT_EQ(count("assembly_order_item"), 2);

  // A given date stays; the next order of the day follows on.
  auto second = call("SaveAssemblyOrder", order({{"assembly_date", "2026-03-01"}, {"mode", "stock"}}));
  ASSERT_TRUE(second.success);
  EXPECT_EQ(second.data["order_no"], "ZZ20260315002");
  EXPECT_EQ(second.data["assembly_date"], "2026-03-01");
  EXPECT_EQ(second.data["mode"], "stock");
}

// Saving with an id rewrites the header and replaces all of its lines. The profit is 3000 - 3100 =
// -100, because the total_cost sent, not the lines, fixes the cost.
TEST_F(DigitalAssembly, SavingADraftReplacesItsLinesAndACompletedOrderIsLocked) {
  const std::int64_t id = save(order());
  Json update = order({{"id", id},
                       {"order_no", "ZZ20260315001"},
                       {"sale_price", 3000},
                       {"remark", "改配"},
                       {"items", {{{"product_id", 2}, {"quantity", 1}, {"cost_price", 300}, {"sn", "M-1"}}}}});
  auto saved = call("SaveAssemblyOrder", update);
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.data["profit"], -100.0);
  EXPECT_EQ(scalar("SELECT remark || '|' || profit FROM assembly_order WHERE id = ?", {id}).as_text(), "改配|-100.0");
  EXPECT_EQ(scalar("SELECT group_concat(product_id || ':' || sn) FROM assembly_order_item WHERE order_id = ?", {id})
                .as_text(),
            "2:M-1");

  // After completion any save of the order is refused, and neither its remark nor its single line
  // changes.
  ASSERT_TRUE(call("CompleteAssembly", Json{{"id", id}}).success);
  update["remark"] = "再改";
  auto locked = call("SaveAssemblyOrder", update);
  EXPECT_FALSE(locked.success);
  EXPECT_EQ(locked.message, "已完成的单据不可修改");
  EXPECT_EQ(scalar("SELECT remark FROM assembly_order WHERE id = ?", {id}).as_text(), "改配");
  EXPECT_EQ(count("assembly_order_item"), 1);

  // An id without an order takes no lines.
  auto missing = call("SaveAssemblyOrder", order({{"id", id + 5}}));
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.message, "组装单不存在");
  EXPECT_EQ(count("assembly_order_item"), 1);
}

// Strict reading refuses bad JSON and numbers sent as text, with the decoder's text after the
// prefix. When the second line's insert fails, the header and the first line are undone as well.
TEST_F(DigitalAssembly, SavingRefusesWhatItCannotReadAndAFailingLineWritesNothing) {
  for (const std::string& params : {std::string("not json"), std::string(R"({"items":[{"quantity":"2"}]})"),
                                    std::string(R"({"sale_price":"10"})")}) {
    auto answer = call("SaveAssemblyOrder", params);
    EXPECT_FALSE(answer.success);
    EXPECT_TRUE(answer.message.starts_with("参数解析失败: ")) << answer.message;
    EXPECT_GT(answer.message.size(), std::string("参数解析失败: ").size());
  }
  refuse_inserts("assembly_order_item", "component_type", "boom");
  Json bad = order();
  bad["items"][1]["component_type"] = "boom";
  auto refused = call("SaveAssemblyOrder", bad);
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.contains("refused by test")) << refused.message;
  EXPECT_EQ(count("assembly_order"), 0);
  EXPECT_EQ(count("assembly_order_item"), 0);
}

// Completion takes each part out at its recorded cost, leaving 5 - 1 = 4 and 5 - 2 = 3. It writes
// one outgoing journal row per line and marks the known serial as assembled under this order. The
// unknown serial UNKNOWN-1 is not registered.
TEST_F(DigitalAssembly, CompletionTakesThePartsOutOnceAndMarksTheirSerialNumbers) {
  serial("CPU-1", 1, "in_stock", 1);
  Json o = order();
  o["items"][0]["sn"] = "CPU-1";
  o["items"][1]["sn"] = "UNKNOWN-1";
  const std::int64_t id = save(o);
  const std::int64_t registered = count("sn_tracking");

  auto done = call("CompleteAssembly", Json{{"id", id}});
  EXPECT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.message, "组装完成，库存已更新");
  EXPECT_TRUE(done.data.is_null());
  EXPECT_EQ(stock_of(1, 1), "4@2500.00");
  EXPECT_EQ(stock_of(2, 1), "3@300.00");
  EXPECT_EQ(journal(), (std::vector<std::string>{fmt::format("assembly {} 1/1 -1/1/2500", id),
                                                 fmt::format("assembly {} 2/1 -1/2/300", id)}));
  EXPECT_EQ(serial_of("CPU-1"), fmt::format("assembled|1|{}|0", id));
  EXPECT_EQ(count("sn_tracking"), registered);
  EXPECT_EQ(status_of(id), 2);

  // Sell mode puts nothing into stock for the machine.
  EXPECT_EQ(stock_of(9, 1), "none");

  // A second completion is refused without moving stock again or writing more journal rows. A
  // missing id gets the same answer, and unreadable text gets the id refusal.
  auto again = call("CompleteAssembly", Json{{"id", id}});
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.message, "只有草稿状态可以完成");
  EXPECT_EQ(stock_of(1, 1), "4@2500.00");
  EXPECT_EQ(journal().size(), 2u);

  EXPECT_EQ(call("CompleteAssembly", Json{{"id", id + 1}}).message, "只有草稿状态可以完成");
  EXPECT_EQ(call("CompleteAssembly", "not json").message, "无效ID");
}

// Only mode "stock", exactly in lower case, together with a nonzero result product puts one
// machine into stock at the total cost of 4500. The mode is stored as given even when it is not
// acted on.
TEST_F(DigitalAssembly, OnlyTheExactStockModePutsTheMachineIntoStock) {
  struct Case {
    std::string mode;
    std::int64_t result_product_id;
    std::string machine_stock;
  };
  for (const Case& c :
       std::vector<Case>{{"stock", 9, "1@4500.00"}, {"STOCK", 9, "none"}, {"stock", 0, "none"}, {"sell", 9, "none"}}) {
    // The machine's stock is cleared for each case so that each case starts from "none".
    exec("DELETE FROM stock WHERE product_id = 9");
    const std::int64_t id =
        save(order({{"mode", c.mode}, {"result_product_id", c.result_product_id}, {"total_cost", 4500}}));
    EXPECT_EQ(scalar("SELECT mode FROM assembly_order WHERE id = ?", {id}).as_text(), c.mode);
    auto done = call("CompleteAssembly", Json{{"id", id}});
    EXPECT_TRUE(done.success) << done.message;
    EXPECT_EQ(stock_of(9, 1), c.machine_stock) << c.mode << " " << c.result_product_id;
    auto in = scalar("SELECT COUNT(*) FROM stock_log WHERE biz_type = 'assembly_in' AND biz_id = ?", {id}).as_int();
    EXPECT_EQ(in, c.machine_stock == "none" ? 0 : 1) << c.mode;
  }
  // Of all the cases, only the first wrote an incoming row, with 1 unit at 4500.
  EXPECT_EQ(scalar("SELECT direction || '/' || quantity || '/' || price FROM stock_log WHERE biz_type = 'assembly_in'")
                .as_text(),
            "1/1.0/4500.0");
}

// The trigger refuses the journal row for part 2, so the completion fails as a whole: the order
// stays a draft, part 1 keeps its 5 units and no journal row remains. Once the trigger is dropped,
// the line without a product still moves nothing, which leaves two rows.
TEST_F(DigitalAssembly, LinesWithoutAProductMoveNothingAndAFailingMoveUndoesTheCompletion) {
  Json o = order();
  o["items"].push_back({{"product_id", 0}, {"quantity", 3}, {"cost_price", 10}});
  const std::int64_t id = save(o);

  exec(
      "CREATE TRIGGER refuse_ram BEFORE INSERT ON stock_log WHEN NEW.product_id = 2 "
      "BEGIN SELECT RAISE(ABORT, 'journal refused'); END");
  auto failed = call("CompleteAssembly", Json{{"id", id}});
  EXPECT_FALSE(failed.success);
  EXPECT_TRUE(failed.message.contains("journal refused")) << failed.message;
  EXPECT_EQ(status_of(id), 1);
  EXPECT_EQ(stock_of(1, 1), "5@2500.00");
  EXPECT_TRUE(journal().empty());

  exec("DROP TRIGGER refuse_ram");
  ASSERT_TRUE(call("CompleteAssembly", Json{{"id", id}}).success);
  EXPECT_EQ(journal().size(), 2u);
  EXPECT_EQ(stock_of(0, 1), "none");
}

// The later-saved order comes first even though its number is older. An order without a customer
// shows an empty name, and an order without lines shows an empty list. Unreadable text lists
// everything.
TEST_F(DigitalAssembly, TheListCarriesLinesAndFindsByNumberOrCustomer) {
  const std::int64_t buyer = customer("华强电脑城");
  const std::int64_t first = save(order({{"customer_id", buyer}}));
  const std::int64_t second = save(order({{"items", Json::array()}}));
  exec("UPDATE assembly_order SET order_no = 'ZZ20250101001' WHERE id = ?", {second});

  auto all = call("ListAssemblyOrders", "not json");
  ASSERT_TRUE(all.success) << all.message;
  ASSERT_EQ(all.data.size(), 2u);
  EXPECT_EQ(all.data[0]["id"], second);
  EXPECT_EQ(all.data[0]["customer_name"], "");
  EXPECT_EQ(all.data[0]["items"], Json::array());
  EXPECT_EQ(all.data[1]["customer_name"], "华强电脑城");
  ASSERT_EQ(all.data[1]["items"].size(), 2u);
  EXPECT_EQ(all.data[1]["items"][0]["product_name"], "i7-14700K");
  EXPECT_EQ(all.data[1]["items"][0]["order_id"], first);
  EXPECT_EQ(all.data[1]["items"][1]["product_name"], "DDR5 16G");
  EXPECT_EQ(all.data[1]["items"][1]["quantity"], 2.0);

  struct Case {
    std::string search;
    std::vector<std::int64_t> ids;
  };
  // The search matches the number regardless of case and any part of the customer's name. An empty
  // search lists every order.
  for (const Case& c : std::vector<Case>{
           {"zz2026", {first}}, {"zz2025", {second}}, {"强电脑", {first}}, {"", {second, first}}, {"nothing", {}}}) {
    auto found = call("ListAssemblyOrders", Json{{"search", c.search}});
    ASSERT_TRUE(found.success);
    ASSERT_TRUE(found.data.is_array());
    std::vector<std::int64_t> ids;
    for (const auto& o : found.data) ids.push_back(o["id"].get<std::int64_t>());
    EXPECT_EQ(ids, c.ids) << c.search;
    // A filtered order still carries its full lines.
    if (!found.data.empty() && found.data.back()["id"] == first) {
      EXPECT_EQ(found.data.back()["items"].size(), 2u);
    }
  }
}

}  // namespace
}  // namespace orlu::industry::digital
