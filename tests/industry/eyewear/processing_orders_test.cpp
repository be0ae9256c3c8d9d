// Processing orders: numbers and amounts of a save, the status words with
// their stamps, the handing over with its member visit, the list and the
// overdue pickups.
#include "industry/eyewear/processing_orders.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/bindings.h"
#include "industry/eyewear/entry_fixture.h"
#include "industry/eyewear/eyewear_fixture.h"
#include "support/cloud_fixture.h"

namespace orlu::industry::eyewear {
namespace {

using namespace std::chrono;

// Fixture over EyewearTest whose ScopedClock reads now_, so every order number, date and stamp in
// these tests follows set_now. The helpers wrap the save and list actions and read single columns
// back by id.
class ProcessingOrders : public EyewearTest {
 protected:
  // The process clock at a local time of the fixture's zone (UTC+8).
  void set_now(int year, unsigned month, unsigned day, int hour, int minute = 0, int second = 0) {
    // Local hours minus 8 give UTC. For example, set_now(2026, 12, 14, 9, 5, 7) is 01:05:07 UTC,
    // and the status test expects it stamped as "2026-12-14 09:05:07". Hours below 8 give a
    // negative count, which hours accepts; the time then lands on the previous UTC day.
    now_ = sys_days{std::chrono::year{year} / month / day} + hours{hour - 8} + minutes{minute} + seconds{second};
  }

  // A new order by the save action; answers its id.
  std::int64_t save_new(Json order = Json::object()) {
    // EXPECT_TRUE records a failure but does not stop the test, so a failed save still goes on to
    // return the largest id present.
    auto out = call("SaveProcessingOrder", order);
    EXPECT_TRUE(out.success) << out.message;
    // The new id is read back as the largest id in the table rather than taken from the answer.
    // This holds only while one save runs at a time.
    return scalar("SELECT MAX(id) FROM processing_order").as_int();
  }
  Json list(const Json& params = Json::object()) { return rows_of("ListProcessingOrders", params); }
  // Ids come back in list order, so the filter cases below give their expected ids newest first.
  std::vector<std::int64_t> ids(const Json& params) { return ids_of("ListProcessingOrders", params); }
  // The column name is spliced into the SQL text and only the id is bound, so only column names
  // written in these tests belong here.
  std::string text(const std::string& column, std::int64_t id) {
    return scalar("SELECT " + column + " FROM processing_order WHERE id = ?", {id}).as_text();
  }
  std::int64_t count(std::string_view sql) { return scalar(sql).as_int(); }
  std::int64_t add_sales_order(const std::string& no) {
    // The returned id becomes the sales_order_id link. The fixed date plays no part in what the
    // listings show.
    return exec("INSERT INTO sales_order (order_no, order_date) VALUES (?, '2026-12-14')", {no});
  }

