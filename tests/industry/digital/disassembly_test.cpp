// Disassembly orders: every save a new numbered draft, and the completion
// that takes the machine out and puts its parts in at their estimated value.
#include "industry/digital/disassembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

// Drives the disassembly actions through the digital action handler, with the fixture clock at
// local noon of 15 March 2026, so every order number carries 20260315.
class DigitalDisassembly : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(7, "整机 B");
    product(3, "RTX 4060");
    product(4, "500W 电源");
  }
  // Machine 7 with S1 in warehouse 2, recovering 2 of part 3 at 150 and 1 of part 4 at 80.
  static Json machine() {
    // The parts value 380 is 2 × 150 + 1 × 80; only the part 3 line carries a serial number.
    return Json{
        {"source_product_id", 7},
        {"source_sn", "S1"},
        {"warehouse_id", 2},
        {"original_cost", 1000},
        {"parts_value", 380},
        {"remark", "客退拆机"},
        {"items",
         {{{"product_id", 3}, {"component_type", "gpu"}, {"quantity", 2}, {"estimated_price", 150}, {"sn", "G-1"}},
          {{"product_id", 4}, {"component_type", "psu"}, {"quantity", 1}, {"estimated_price", 80}}}}};
  }
  // Answers the new id, or 0 after a recorded failure.
  std::int64_t save(const Json& params) {
    auto saved = call("SaveDisassemblyOrder", params);
    EXPECT_TRUE(saved.success) << saved.message;
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  std::int64_t status_of(std::int64_t id) {
    return scalar("SELECT status FROM disassembly_order WHERE id = ?", {id}).as_int();
  }
};

TEST_F(DigitalDisassembly, EverySaveMakesANewNumberedDraft) {
  auto first = call("SaveDisassemblyOrder", machine());
  auto second = call("SaveDisassemblyOrder", machine());
  ASSERT_TRUE(first.success && second.success);
  EXPECT_EQ(first.message, "保存成功");
  // The number is CJ, then the clock's local day, then a three-digit sequence within that day.
  EXPECT_EQ(first.data, (Json{{"id", first.data["id"]}, {"order_no", "CJ20260315001"}}));
  EXPECT_EQ(second.data["order_no"], "CJ20260315002");
  EXPECT_NE(first.data["id"], second.data["id"]);

  // The id sent does not make it an edit.
  Json again = machine();
  // An existing id and another date still insert a third order, and it is numbered by the clock's
  // day rather than by the date sent.
  again["id"] = first.data["id"];
  again["disassembly_date"] = "2026-03-02";
  auto third = call("SaveDisassemblyOrder", again);
  ASSERT_TRUE(third.success);
  EXPECT_EQ(third.data["order_no"], "CJ20260315003");
  EXPECT_EQ(count("disassembly_order"), 3);
  EXPECT_EQ(count("disassembly_order_item"), 6);

  // Listing ignores its parameters, so unparseable text still lists every order.
  auto list = call("ListDisassemblyOrders", "not json");
  ASSERT_TRUE(list.success) << list.message;
  ASSERT_EQ(list.data.size(), 3u);
  // The last saved order comes first although its date is the earliest, so the list is not sorted
  // by date; orders saved without a date hold the clock's day.
  EXPECT_EQ(list.data[0]["id"], third.data["id"]);
  EXPECT_EQ(list.data[0]["disassembly_date"], "2026-03-02");
  EXPECT_EQ(list.data[2]["disassembly_date"], "2026-03-15");
  EXPECT_EQ(list.data[2]["source_sn"], "S1");
  EXPECT_EQ(list.data[2]["parts_value"], 380.0);
  EXPECT_EQ(list.data[2]["status"], 1);
  EXPECT_FALSE(list.data[2].contains("items"));
}

TEST_F(DigitalDisassembly, SavingRefusesWhatItCannotReadAndAFailingLineWritesNothing) {
  // A field of the wrong type, such as a quantity or product id sent as text, is refused like
  // unparseable input.
  for (const std::string params : {"not json", R"({"items":[{"quantity":"2"}]})", R"({"source_product_id":"7"})"}) {
    EXPECT_EQ(call("SaveDisassemblyOrder", params).message, "参数解析失败") << params;
  }
  // Only the second line is refused, yet no header or first line remains: the header and its lines
  // are written in one transaction.
  refuse_inserts("disassembly_order_item", "component_type", "psu");
  auto refused = call("SaveDisassemblyOrder", machine());
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.contains("refused by test")) << refused.message;
  EXPECT_EQ(count("disassembly_order"), 0);
  EXPECT_EQ(count("disassembly_order_item"), 0);
}

