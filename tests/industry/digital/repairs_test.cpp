// Repair orders: fees computed at the save, what an update keeps, the list
// with its parts, and the status changes with their dates and the serial
// number of a device picked up.
#include "industry/digital/repairs.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/json.h"
#include "db/database.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

// Tests repair orders through SaveRepairOrder, ListRepairOrders and CompleteRepair, then reads
// repair_order, repair_order_part and sn_tracking with SQL to see what was stored. SetUp adds
// products 3 and 4 so part lines can show their names. repair() builds a base order whose
// parts_fee and total_fee are sent as 999. The save recomputes them: parts 2 × 50 + 1 × 20 = 120,
// and total 120 + labour 30 = 150. Dates stamped as today come out as 2026-03-15, and order
// numbers take that date too.
class DigitalRepairs : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    // The base fixture's setup runs first so the book exists before the product rows go in.
    DigitalDocumentTest::SetUp();
    product(3, "屏幕总成");
    product(4, "电池");
  }
  // A phone with two screens at 50 and one battery at 20 (parts 120), labour
  // 30, and fees sent that the save must not keep.
  static Json repair(Json extra = Json::object()) {
    // Part 3 is sent with the name 随便. The list later shows 屏幕总成, so part names are read from the
    // product table.
    Json o{{"customer_name", "张三"},
           {"customer_phone", "13800000000"},
           {"product_name", "iPhone 15 Pro"},
           {"sn", "IMEI-1"},
           {"fault_desc", "屏幕碎裂"},
           {"labor_fee", 30},
           {"parts_fee", 999},
           {"total_fee", 999},
           {"is_warranty", 1},
           {"parts",
            {{{"product_id", 3},
              {"product_name", "随便"},
              {"old_sn", "O-1"},
              {"new_sn", "N-1"},
              {"quantity", 2},
              {"price", 50}},
             {{"product_id", 4}, {"quantity", 1}, {"price", 20}, {"remark", "原装"}}}}};
    // update replaces whole top-level keys, so a test can swap the entire parts list or clear sn.
    o.update(extra);
    return o;
  }
  std::int64_t save(const Json& params) {
    auto saved = call("SaveRepairOrder", params);
    EXPECT_TRUE(saved.success) << saved.message;
    // On failure this records a test failure and returns 0, so the checks that follow see no
    // order.
    return saved.success ? saved.data["id"].get<std::int64_t>() : 0;
  }
  // "status|finish date|pickup date" of a repair.
  std::string state_of(std::int64_t id) {
    // In SQLite, || with a NULL gives NULL. The expected empty fields therefore show that unset
    // dates are stored as empty text.
    return scalar("SELECT status || '|' || finish_date || '|' || pickup_date FROM repair_order WHERE id = ?", {id})
        .as_text();
  }
  // "status|customer|sale date|warranty start|warranty end" of a registered number.
  std::string sale_of(const std::string& sn) {
    return scalar(
               "SELECT status || '|' || customer_id || '|' || sale_date || '|' || warranty_start || '|' || "
               "warranty_end FROM sn_tracking WHERE sn = ?",
               {sn})
        .as_text();
  }
};