 private:
  // The default instant, 2026-12-14 04:00 UTC, is 12:00 local, so unless a test moves the clock
  // the day's numbers start with PO20261214.
  SystemTime now_ = sys_days{std::chrono::year{2026} / 12 / 14} + hours{4};
  // Members initialise in declaration order, so now_ is set before this lambda exists. The lambda
  // captures this, so each later set_now is seen by the next action.
  ScopedClock clock_{[this] { return now_; }};
};

// The amounts are chosen so the computed values are easy to check: 300 + 500 + 50 = 850 total, and
// 850 - 100 = 750 final.
const Json kOrder = {{"customer_id", 7},
                     {"prescription_id", 3},
                     {"process_mode", "outsource"},
                     {"outsource_factory", "明月加工厂"},
                     {"outsource_contact", "李工"},
                     {"order_date", "2026-12-10"},
                     {"expect_date", "2026-12-20"},
                     {"od_axis", 180},
                     {"od_ph", 1.5},
                     {"os_axis", 90},
                     {"os_ph", -0.5},
                     {"frame_amount", 300},
                     {"lens_amount", 500},
                     {"process_fee", 50},
                     {"discount_amount", 100},
                     {"package_id", 2},
                     {"remark", "加急"}};

TEST_F(ProcessingOrders, ANewOrderGetsTheDaysNextNumberAndComputedAmounts) {
  // Values the action computes or keeps for itself are not taken from the page.
  Json sent = kOrder;
  // Each of these five fields is sent with a value the action must ignore.
  sent["total_amount"] = 1;
  sent["final_amount"] = 1;
  sent["status"] = "done";
  sent["order_no"] = "X1";
  sent["sales_order_id"] = 9;
  // The number uses the clock's date (12-14), not order_date (12-10). The first save of that day
  // gets sequence 001.
  EXPECT_EQ(Json(call("SaveProcessingOrder", sent)), confirmed("加工单已创建: PO20261214001"));
  auto row = db().QueryRow(
      "SELECT order_no, total_amount, final_amount, status, sales_order_id, process_mode, order_date, "
      "outsource_contact, od_axis, od_ph, os_axis, os_ph, discount_amount, package_id, prescription_id, "
      "finish_date, pickup_date, notified_at FROM processing_order WHERE id = 1");
  ASSERT_TRUE(row && *row);
  const db::Row& r = **row;
  EXPECT_EQ(r.get_text("order_no"), "PO20261214001");
  // 300 + 500 + 50 = 850 is stored over the sent 1. The final amount is 850 - 100 discount = 750.
  EXPECT_EQ(r.get_double("total_amount"), 850);
  EXPECT_EQ(r.get_double("final_amount"), 750);
  EXPECT_EQ(r.get_text("status"), "pending");
  // The sent link 9 is dropped; a new order starts unlinked.
  EXPECT_EQ(r.get_int("sales_order_id"), 0);
  EXPECT_EQ(r.get_text("process_mode"), "outsource");
  EXPECT_EQ(r.get_text("order_date"), "2026-12-10");
  EXPECT_EQ(r.get_text("outsource_contact"), "李工");
  EXPECT_EQ(r.get_int("od_axis"), 180);
  EXPECT_EQ(r.get_double("od_ph"), 1.5);
  EXPECT_EQ(r.get_int("os_axis"), 90);
  EXPECT_EQ(r.get_double("os_ph"), -0.5);
  EXPECT_EQ(r.get_double("discount_amount"), 100);
  EXPECT_EQ(r.get_int("package_id"), 2);
  EXPECT_EQ(r.get_int("prescription_id"), 3);
  // All three stamps must read as empty text for the joined string to be empty.
  EXPECT_EQ(r.get_text("finish_date") + r.get_text("pickup_date") + r.get_text("notified_at"), "");

  // Blanks: today's date and the shop's own work; the next number of the day.
  EXPECT_EQ(Json(call("SaveProcessingOrder", Json::object())), confirmed("加工单已创建: PO20261214002"));
  // Without order_date the clock's local date is used, and without process_mode the mode is
  // "self".
  EXPECT_EQ(text("order_date", 2), "2026-12-14");
  EXPECT_EQ(text("process_mode", 2), "self");

  // A number once given is not given again, also after its order was removed;
  // the date is that of the save, not of the order.
  exec("DELETE FROM processing_order WHERE id = 2");
  // Counting today's remaining rows would give 002 again. The expected 003 shows that a deleted
  // number is not reused and that the sent order_date does not enter the number.
  EXPECT_EQ(Json(call("SaveProcessingOrder", {{"order_date", "2026-01-01"}})),
            confirmed("加工单已创建: PO20261214003"));
  // A new local day restarts the sequence at 001.
  set_now(2026, 12, 15, 9);
  EXPECT_EQ(Json(call("SaveProcessingOrder", Json::object())), confirmed("加工单已创建: PO20261215001"));
}

TEST_F(ProcessingOrders, SavingAnExistingOrderRewritesOnlyItsOwnValues) {
  const std::int64_t id = save_new(kOrder);
  const std::int64_t so = add_sales_order("SO20261214001");
  // These are the fields the save must leave alone: status, the three stamps, deliverer, pickup
  // remark and the sales-order link.
  exec(
      "UPDATE processing_order SET status = 'picked_up', finish_date = 'f', pickup_date = 'p', notified_at = 'n', "
      "delivered_by = 'd', pickup_remark = 'r', sales_order_id = ? WHERE id = ?",
      {so, id});
  // The edit also sends status and order_no, and both must be ignored.
  Json edit = {{"id", id},         {"customer_id", 8},     {"frame_amount", 100}, {"lens_amount", 200},
               {"process_fee", 0}, {"discount_amount", 0}, {"status", "pending"}, {"order_no", "X"},
               {"remark", "改过"}};
  EXPECT_EQ(Json(call("SaveProcessingOrder", edit)), confirmed("加工单已更新"));
  auto row = db().QueryRow(
      "SELECT order_no, status, finish_date, pickup_date, notified_at, delivered_by, pickup_remark, sales_order_id, "
      "customer_id, total_amount, final_amount, remark, process_mode, order_date, outsource_factory, package_id "
      "FROM processing_order WHERE id = ?",
      {id});
  ASSERT_TRUE(row && *row);
  const db::Row& r = **row;
  // The first group must come back exactly as preset. In the second group, 100 + 200 + 0 = 300 is
  // both total and final, since the discount is 0. The omitted mode, date, workshop and package
  // fall back to "self", the clock's date, "" and 0.
  EXPECT_EQ(Json({r.get_text(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_text(5),
                  r.get_text(6), r.get_int(7)}),
            Json({"PO20261214001", "picked_up", "f", "p", "n", "d", "r", so}));
  // The rewrite is whole: blanks take the save's defaults.
  EXPECT_EQ(Json({r.get_int(8), r.get_double(9), r.get_double(10), r.get_text(11), r.get_text(12), r.get_text(13),
                  r.get_text(14), r.get_int(15)}),
            Json({8, 300.0, 300.0, "改过", "self", "2026-12-14", "", 0}));

  // An order that does not exist: the usual answer, nothing written.
  EXPECT_EQ(Json(call("SaveProcessingOrder", {{"id", 99}, {"frame_amount", 1}})), confirmed("加工单已更新"));
  // The missing id 99 gets the same success answer, yet the table still holds one order, so no row
  // is inserted for it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM processing_order"), 1);
}

TEST_F(ProcessingOrders, DatabaseFailuresAnswerTheirText) {
  save_new();
  // The direct write below is asserted to fail on this handle. Its error text is therefore the one
  // each action must pass on.
  auto book = read_only_book();
  ASSERT_TRUE(book);
  auto expected = book->Exec("UPDATE processing_order SET remark = 'x' WHERE id = 1");
  ASSERT_FALSE(expected);
  // The expected refusal is kDatabaseFailure followed by the database's own message.
  const Json failed = refusal(std::string(kDatabaseFailure) + expected.error().message);
  // Both save paths are checked: an update by id and an insert without one.
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SaveProcessingOrder", R"({"id":1})"))), failed);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SaveProcessingOrder", "{}"))), failed);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "UpdateProcessingStatus", R"({"id":1,"status":"done"})"))),
            failed);
  // With a missing id the normal answer would be a confirmation. Getting the failure here shows
  // the status action attempts its write before it learns the row is absent.
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "UpdateProcessingStatus", R"({"id":99,"status":"done"})"))),
            failed);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "DeliverProcessingOrder", R"({"id":1})"))), failed);
  // Checked through the writable handle: no row was added and the status is unchanged.
  EXPECT_EQ(count("SELECT COUNT(*) FROM processing_order"), 1);
  EXPECT_EQ(text("status", 1), "pending");
}

