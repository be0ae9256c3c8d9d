// Shipments to outside workshops: creation with its defaults and the return
// fields the form offers, edits that keep the order, lists and failures.
#include "industry/eyewear/outsourcing.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "industry/eyewear/eyewear_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// Test fixture for outsourcing records; the two helpers are the only ways the tests read the table
// back through the module's own list action.
class Outsourcing : public EyewearTest {
 protected:
  // Returns the rows of ListOutsourceTracking. The default empty object sends no filter, so bare
  // calls list every order.
  Json list(const Json& params = Json::object()) { return rows_of("ListOutsourceTracking", params); }
  // Same list reduced to ids in list order, so tests can check ordering and row counts without
  // comparing whole rows.
  std::vector<std::int64_t> ids(const Json& params = Json::object()) { return ids_of("ListOutsourceTracking", params); }
};

// A create that sends neither send_date nor status gets the fixture's today as send date and
// "sent" as status. Every other field the form sent is stored as given.
TEST_F(Outsourcing, ANewRecordTakesTodayAndSentAndKeepsWhatTheFormCarries) {
  // The answer is compared whole against confirmed(), so the success flag, the creation text and
  // the data must all match.
  EXPECT_EQ(Json(call("SaveOutsourceTracking", {{"processing_order_id", 5},
                                                {"factory_name", "明月加工厂"},
                                                {"send_express", "顺丰"},
                                                {"send_tracking_no", "SF100"},
                                                {"receive_date", "2026-12-18"},
                                                {"receive_express", "中通"},
                                                {"receive_tracking_no", "ZT200"},
                                                {"qc_result", "pass"},
                                                {"outsource_cost", 35.5}})),
            confirmed("外发记录已创建"));
  // The table starts empty in each test, so the only record sits at index 0 of the newest-first
  // list.
  Json row = list()[0];
  // created_at is filled by the save from the clock, so its value can't be fixed in the
  // expectation. It is only checked to be non-empty and then erased before the comparison.
  EXPECT_FALSE(row["created_at"].get<std::string>().empty());
  row.erase("created_at");
  // The id is 1 because this is the first row. send_date and status are the defaults the save
  // filled in; the other values echo the request.
  const Json expected = {{"id", 1},
                         {"processing_order_id", 5},
                         {"factory_name", "明月加工厂"},
                         {"send_date", "2026-12-14"},
                         {"send_express", "顺丰"},
                         {"send_tracking_no", "SF100"},
                         {"receive_date", "2026-12-18"},
                         {"receive_express", "中通"},
                         {"receive_tracking_no", "ZT200"},
                         {"qc_result", "pass"},
                         {"outsource_cost", 35.5},
                         {"status", "sent"}};
  // unordered() is applied to both sides so the comparison does not depend on the order of keys in
  // the row.
  EXPECT_EQ(unordered(row), unordered(expected));

  // Given values stand; an order that does not exist is no obstacle.
  ASSERT_TRUE(call("SaveOutsourceTracking",
                   {{"processing_order_id", 999}, {"send_date", "2026-12-01"}, {"status", "in_transit"}})
                  .success);
  // Filtering on the order id the save sent finds the row, which shows nothing checked that the
  // processing order exists.
  row = list({{"processing_order_id", 999}})[0];
  EXPECT_EQ(row["send_date"], "2026-12-01");
  EXPECT_EQ(row["status"], "in_transit");
  // Text fields left out of a create come back as empty strings, not null.
  EXPECT_EQ(row["receive_date"], "");
  EXPECT_EQ(row["qc_result"], "");
  // A cost left out still lists as a floating number, so readers of the list can rely on its type.
  EXPECT_TRUE(row["outsource_cost"].is_number_float());
}