TEST_F(DigitalDisassembly, CompletionTakesTheMachineOutAndThePartsInAtTheirValue) {
  // Only warehouse 2, the order's warehouse, may lose a machine.
  stock_row(7, 2, 3, 1200);
  stock_row(7, 1, 3, 1200);
  serial("S1", 7, "in_stock", 2);
  serial("G-1", 3, "assembled", 1);
  const std::int64_t id = save(machine());

  auto done = call("CompleteDisassembly", Json{{"id", id}});
  ASSERT_TRUE(done.success) << done.message;
  EXPECT_EQ(done.message, "拆机完成，库存已更新");
  // The machine leaves at its unchanged cost of 1200 and is journaled at price 0; the parts had no
  // rows, so each starts at its estimated price.
  EXPECT_EQ(stock_of(7, 2), "2@1200.00");
  EXPECT_EQ(stock_of(7, 1), "3@1200.00");
  EXPECT_EQ(stock_of(3, 2), "2@150.00");
  EXPECT_EQ(stock_of(4, 2), "1@80.00");
  EXPECT_EQ(journal(), (std::vector<std::string>{fmt::format("disassembly {} 7/2 -1/1/0", id),
                                                 fmt::format("disassembly_in {} 3/2 1/2/150", id),
                                                 fmt::format("disassembly_in {} 4/2 1/1/80", id)}));
  // The register reads "status|warehouse|assembly order|disassembly order"; G-1 moves from
  // warehouse 1 to the order's warehouse 2 and is back in stock.
  EXPECT_EQ(serial_of("S1"), fmt::format("disassembled|2|0|{}", id));
  EXPECT_EQ(serial_of("G-1"), fmt::format("in_stock|2|0|{}", id));
  EXPECT_EQ(status_of(id), 2);

  // A completed order is refused without a second journal entry; a missing order gets the same
  // refusal, and id 0 gets an invalid-id message.
  auto again = call("CompleteDisassembly", Json{{"id", id}});
  EXPECT_EQ(again.message, "只有草稿状态可以完成");
  EXPECT_EQ(journal().size(), 3u);
  EXPECT_EQ(call("CompleteDisassembly", Json{{"id", id + 1}}).message, "只有草稿状态可以完成");
  EXPECT_EQ(call("CompleteDisassembly", R"({"id":0})").message, "无效ID");
}

TEST_F(DigitalDisassembly, AnOrderWithoutMachineOrPartsOnlyTurnsCompleted) {
  // No source product, no items and an empty serial number leave nothing to move.
  const std::int64_t id = save(Json{{"warehouse_id", 1}, {"source_sn", ""}});
  ASSERT_TRUE(call("CompleteDisassembly", Json{{"id", id}}).success);
  EXPECT_EQ(status_of(id), 2);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(count("stock"), 0);
}

TEST_F(DigitalDisassembly, AFailingMoveUndoesTheWholeCompletion) {
  stock_row(7, 2, 3, 1200);
  serial("S1", 7, "in_stock", 2);
  const std::int64_t id = save(machine());
  // The refused insert is the part 4 in, which is journaled last, after the machine out and the
  // part 3 in.
  exec(
      "CREATE TRIGGER refuse_psu BEFORE INSERT ON stock_log WHEN NEW.product_id = 4 "
      "BEGIN SELECT RAISE(ABORT, 'journal refused'); END");
  auto failed = call("CompleteDisassembly", Json{{"id", id}});
  EXPECT_FALSE(failed.success);
  EXPECT_TRUE(failed.message.contains("journal refused")) << failed.message;
  // Every earlier write is undone: the draft status, the machine stock, no part 3 row, and S1 as
  // it was registered before.
  EXPECT_EQ(status_of(id), 1);
  EXPECT_EQ(stock_of(7, 2), "3@1200.00");
  EXPECT_EQ(stock_of(3, 2), "none");
  EXPECT_EQ(serial_of("S1"), "in_stock|2|0|0");
  EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace orlu::industry::digital