TEST_F(ProcessingOrders, StatusWordsAndTheirStamps) {
  const std::int64_t id = save_new();
  // Matching is exact. Unknown, empty, wrong case, a trailing space, and "delivered" (not an
  // accepted word) are all refused with the word echoed.
  for (const char* word : {"x", "", "Done", "done ", "delivered"}) {
    EXPECT_EQ(Json(call("UpdateProcessingStatus", {{"id", id}, {"status", word}})),
              refusal(std::string("无效状态: ") + word))
        << word;
  }
  EXPECT_EQ(text("status", id), "pending");

  set_now(2026, 12, 14, 9, 5, 7);
  EXPECT_EQ(Json(call("UpdateProcessingStatus", {{"id", id}, {"status", "done"}})), confirmed("状态已更新"));
  EXPECT_EQ(text("finish_date", id), "2026-12-14 09:05:07");
  set_now(2026, 12, 14, 10);
  // A repeated "done" overwrites finish_date, 09:05:07 becoming 10:00:00. This is unlike the
  // notice stamp below.
  ASSERT_TRUE(call("UpdateProcessingStatus", {{"id", id}, {"status", "done"}}).success);
  EXPECT_EQ(text("finish_date", id), "2026-12-14 10:00:00");

  // The first notice's time stays.
  ASSERT_TRUE(call("UpdateProcessingStatus", {{"id", id}, {"status", "notified"}}).success);
  set_now(2026, 12, 15, 8);
  ASSERT_TRUE(call("UpdateProcessingStatus", {{"id", id}, {"status", "notified"}}).success);
  // The second notice at 12-15 08:00 leaves the first stamp of 10:00:00.
  EXPECT_EQ(text("notified_at", id), "2026-12-14 10:00:00");
  EXPECT_EQ(text("status", id), "notified");

  // "picked_up" set by hand: the stamp only, no deliverer and no visit.
  exec("UPDATE processing_order SET customer_id = 7, delivered_by = '前一位', pickup_remark = '旧' WHERE id = ?", {id});
  ASSERT_TRUE(call("UpdateProcessingStatus", {{"id", id}, {"status", "picked_up"}}).success);
  // The pickup stamp takes the clock as it stands, 2026-12-15 08:00 local.
  EXPECT_EQ(text("pickup_date", id), "2026-12-15 08:00:00");
  EXPECT_EQ(text("delivered_by", id), "前一位");
  EXPECT_EQ(text("pickup_remark", id), "旧");
  EXPECT_EQ(count("SELECT COUNT(*) FROM member_visit"), 0);
  // finish_date is not cleared or re-stamped by later, different words.
  EXPECT_EQ(text("finish_date", id), "2026-12-14 10:00:00");

  // Any word from any status, back moves included; an unknown order answers the same.
  for (const char* word : {"cancelled", "pending", "processing", "outsource_sent", "outsource_received"}) {
    ASSERT_TRUE(call("UpdateProcessingStatus", {{"id", id}, {"status", word}}).success) << word;
    EXPECT_EQ(text("status", id), word);
  }
  // An unknown id is confirmed like a real one, with nothing to update.
  EXPECT_EQ(Json(call("UpdateProcessingStatus", {{"id", 99}, {"status", "done"}})), confirmed("状态已更新"));
}