// The order number is WX, today's date and a three-digit count for the day.
TEST_F(DigitalRepairs, ANewRepairGetsItsNumberTodayAndFeesFromItsParts) {
  auto saved = call("SaveRepairOrder", repair());
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  const Json& d = saved.data;
  EXPECT_EQ(d["order_no"], "WX20260315001");
  EXPECT_EQ(d["receive_date"], "2026-03-15");
  EXPECT_EQ(d["status"], "received");
  // The sent fees of 999 are replaced: parts 120 and total 150.
  EXPECT_EQ(d["parts_fee"], 120.0);
  EXPECT_EQ(d["total_fee"], 150.0);
  EXPECT_EQ(d["is_warranty"], 1);
  ASSERT_EQ(d["parts"].size(), 2u);
  EXPECT_EQ(d["parts"][0]["order_id"], d["id"]);
  // Part rows take increasing ids in the order they were sent.
  EXPECT_GT(d["parts"][1]["id"].get<std::int64_t>(), d["parts"][0]["id"].get<std::int64_t>());
  const std::int64_t id = d["id"].get<std::int64_t>();
  EXPECT_EQ(scalar("SELECT order_no || '|' || receive_date || '|' || status || '|' || labor_fee || '|' || parts_fee "
                   "|| '|' || total_fee || '|' || is_warranty FROM repair_order WHERE id = ?",
                   {id})
                .as_text(),
            "WX20260315001|2026-03-15|received|30.0|120.0|150.0|1");
  // Quantities and prices are stored as reals (2.0, 50.0). Fields that were not sent, such as part
  // 4's serial numbers and part 3's remark, are empty.
  EXPECT_EQ(scalar("SELECT group_concat(product_id || ':' || old_sn || ':' || new_sn || ':' || quantity || ':' || "
                   "price || ':' || remark, ',') FROM (SELECT * FROM repair_order_part WHERE order_id = ? ORDER BY id)",
                   {id})
                .as_text(),
            "3:O-1:N-1:2.0:50.0:,4:::1.0:20.0:原装");

  // A date and a status given stay; an empty fault description is saved; the
  // next repair of the day follows on.
  auto second =
      call("SaveRepairOrder", Json{{"receive_date", "2026-03-01"}, {"status", "diagnosing"}, {"fault_desc", ""}});
  ASSERT_TRUE(second.success) << second.message;
  // The number follows today, 15 March, not the receive_date of 1 March that was sent. The count
  // goes on to 002.
  EXPECT_EQ(second.data["order_no"], "WX20260315002");
  EXPECT_EQ(second.data["receive_date"], "2026-03-01");
  EXPECT_EQ(second.data["status"], "diagnosing");
  // No labour and no parts give a total of 0.
  EXPECT_EQ(second.data["total_fee"], 0.0);
  EXPECT_EQ(second.data["parts"], Json::array());
}

TEST_F(DigitalRepairs, AnUpdateRewritesTheEditorsColumnsAndReplacesTheParts) {
  const std::int64_t id = save(repair({{"customer_id", 7}, {"product_id", 3}, {"receive_date", "2026-03-10"}}));
  // The sent order_no, customer_id and product_id are ignored. An empty receive_date keeps
  // 2026-03-10. The empty status is stored as sent. is_warranty and sn are not sent, so they come
  // back as 0 and empty. Fees: 3 × 20 = 60 parts + 10 labour = 70; the sent total of 1 is ignored.
  auto updated = call("SaveRepairOrder", Json{{"id", id},
                                              {"order_no", "WX-FORGED"},
                                              {"customer_id", 99},
                                              {"product_id", 99},
                                              {"customer_name", "李四"},
                                              {"receive_date", ""},
                                              {"finish_date", "2026-03-14"},
                                              {"diagnosis", "排线损坏"},
                                              {"labor_fee", 10},
                                              {"total_fee", 1},
                                              {"status", ""},
                                              {"parts", {{{"product_id", 4}, {"quantity", 3}, {"price", 20}}}}});
  ASSERT_TRUE(updated.success) << updated.message;
  EXPECT_EQ(updated.data["order_no"], "WX20260315001");
  EXPECT_EQ(updated.data["receive_date"], "2026-03-10");
  EXPECT_EQ(updated.data["customer_id"], 7);
  EXPECT_EQ(updated.data["total_fee"], 70.0);
  EXPECT_EQ(scalar("SELECT order_no || '|' || customer_id || '|' || product_id || '|' || customer_name || '|' || "
                   "receive_date || '|' || finish_date || '|' || diagnosis || '|' || parts_fee || '|' || total_fee "
                   "|| '|' || status || '|' || is_warranty || '|' || sn FROM repair_order WHERE id = ?",
                   {id})
                .as_text(),
            "WX20260315001|7|3|李四|2026-03-10|2026-03-14|排线损坏|60.0|70.0||0|");
  // The two old part lines are gone and only the new one remains.
  EXPECT_EQ(scalar("SELECT group_concat(product_id || 'x' || quantity) FROM repair_order_part").as_text(), "4x3.0");

  // An id without a repair takes no parts.
  auto missing = call("SaveRepairOrder", repair({{"id", id + 5}}));
  // Refused before the parts are touched, so the one part line stays.
  EXPECT_EQ(Json(missing), (Json{{"success", false}, {"message", "维修工单不存在"}}));
  EXPECT_EQ(count("repair_order_part"), 1);
}