// An edit is selected by id and rewrites every field except processing_order_id, which stays as
// first saved.
TEST_F(Outsourcing, EditsRewriteTheRecordButNotItsOrder) {
  ASSERT_TRUE(call("SaveOutsourceTracking", {{"processing_order_id", 5}, {"factory_name", "甲厂"}}).success);
  const Json edit = {{"id", 1},
                     {"processing_order_id", 6},
                     {"factory_name", "乙厂"},
                     {"send_date", "2026-12-02"},
                     {"receive_date", "2026-12-09"},
                     {"receive_express", "圆通"},
                     {"receive_tracking_no", "YT1"},
                     {"qc_result", "rework"},
                     {"outsource_cost", 20},
                     {"status", "received"}};
  EXPECT_EQ(Json(call("SaveOutsourceTracking", edit)), confirmed("外发记录已更新"));
  Json row = list()[0];
  // The edit sent order 6, yet the row keeps 5.
  EXPECT_EQ(row["processing_order_id"], 5);
  EXPECT_EQ(row["factory_name"], "乙厂");
  EXPECT_EQ(row["send_date"], "2026-12-02");
  EXPECT_EQ(row["receive_tracking_no"], "YT1");
  EXPECT_EQ(row["qc_result"], "rework");
  // The integer 20 sent as cost comes back as 20.0.
  EXPECT_EQ(row["outsource_cost"], 20.0);
  EXPECT_EQ(row["status"], "received");
  // An edit is whole: what it leaves out is emptied, the date and status included.
  EXPECT_EQ(Json(call("SaveOutsourceTracking", {{"id", 1}, {"processing_order_id", 6}})), confirmed("外发记录已更新"));
  row = list()[0];
  // The whole edit just above sent only id and order, so the date and status are now empty rather
  // than kept.
  EXPECT_EQ(row["send_date"], "");
  EXPECT_EQ(row["status"], "");
  EXPECT_EQ(row["processing_order_id"], 5);

  // The order is required for new and existing records alike.
  for (const Json& params : {Json{{"id", 1}, {"processing_order_id", 0}, {"factory_name", "丙厂"}},
                             Json{{"factory_name", "丙厂"}}, Json{{"id", 1}}}) {
    // Each case fails the same check: a zero order on an existing id, no order on a create, and an
    // id alone. The requirement applies whether or not an id is present.
    EXPECT_EQ(Json(call("SaveOutsourceTracking", params)), refusal("processing_order_id 必填")) << params.dump();
  }
  // A body that is valid JSON but an array, not an object, is refused with the same text.
  EXPECT_EQ(Json(call_text("SaveOutsourceTracking", "[1]")), refusal("processing_order_id 必填"));
  // The first refused case carried a new factory name; the name is still the empty one left by the
  // whole edit, so no refusal wrote anything.
  EXPECT_EQ(list()[0]["factory_name"], "");
  // None of the refusals created a row either.
  EXPECT_EQ(ids().size(), 1u);

  // A record that does not exist: the usual answer, nothing written.
  EXPECT_EQ(Json(call("SaveOutsourceTracking", {{"id", 42}, {"processing_order_id", 5}})), confirmed("外发记录已更新"));
  // The unknown id 42 gets the update answer but adds no row, so the answer alone does not tell
  // whether a record was changed.
  EXPECT_EQ(ids().size(), 1u);
}

// Lists order by descending id. A processing_order_id filter narrows the list, and 0 means no
// filter.
TEST_F(Outsourcing, ListsOneOrderOrAllNewestFirst) {
  // Five creates get ids 1 to 5, with orders 5, 6, 5, 7, 5 in that sequence.
  for (std::int64_t order : {5, 6, 5, 7, 5}) {
    ASSERT_TRUE(call("SaveOutsourceTracking", {{"processing_order_id", order}}).success);
  }
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
  // An order id of 0 lists the same as sending no filter.
  EXPECT_EQ(ids({{"processing_order_id", 0}}), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
  // Order 5 holds ids 1, 3 and 5, listed newest first as 5, 3, 1.
  EXPECT_EQ(ids({{"processing_order_id", 5}}), (std::vector<std::int64_t>{5, 3, 1}));
  // An order with no records lists as an empty array, not as a failure.
  EXPECT_EQ(ids({{"processing_order_id", 8}}), std::vector<std::int64_t>{});
  // Inserts 200 rows straight into the table, getting ids 6 to 205, so 205 rows exist in all.
  exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO outsource_tracking (processing_order_id, factory_name, send_date) SELECT 9, '', '' FROM n)");
  Json rows = list();
  // The list stops at 200 rows even though 205 exist.
  ASSERT_EQ(rows.size(), 200u);
  // The cap keeps the newest rows: the first is id 205, so the five oldest are the ones left out.
  EXPECT_EQ(rows.front()["id"], 205);
}

// Failed writes answer kDatabaseFailure followed by the database's own message.
TEST_F(Outsourcing, DatabaseFailuresAnswerTheirText) {
  ASSERT_TRUE(call("SaveOutsourceTracking", {{"processing_order_id", 5}}).success);
  // read_only_book gives a separate handle on the same data that refuses writes. It is used in
  // place of the fixture's database to make saves fail.
  auto book = read_only_book();
  ASSERT_TRUE(book);
  // The expected text comes from a DELETE that fails on the same handle, so the database's wording
  // is not written into the test. Both the create and the update must then fail with that same
  // text.
  auto expected = book->Exec("DELETE FROM outsource_tracking");
  ASSERT_FALSE(expected);
  const Json failed = refusal(std::string(kDatabaseFailure) + expected.error().message);
  // handle_action runs the action on the given book, and module_action_answer turns its result
  // into the success, message and data answer compared here.
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SaveOutsourceTracking", R"({"processing_order_id":5})"))),
            failed);
  EXPECT_EQ(
      Json(module_action_answer(handle_action(*book, "SaveOutsourceTracking", R"({"id":1,"processing_order_id":5})"))),
      failed);
  // Read through the writable database, the table still holds only the first record.
  EXPECT_EQ(ids().size(), 1u);
}

}  // namespace
}  // namespace orlu::industry::eyewear