TEST_F(ProcessingOrders, DeliveryByStatus) {
  struct Case {
    const char* status;
    Json answer;
  };
  // Delivery is refused only for orders already picked up or cancelled; every other status shown
  // may be delivered.
  const std::vector<Case> cases = {
      {"pending", confirmed("已登记交付")},     {"processing", confirmed("已登记交付")},
      {"done", confirmed("已登记交付")},        {"notified", confirmed("已登记交付")},
      {"picked_up", refusal("该加工单已交付")}, {"cancelled", refusal("已取消的加工单不能交付")},
  };
  set_now(2026, 12, 14, 15, 30, 0);
  for (const auto& c : cases) {
    const std::int64_t id = save_new();
    // The old remark is preset so that an accepted delivery, which sends no remark, can be seen
    // clearing it.
    exec("UPDATE processing_order SET status = ?, pickup_remark = '旧备注' WHERE id = ?", {c.status, id});
    EXPECT_EQ(Json(call("DeliverProcessingOrder", {{"id", id}, {"operator", "店员乙"}})), c.answer) << c.status;
    // The success flag of the expected answer decides which set of checks applies.
    if (c.answer["success"].get<bool>()) {
      EXPECT_EQ(text("status", id), "picked_up");
      EXPECT_EQ(text("pickup_date", id), "2026-12-14 15:30:00");
      EXPECT_EQ(text("delivered_by", id), "店员乙");
      // An empty remark overwrites the earlier one.
      EXPECT_EQ(text("pickup_remark", id), "");
    } else {
      // A refused delivery leaves the status as preset and writes no pickup stamp.
      EXPECT_EQ(text("status", id), c.status);
      EXPECT_EQ(text("pickup_date", id), "");
    }
  }
  // No member: no visit.
  EXPECT_EQ(count("SELECT COUNT(*) FROM member_visit"), 0);

  // A missing id and a body that is not JSON get the same refusal. A well-formed but unknown id
  // gets its own refusal instead.
  EXPECT_EQ(Json(call("DeliverProcessingOrder", Json::object())), refusal("id 必填"));
  EXPECT_EQ(Json(call_text("DeliverProcessingOrder", "not json")), refusal("id 必填"));
  EXPECT_EQ(Json(call("DeliverProcessingOrder", {{"id", 99}})), refusal("加工单不存在"));
}