TEST_F(DigitalRepairs, SavingRefusesWhatItCannotReadAndAFailingPartWritesNothing) {
  // Types are strict: a fee or price sent as a string and a boolean is_warranty are all parse
  // failures.
  for (const std::string& params :
       {std::string("not json"), std::string(R"({"labor_fee":"30"})"), std::string(R"({"parts":[{"price":"5"}]})"),
        std::string(R"({"is_warranty":true})")}) {
    EXPECT_EQ(Json(call("SaveRepairOrder", params)), (Json{{"success", false}, {"message", "参数解析失败"}})) << params;
  }
  // The refused part is the second one, which carries the remark 原装, so the order and its first
  // part are written before the failure.
  refuse_inserts("repair_order_part", "remark", "原装");
  auto refused = call("SaveRepairOrder", repair());
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.contains("refused by test")) << refused.message;
  // Both tables are empty afterwards, so the order and its parts are saved together or not at all.
  EXPECT_EQ(count("repair_order"), 0);
  EXPECT_EQ(count("repair_order_part"), 0);
}

TEST_F(DigitalRepairs, TheListSearchesNumberCustomerAndSerialAndCarriesThePartsWithTheirNames) {
  // An empty book lists an empty array, not a failure.
  EXPECT_EQ(call("ListRepairOrders", "{}").data, Json::array());
  const std::int64_t first = save(repair());
  const std::int64_t second = save(Json{{"customer_name", "王_五"}, {"sn", "SN-100%"}});
  // Product 77 is not on record; its part is still saved.
  save(repair({{"customer_name", "赵六"}, {"sn", "X-9"}, {"parts", {{{"product_id", 77}, {"quantity", 1}}}}}));

  // Unreadable parameters list everything, as if no search had been given.
  auto all = call("ListRepairOrders", "not json");
  ASSERT_TRUE(all.success) << all.message;
  // Newest first: the third save comes first and the first save comes last.
  ASSERT_EQ(all.data.size(), 3u);
  EXPECT_EQ(all.data[0]["parts"][0]["product_name"], "");  // a product not on record
  EXPECT_EQ(all.data[1]["id"], second);
  EXPECT_EQ(all.data[1]["parts"], Json::array());
  EXPECT_EQ(all.data[2]["id"], first);
  // 屏幕总成 comes from product 3, not the 随便 that was sent with the part.
  EXPECT_EQ(all.data[2]["parts"][0]["product_name"], "屏幕总成");
  EXPECT_EQ(all.data[2]["parts"][1]["product_name"], "电池");

  struct Case {
    std::string search;
    std::vector<std::string> numbers;
  };
  // % and _ match only themselves. "%" finds only SN-100% and "_" finds only 王_五. As LIKE
  // wildcards, either one would match all three orders.
  for (const auto& c : std::vector<Case>{{"WX20260315002", {"WX20260315002"}},
                                         {"张", {"WX20260315001"}},
                                         {"IMEI", {"WX20260315001"}},
                                         {"100%", {"WX20260315002"}},
                                         {"%", {"WX20260315002"}},
                                         {"_", {"WX20260315002"}},
                                         {"无此", {}}}) {
    auto found = call("ListRepairOrders", Json{{"search", c.search}});
    ASSERT_TRUE(found.success) << found.message;
    std::vector<std::string> numbers;
    for (const auto& o : found.data) numbers.push_back(o["order_no"]);
    EXPECT_EQ(numbers, c.numbers) << c.search;
  }
}