TEST_F(ProcessingOrders, DeliveryWritesTheMembersVisit) {
  add_member(7, "张三", "13800000007");
  const std::int64_t so = add_sales_order("SO20261214005");
  struct Case {
    bool linked;
    const char* remark;
    std::string content;
  };
  // Content is built from the order number, then the sales-order number in full-width brackets
  // when linked, then the remark part only when the remark is non-empty.
  const std::vector<Case> cases = {
      {true, "本人自取", "取镜交付：加工单 PO20261214001（销售单 SO20261214005） 取镜人备注：本人自取"},
      {true, "", "取镜交付：加工单 PO20261214002（销售单 SO20261214005）"},
      {false, "家属代取", "取镜交付：加工单 PO20261214003 取镜人备注：家属代取"},
      {false, "", "取镜交付：加工单 PO20261214004"},
  };
  // This is the last second of the local day (15:59:59 UTC); visit_date is expected as that local
  // date.
  set_now(2026, 12, 14, 23, 59, 59);
  for (const auto& c : cases) {
    // Customer 7 is the member added above, so each delivery writes a visit.
    const std::int64_t id = save_new({{"customer_id", 7}});
    if (c.linked) exec("UPDATE processing_order SET sales_order_id = ? WHERE id = ?", {so, id});
    ASSERT_TRUE(
        call("DeliverProcessingOrder", {{"id", id}, {"pickup_remark", c.remark}, {"operator", "店员乙"}}).success);
    // The highest id is taken as the visit just written.
    auto row = db().QueryRow(
        "SELECT member_id, visit_date, visit_type, content, result, next_visit_date, operator FROM member_visit "
        "ORDER BY id DESC");
    ASSERT_TRUE(row && *row);
    const db::Row& r = **row;
    // A visit holds the member, the local date, type "visit", the built content, an empty result
    // and next date, and the operator sent.
    EXPECT_EQ(
        Json({r.get_int(0), r.get_text(1), r.get_text(2), r.get_text(3), r.get_text(4), r.get_text(5), r.get_text(6)}),
        Json({7, "2026-12-14", "visit", c.content, "", "", "店员乙"}));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM member_visit"), 4);

  // A linked sales order deleted since: the number is left out.
  const std::int64_t id = save_new({{"customer_id", 7}});
  // Sales order 999 was never inserted, so its number cannot be found. The content drops the
  // bracket part, and with no operator sent the operator is empty.
  exec("UPDATE processing_order SET sales_order_id = 999 WHERE id = ?", {id});
  ASSERT_TRUE(call("DeliverProcessingOrder", {{"id", id}}).success);
  EXPECT_EQ(scalar("SELECT content || '|' || operator FROM member_visit ORDER BY id DESC").as_text(),
            "取镜交付：加工单 PO20261214005|");
}

TEST_F(ProcessingOrders, TwoDeliveriesAtOnceRecordOne) {
  add_member(7, "张三");
  // Eight separate orders give the race eight chances to show a double delivery.
  constexpr int kOrders = 8;
  for (int i = 0; i < kOrders; ++i) save_new({{"customer_id", 7}});
  for (std::int64_t id = 1; id <= kOrders; ++id) {
    // The latch of two releases both threads together so their calls overlap as closely as
    // possible.
    std::latch start(2);
    std::vector<PsiResult> answers(2);
    std::vector<std::thread> desks;
    for (int desk = 0; desk < 2; ++desk) {
      // The lambda captures by reference; each thread writes only its own answers slot, and join
      // orders those writes before the reads.
      desks.emplace_back([&, desk] {
        start.arrive_and_wait();
        answers[desk] = call("DeliverProcessingOrder", {{"id", id}, {"operator", desk == 0 ? "甲" : "乙"}});
      });
    }
    for (auto& t : desks) t.join();
    // Exactly one desk may succeed, and the loser must get the already-delivered refusal.
    EXPECT_NE(answers[0].success, answers[1].success) << id;
    for (const auto& a : answers) {
      if (!a.success) {
        EXPECT_EQ(a.message, "该加工单已交付") << id;
      }
    }
    const std::string winner = answers[0].success ? "甲" : "乙";
    // The recorded deliverer is the winner's operator, so the loser wrote nothing over it.
    EXPECT_EQ(text("delivered_by", id), winner);
  }
  // One visit per order: the losing delivery adds no visit.
  EXPECT_EQ(count("SELECT COUNT(*) FROM member_visit"), kOrders);
}

TEST_F(ProcessingOrders, ListWithMembersSalesOrdersAndFilters) {
  add_member(7, "张三", "13912345678");
  // The underscore in this name is the target of the literal "_" keyword case.
  add_member(8, "李四_", "13800000008");
  const std::int64_t so = add_sales_order("SO20261214009");
  const std::int64_t first = save_new(kOrder);
  const std::int64_t second = save_new({{"customer_id", 8}, {"outsource_factory", "星光厂"}});
  const std::int64_t third = save_new();
  exec("UPDATE processing_order SET sales_order_id = ?, status = 'done' WHERE id = ?", {so, second});

  Json rows = list();
  ASSERT_EQ(rows.size(), 3u);
  // Rows come newest first, so the third order leads and the first is at index 2.
  EXPECT_EQ(rows[0]["id"], third);
  Json row = rows[2];
  // created_at is filled in by the store. It is only checked for being non-empty and then removed,
  // since its value depends on when the row was written.
  EXPECT_FALSE(row["created_at"].get<std::string>().empty());
  row.erase("created_at");
  const Json expected = {{"id", first},
                         {"order_no", "PO20261214001"},
                         {"prescription_id", 3},
                         {"customer_id", 7},
                         {"member_name", "张三"},
                         {"member_phone", "13912345678"},
                         {"process_mode", "outsource"},
                         {"outsource_factory", "明月加工厂"},
                         {"order_date", "2026-12-10"},
                         {"expect_date", "2026-12-20"},
                         {"finish_date", ""},
                         {"pickup_date", ""},
                         {"frame_amount", 300.0},
                         {"lens_amount", 500.0},
                         {"process_fee", 50.0},
                         {"total_amount", 850.0},
                         {"final_amount", 750.0},
                         {"package_id", 2},
                         {"status", "pending"},
                         {"remark", "加急"},
                         {"sales_order_id", 0},
                         {"sales_order_no", ""},
                         {"notified_at", ""},
                         {"delivered_by", ""},
                         {"pickup_remark", ""}};
  EXPECT_EQ(unordered(row), unordered(expected));
  // Amounts sent as integers come back as floating-point numbers.
  EXPECT_TRUE(row["frame_amount"].is_number_float());
  // The middle row is the second order; it shows the linked sales-order number.
  EXPECT_EQ(rows[1]["sales_order_no"], "SO20261214009");

  struct Case {
    Json params;
    std::vector<std::int64_t> found;
  };
  // Status matches exactly. Keyword looks in phone, name, workshop, sales-order number and order
  // number. "_" and "%" match only themselves, and status and keyword must both hold.
  const std::vector<Case> cases = {
      {{{"status", "done"}}, {second}},
      {{{"status", "pending"}}, {third, first}},
      {{{"status", "Done"}}, {}},
      {{{"status", "nothing"}}, {}},
      {{{"keyword", "5678"}}, {first}},            // member's phone only
      {{{"keyword", "张"}}, {first}},              // member's name
      {{{"keyword", "星光"}}, {second}},           // workshop
      {{{"keyword", "SO20261214009"}}, {second}},  // sales-order number
      {{{"keyword", "PO20261214003"}}, {third}},   // order number
      {{{"keyword", "PO2026"}}, {third, second, first}},
      {{{"keyword", "_"}}, {second}},  // taken literally
      {{{"keyword", "%"}}, {}},
      {{{"keyword", "张"}, {"status", "done"}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.params), c.found) << c.params.dump();

  // The sales order is gone: its number is empty, the link stays.
  exec("DELETE FROM sales_order WHERE id = ?", {so});
  // The only "done" order is the second one, whose sales order was just deleted.
  row = list({{"status", "done"}})[0];
  EXPECT_EQ(row["sales_order_no"], "");
  EXPECT_EQ(row["sales_order_id"], so);
  // The member is gone: name and phone are empty.
  exec("DELETE FROM vip_member WHERE id = 7");
  // The workshop keyword still finds the first order after its member is gone; customer_id keeps
  // 7.
  row = list({{"keyword", "明月"}})[0];
  EXPECT_EQ(row["member_name"], "");
  EXPECT_EQ(row["customer_id"], 7);
}

TEST_F(ProcessingOrders, ListKeepsTheNewest200) {
  // A recursive CTE inserts 205 rows, PO1 to PO205, which in the empty table take ids 1 to 205.
  exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205)
INSERT INTO processing_order (order_no, order_date) SELECT 'PO' || i, '2026-12-14' FROM n)");
  Json rows = list();
  ASSERT_EQ(rows.size(), 200u);
  // The newest 200 by id are ids 205 down to 6, leaving 1 to 5 out.
  EXPECT_EQ(rows.front()["id"], 205);
  EXPECT_EQ(rows.back()["id"], 6);
  // None of these rows is "done", and an empty result is still an array.
  EXPECT_EQ(list({{"status", "done"}}), Json::array());
}

TEST_F(ProcessingOrders, OverduePickups) {
  add_member(7, "张三", "13800000007");
  const std::int64_t so = add_sales_order("SO20261214001");
  struct Order {
    const char* status;
    const char* notified_at;
  };
  const std::vector<Order> orders = {
      {"notified", "2026-12-07 13:00:00"},  // 1: 6 days 23 hours
      {"notified", "2026-12-07 12:00:00"},  // 2: exactly 7 days
      {"notified", "2026-11-30 12:00:01"},  // 3: a second short of 14 days
      {"notified", ""},                     // 4: never notified
      {"picked_up", "2026-11-01 12:00:00"},
      {"done", "2026-11-01 12:00:00"},
      {"notified", "2026-12-20 12:00:00"},  // 7: stamped ahead of the clock
  };
  for (const auto& o : orders) {
    // With only a frame amount of 99.5, the final amount checked below is 99.5.
    const std::int64_t id = save_new({{"customer_id", 7}, {"frame_amount", 99.5}});
    exec("UPDATE processing_order SET status = ?, notified_at = ?, finish_date = '2026-11-28 09:00:00' WHERE id = ?",
         {o.status, o.notified_at, id});
  }
  // Only order 2 is linked, for the sales-order number in the detailed row.
  exec("UPDATE processing_order SET sales_order_id = ? WHERE id = 2", {so});
  set_now(2026, 12, 14, 12);

  // The helper collects (id, whole days since notice) pairs in answer order.
  auto overdue = [&](const Json& params) {
    auto out = call("GetOverduePickups", params);
    EXPECT_TRUE(out.success) << out.message;
    std::vector<std::pair<std::int64_t, std::int64_t>> found;
    for (const auto& row : out.data) {
      found.emplace_back(row["id"].get<std::int64_t>(), row["days_since_notify"].get<std::int64_t>());
    }
    return found;
  };
  using Found = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // Omitted, zero, negative and 7 all act as a 7-day threshold. Order 3 (13 whole days) comes
  // before order 2 (exactly 7), oldest notice first. Order 1, at 6 days 23 hours, counts as 6 and
  // stays out. The unnotified, non-notified and future-stamped orders never appear.
  for (const Json& seven : {Json::object(), Json{{"days", 0}}, Json{{"days", -3}}, Json{{"days", 7}}}) {
    EXPECT_EQ(overdue(seven), (Found{{3, 13}, {2, 7}})) << seven.dump();
  }
  // With 1 day, order 1 joins at 6 whole days.
  EXPECT_EQ(overdue({{"days", 1}}), (Found{{3, 13}, {2, 7}, {1, 6}}));
  // Order 3 is one second short of 14 days, so it counts 13 and misses a 14-day threshold.
  EXPECT_EQ(overdue({{"days", 14}}), Found{});
  set_now(2026, 12, 14, 12, 0, 1);
  // One second later it reaches 14 whole days and is listed.
  EXPECT_EQ(overdue({{"days", 14}}), (Found{{3, 14}}));

  auto out = call("GetOverduePickups", {{"days", 7}});
  // At 7 days the answer holds orders 3 and 2, so index 1 is order 2.
  Json row = out.data[1];
  const Json expected = {{"id", 2},
                         {"order_no", "PO20261214002"},
                         {"customer_id", 7},
                         {"notified_at", "2026-12-07 12:00:00"},
                         {"finish_date", "2026-11-28 09:00:00"},
                         {"final_amount", 99.5},
                         {"sales_order_no", "SO20261214001"},
                         {"member_name", "张三"},
                         {"member_phone", "13800000007"},
                         {"days_since_notify", 7}};
  EXPECT_EQ(unordered(row), unordered(expected));
}