TEST_F(DigitalRepairs, StatusChangesStampTheirDatesAndThePickupSellsTheSerialNumber) {
  // The device is already registered as in repair, sold to customer 5 with a warranty to
  // 2026-06-01.
  exec(
      "INSERT INTO sn_tracking (product_id, sn, status, customer_id, sale_date, warranty_start, warranty_end, "
      "warranty_months) VALUES (9, 'IMEI-1', 'in_repair', 5, '2025-06-01', '2025-06-01', '2026-06-01', 12)");
  const std::int64_t id = save(repair());
  const std::int64_t blank = save(repair({{"sn", ""}}));

  // With no status given, the repair becomes done and today goes into finish_date.
  auto done = call("CompleteRepair", Json{{"id", id}});
  EXPECT_EQ(Json(done), (Json{{"success", true}, {"message", "状态已更新"}}));
  EXPECT_EQ(state_of(id), "done|2026-03-15|");

  // picked_up keeps the finish date and adds today as the pickup date.
  ASSERT_TRUE(call("CompleteRepair", Json{{"id", id}, {"status", "picked_up"}}).success);
  EXPECT_EQ(state_of(id), "picked_up|2026-03-15|2026-03-15");
  // The owner's warranty runs on from the first sale.
  EXPECT_EQ(sale_of("IMEI-1"), "sold|5|2025-06-01|2025-06-01|2026-06-01");

  // Without a serial number only the order changes.
  exec("UPDATE sn_tracking SET status = 'in_stock'");
  // The register row is reset to in_stock first, so the check below can show that this pickup left
  // it alone. The finish date stays empty because this order never went through done.
  ASSERT_TRUE(call("CompleteRepair", Json{{"id", blank}, {"status", "picked_up"}}).success);
  EXPECT_EQ(state_of(blank), "picked_up||2026-03-15");
  EXPECT_EQ(scalar("SELECT status FROM sn_tracking WHERE sn = 'IMEI-1'").as_text(), "in_stock");
}

TEST_F(DigitalRepairs, OtherWordsAreStoredAndFailuresAreAnswered) {
  const std::int64_t id = save(repair());
  // cancelled stamps neither date.
  ASSERT_TRUE(call("CompleteRepair", Json{{"id", id}, {"status", "cancelled"}}).success);
  EXPECT_EQ(state_of(id), "cancelled||");

  // A missing id and unreadable JSON both answer 无效ID.
  EXPECT_EQ(Json(call("CompleteRepair", Json{{"status", "done"}})), (Json{{"success", false}, {"message", "无效ID"}}));
  EXPECT_EQ(Json(call("CompleteRepair", "not json")), (Json{{"success", false}, {"message", "无效ID"}}));
  // An id without a repair changes nothing and still succeeds.
  EXPECT_EQ(Json(call("CompleteRepair", Json{{"id", id + 9}})), (Json{{"success", true}, {"message", "状态已更新"}}));

  // A book that cannot be written answers the database's error, not success.
  auto read_only = db::Database::open_read_only(db().path());
  // A second, read-only handle on the same file, so the update fails in the database itself.
  ASSERT_TRUE(read_only) << read_only.error().message;
  auto refused = module_action_answer(handle_action(**read_only, "CompleteRepair", Json{{"id", id}}.dump()));
  EXPECT_FALSE(refused.success);
  EXPECT_FALSE(refused.message.empty());
  EXPECT_NE(refused.message, "状态已更新");
  (*read_only)->close();
  // The order is still cancelled, so the failed call wrote nothing.
  EXPECT_EQ(state_of(id), "cancelled||");
}

}  // namespace
}  // namespace orlu::industry::digital