// Through the module-action entry of the application, as the page calls it.
class DeliveryThroughTheEntry : public EyewearEntryTest {};

TEST_F(DeliveryThroughTheEntry, TheSignedInNameHandsOver) {
  add_member(7, "张三");
  for (int i = 0; i < 2; ++i) {
    // These saves create orders 1 and 2.
    EXPECT_EQ(industry_call("SaveProcessingOrder", {{"customer_id", 7}})["success"], true);
  }
  // Signed out the caller's value stands (the page sends none).
  EXPECT_EQ(industry_call("DeliverProcessingOrder", {{"id", 1}}), confirmed("已登记交付"));
  // With no operator sent, the deliverer is empty.
  EXPECT_EQ(scalar("SELECT delivered_by FROM processing_order WHERE id = 1").as_text(), "");
  sign_in_member({}, "all", "店员甲");
  // The sent operator "x" is replaced by the signed-in name, both on the order and on the visit.
  EXPECT_EQ(industry_call("DeliverProcessingOrder", {{"id", 2}, {"pickup_remark", "本人自取"}, {"operator", "x"}}),
            confirmed("已登记交付"));
  EXPECT_EQ(scalar("SELECT delivered_by FROM processing_order WHERE id = 2").as_text(), "店员甲");
  EXPECT_EQ(scalar("SELECT operator FROM member_visit ORDER BY id DESC").as_text(), "店员甲");
  // A second delivery of the same order is refused.
  EXPECT_EQ(industry_call("DeliverProcessingOrder", {{"id", 2}}), refusal("该加工单已交付"));
}

}  // namespace
}  // namespace orlu::industry::eyewear
