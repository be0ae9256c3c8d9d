// The serial-number register: batch entry, search, the warranty list, and the
// writers the document completions use.
#include "industry/digital/serials.h"
#include "app/module_action_answer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "db/tx_helpers.h"
#include "industry/digital/actions.h"
#include "industry/digital/digital_fixture.h"

namespace orlu::industry::digital {
namespace {

using namespace std::chrono;

// 15 March 2026 at the given local time, in a time zone 8 hours east of UTC.
SystemTime march_15_local(hours h, minutes m = minutes{0}) { return sys_days{year{2026} / 3 / 15} - hours{8} + h + m; }

// Tests the serial-number register. It covers the actions BatchCreateSN, SearchSN and
// ListWarrantyExpiring, and the writers set_serial_state, sell_serial and take_in_serial, which
// run inside a caller's db::Tx. The fixture fixes the zone at UTC+8 and the clock at 10:00 local
// on 15 March 2026, and SetUp adds product 5 for the batches to name. Each test inserts register
// rows with SQL, runs an action or a writer, and reads the stored columns back as one "|"-joined
// string. Scoped clocks inside a test move "now" to check day counting.
class DigitalSerials : public orlu::testing::DigitalBookTest {
 protected:
  PsiResult call(const std::string& action, const std::string& params) {
    return module_action_answer(handle_action(db(), action, params));
  }
  // One register row as "sn|imei2|status|product|purchase order|purchase date|warehouse|months".
  std::string row_of(const std::string& sn) {
    // || with a NULL gives NULL, so a full expected string shows that unset order, warehouse and
    // months columns are stored as 0 and dates as text.
    return scalar(
               "SELECT sn || '|' || imei2 || '|' || status || '|' || product_id || '|' || purchase_order_id || '|' || "
               "purchase_date || '|' || warehouse_id || '|' || warranty_months FROM sn_tracking WHERE sn = ?",
               {sn})
        .as_text();
  }
  std::int64_t count_numbers() { return scalar("SELECT COUNT(*) FROM sn_tracking").as_int(); }
  // Inserts a number sold on 2025-04-01 with 12 months and the given end date. status and customer
  // can be changed, so the warranty list's filters can be tested.
  std::int64_t sold(const std::string& sn, const std::string& warranty_end, const std::string& status = "sold",
                    std::int64_t customer_id = 0) {
    return exec(
        "INSERT INTO sn_tracking (product_id, sn, status, customer_id, sale_date, warranty_months, warranty_start, "
        "warranty_end) VALUES (1, ?, ?, ?, '2025-04-01', 12, '2025-04-01', ?)",
        {sn, status, customer_id, warranty_end});
  }
  // Runs body in a transaction on the fixture's book and returns body's failing Status as the
  // result.
  Status in_tx(const std::function<Status(db::Tx&)>& body) { return db::in_transaction(db(), body); }
  // The product the batches name.
  void SetUp() override {
    // The base setup runs first so product 5 goes into an existing book.
    DigitalBookTest::SetUp();
    exec("INSERT INTO product (id, code, name) VALUES (5, 'P5', '手机5')");
  }

  orlu::testing::ScopedTimeZone tz_{"CST-8"};
  // Local 10:00 is the time stamped into updated_at ("2026-03-15 10:00:00") and today's date into
  // purchase_date.
  ScopedClock clock_{[] { return march_15_local(hours{10}); }};
};

TEST_F(DigitalSerials, BatchEntryTrimsPairsSecondImeisByPositionAndSkipsDuplicates) {
  // Second IMEIs pair by position: A gets x, y goes with the empty entry and is dropped with it,
  // and B gets " z " trimmed to z. The repeated A is the one duplicate, and the empty entry is not
  // counted.
  const std::string batch = R"({"product_id":5,"sn_list":[" A ","","B","A"],"imei2_list":["x","y"," z "],)"
                            R"("purchase_order_id":9,"warehouse_id":2,"warranty_months":12})";
  auto first = call("BatchCreateSN", batch);
  EXPECT_EQ(Json(first), (Json{{"success", true}, {"message", "录入 2 个，重复跳过 1 个"}}));
  EXPECT_EQ(row_of("A"), "A|x|in_stock|5|9|2026-03-15|2|12");
  EXPECT_EQ(row_of("B"), "B|z|in_stock|5|9|2026-03-15|2|12");
  EXPECT_EQ(count_numbers(), 2);

  // Sent again, A, B and A are all already registered: 0 entered, 3 skipped.
  auto again = call("BatchCreateSN", batch);
  EXPECT_EQ(Json(again), (Json{{"success", true}, {"message", "录入 0 个，重复跳过 3 个"}}));
  EXPECT_EQ(count_numbers(), 2);

  // Without a second list every number has an empty second IMEI.
  EXPECT_EQ(call("BatchCreateSN", R"({"product_id":5,"sn_list":["C"]})").message, "录入 1 个，重复跳过 0 个");
  // With no order, warehouse or months sent, each is stored as 0; purchase_date is still today.
  EXPECT_EQ(row_of("C"), "C||in_stock|5|0|2026-03-15|0|0");
}

TEST_F(DigitalSerials, BatchEntryRefusesWhatItCannotRead) {
  struct Case {
    std::string params, message;
  };
  // The sn_list length limit is 64 characters, and a second IMEI of 65 is refused just like a long
  // number. NUL and tab are both refused as control characters.
  const std::vector<Case> cases = {
      {R"({"product_id":0,"sn_list":["A"]})", "商品ID和SN列表不能为空"},
      {R"({"product_id":5,"sn_list":[]})", "商品ID和SN列表不能为空"},
      {R"({"product_id":5})", "商品ID和SN列表不能为空"},
      {"{}", "商品ID和SN列表不能为空"},
      {"not json", "参数解析失败"},
      {R"({"product_id":"5","sn_list":["A"]})", "参数解析失败"},
      {R"({"product_id":5,"sn_list":["A",7]})", "参数解析失败"},
      // Checked for the whole batch before the first number is entered.
      {R"({"product_id":5,"sn_list":["A"],"warranty_months":-1})", "质保月数不能为负"},
      {R"({"product_id":6,"sn_list":["A"]})", "商品不存在（ID 6）"},
      {R"({"product_id":-5,"sn_list":["A"]})", "商品不存在（ID -5）"},
      {Json{{"product_id", 5}, {"sn_list", {"A", std::string(1 << 20, '7')}}}.dump(),
       "序列号/IMEI 过长（最多 64 个字符）"},
      {Json{{"product_id", 5}, {"sn_list", {"A"}}, {"imei2_list", {std::string(65, '8')}}}.dump(),
       "序列号/IMEI 过长（最多 64 个字符）"},
      {Json{{"product_id", 5}, {"sn_list", {"A", std::string("B\0C", 3)}}}.dump(), "序列号/IMEI 不能含有控制字符"},
      {Json{{"product_id", 5}, {"sn_list", {"A", "B\tC"}}}.dump(), "序列号/IMEI 不能含有控制字符"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json(call("BatchCreateSN", c.params)), (Json{{"success", false}, {"message", c.message}})) << c.params;
  }
  // No case entered A, even where A came first and was valid. Each batch is checked whole before
  // anything is written.
  EXPECT_EQ(count_numbers(), 0);
  // The longest number taken.
  EXPECT_EQ(call("BatchCreateSN", Json{{"product_id", 5}, {"sn_list", {std::string(64, '9')}}}.dump()).message,
            "录入 1 个，重复跳过 0 个");
}

TEST_F(DigitalSerials, TenThousandNumbersAreEnteredInOneTransaction) {
  Json numbers = Json::array();
  for (int i = 0; i < 10000; ++i) numbers.push_back(fmt::format("BULK-{:05d}", i));
  // 10,000 distinct numbers plus a repeat of BULK-00042 at the end, 10,001 entries in all.
  numbers.push_back("BULK-00042");
  // A number that fails in the last place takes the whole batch back.
  exec(
      "CREATE TRIGGER refuse_last BEFORE INSERT ON sn_tracking WHEN NEW.sn = 'BULK-09999' "
      "BEGIN SELECT RAISE(ABORT, 'last refused'); END");
  // The trigger refuses BULK-09999, entry 10,000. The 9,999 numbers written before it are all
  // taken back.
  auto refused = call("BatchCreateSN", Json{{"product_id", 5}, {"sn_list", numbers}}.dump());
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(count_numbers(), 0);

  exec("DROP TRIGGER refuse_last");
  auto entered = call("BatchCreateSN", Json{{"product_id", 5}, {"sn_list", numbers}}.dump());
  // With the trigger gone, all 10,000 distinct numbers go in and the repeat is skipped.
  EXPECT_EQ(Json(entered), (Json{{"success", true}, {"message", "录入 10000 个，重复跳过 1 个"}}));
  EXPECT_EQ(count_numbers(), 10000);
}

TEST_F(DigitalSerials, BatchEntryReportsAFailureOtherThanADuplicateAndEntersNothing) {
  constexpr std::string_view kFailed = "录入失败，未录入任何序列号：";
  // A book that cannot be written is a failure, never a batch of duplicates.
  auto read_only = db::Database::open_read_only(db().path());
  // Opening read-only means the inserts themselves fail, not the checks before them.
  ASSERT_TRUE(read_only) << read_only.error().message;
  auto refused =
      module_action_answer(handle_action(**read_only, "BatchCreateSN", R"({"product_id":5,"sn_list":["A","B"]})"));
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.starts_with(kFailed)) << refused.message;
  EXPECT_GT(refused.message.size(), kFailed.size());
  // The failure message never takes the "entered n, skipped n" form, so a write error is not
  // reported as duplicates.
  EXPECT_EQ(refused.message.find("重复跳过"), std::string::npos) << refused.message;
  (*read_only)->close();

  // A failure in the middle: the batch is one transaction, nothing stays.
  exec(
      "CREATE TRIGGER refuse_bad BEFORE INSERT ON sn_tracking WHEN NEW.sn = 'BAD' "
      "BEGIN SELECT RAISE(ABORT, 'bad number'); END");
  auto stopped = call("BatchCreateSN", R"({"product_id":5,"sn_list":["A","BAD","C"]})");
  // The message is the prefix followed by the database's error text. A, written before BAD, is not
  // kept.
  EXPECT_EQ(Json(stopped), (Json{{"success", false}, {"message", std::string(kFailed) + "bad number"}}));
  EXPECT_EQ(count_numbers(), 0);
}

TEST_F(DigitalSerials, SearchFindsPartsOfEitherImeiNewestFirstWithNames) {
  const auto phone = exec("INSERT INTO product (code, name) VALUES ('P1', '手机X')");
  const auto buyer = exec("INSERT INTO partner (name, phone) VALUES ('张三', '13800000000')");
  exec("INSERT INTO sn_tracking (product_id, sn, imei2) VALUES (?, '860000000001111', '860000000009876')", {phone});
  exec("INSERT INTO sn_tracking (product_id, sn, customer_id, status) VALUES (?, 'SNab9876', ?, 'sold')",
       {phone, buyer});
  exec("INSERT INTO sn_tracking (product_id, sn) VALUES (999, 'OTHER')");

  // "9876" matches the first row's second IMEI and the second row's number.
  auto found = call("SearchSN", R"({"search":"9876"})");
  ASSERT_TRUE(found.success) << found.message;
  ASSERT_EQ(found.data.size(), 2u);
  // The later insert comes first, so results are newest first. Its customer name is read from
  // partner.
  EXPECT_EQ(found.data[0]["sn"], "SNab9876");
  EXPECT_EQ(found.data[0]["customer_name"], "张三");
  EXPECT_EQ(found.data[0]["status"], "sold");
  EXPECT_EQ(found.data[1]["sn"], "860000000001111");
  EXPECT_EQ(found.data[1]["imei2"], "860000000009876");
  EXPECT_EQ(found.data[1]["product_name"], "手机X");
  EXPECT_EQ(found.data[1]["customer_name"], "");
  // The order of these keys is checked too, so the answer's fields must come in exactly this
  // sequence.
  const std::vector<std::string> keys = {"id",
                                         "product_id",
                                         "product_name",
                                         "sn",
                                         "imei2",
                                         "status",
                                         "purchase_order_id",
                                         "purchase_date",
                                         "sales_order_id",
                                         "assembly_order_id",
                                         "disassembly_order_id",
                                         "customer_id",
                                         "customer_name",
                                         "sale_date",
                                         "warranty_months",
                                         "warranty_start",
                                         "warranty_end",
                                         "warehouse_id",
                                         "remark",
                                         "created_at"};
  std::vector<std::string> got;
  for (const auto& [key, value] : found.data[0].items()) got.push_back(key);
  EXPECT_EQ(got, keys);

  // Letters match in either case; a product that is gone has an empty name.
  auto other = call("SearchSN", R"({"search":"other"})");
  // "other" finds OTHER, whose product 999 does not exist, so its name is empty.
  ASSERT_EQ(other.data.size(), 1u);
  EXPECT_EQ(other.data[0]["product_name"], "");
  // A quote in the text is only text.
  EXPECT_EQ(call("SearchSN", R"({"search":"' OR 1=1 --"})").data, Json::array());
  // Wildcard characters match only themselves.
  EXPECT_EQ(call("SearchSN", R"({"search":"%"})").data, Json::array());
  // As a LIKE wildcard, _ would let "98_6" match 9876; it finds nothing.
  EXPECT_EQ(call("SearchSN", R"({"search":"98_6"})").data, Json::array());

  // An empty search, a missing one, unreadable JSON and a number sent instead of text all get the
  // same refusal.
  for (const std::string params : {R"({"search":""})", "{}", "not json", R"({"search":5})"}) {
    EXPECT_EQ(Json(call("SearchSN", params)), (Json{{"success", false}, {"message", "请输入序列号/IMEI"}})) << params;
  }
}

// days_left is warranty_end minus today's local date, counted in whole days. From 15 March,
// 2026-04-14 is 16 + 14 = 30 days away, 2026-04-15 is 31 and 2026-03-01 is -14. Only sold numbers
// are listed, so IN-STOCK is left out, and NO-END has no end date.
TEST_F(DigitalSerials, WarrantyListCountsCalendarDaysFromTodayAtAnyTimeOfDay) {
  const auto buyer = exec("INSERT INTO partner (name, phone) VALUES ('李四', '13900000000')");
  sold("END-0414", "2026-04-14", "sold", buyer);
  sold("END-0415", "2026-04-15");
  sold("END-0301", "2026-03-01");
  sold("END-TODAY", "2026-03-15");
  sold("IN-STOCK", "2026-03-20", "in_stock");
  sold("NO-END", "");

  struct Case {
    hours hour;
    minutes minute;
    std::string params;
    std::vector<std::pair<std::string, int>> listed;
  };
  // Each case runs at a different local time of day; 00:00 and 23:59 give the same list. The list
  // is sorted by days left, and expired numbers appear only when include_expired is set.
  const std::vector<Case> cases = {
      {hours{0}, minutes{0}, R"({"days_ahead":30})", {{"END-TODAY", 0}, {"END-0414", 30}}},
      {hours{23}, minutes{59}, R"({"days_ahead":30})", {{"END-TODAY", 0}, {"END-0414", 30}}},
      // No horizon, or one of 0 or less, means 30 days.
      {hours{12}, minutes{0}, "{}", {{"END-TODAY", 0}, {"END-0414", 30}}},
      {hours{12}, minutes{0}, R"({"days_ahead":-5})", {{"END-TODAY", 0}, {"END-0414", 30}}},
      {hours{12}, minutes{0}, R"({"days_ahead":31})", {{"END-TODAY", 0}, {"END-0414", 30}, {"END-0415", 31}}},
      {hours{12}, minutes{0}, R"({"days_ahead":7})", {{"END-TODAY", 0}}},
      {hours{0},
       minutes{0},
       R"({"days_ahead":30,"include_expired":true})",
       {{"END-0301", -14}, {"END-TODAY", 0}, {"END-0414", 30}}},
      {hours{23},
       minutes{59},
       R"({"days_ahead":30,"include_expired":true})",
       {{"END-0301", -14}, {"END-TODAY", 0}, {"END-0414", 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params + " at " + std::to_string(c.hour.count()) + ":" + std::to_string(c.minute.count()));
    // Lives for one loop pass, so the next case and the code after the loop see the fixture's
    // 10:00 again.
    ScopedClock at([&] { return march_15_local(c.hour, c.minute); });
    auto answer = call("ListWarrantyExpiring", c.params);
    ASSERT_TRUE(answer.success) << answer.message;
    std::vector<std::pair<std::string, int>> listed;
    for (const auto& row : answer.data) listed.emplace_back(row["sn"].get<std::string>(), row["days_left"].get<int>());
    EXPECT_EQ(listed, c.listed);
  }

  auto answer = call("ListWarrantyExpiring", R"({"days_ahead":30})");
  ASSERT_EQ(answer.data.size(), 2u);
  // The second row is END-0414, the only one sold to a partner, so its customer name and phone
  // come from that partner.
  const Json& row = answer.data[1];
  EXPECT_EQ(row["customer_name"], "李四");
  EXPECT_EQ(row["customer_phone"], "13900000000");
  EXPECT_EQ(row["warranty_end"], "2026-04-14");
  EXPECT_EQ(row["status"], "sold");
  // days_left is sent as an integer, not a real.
  EXPECT_TRUE(row["days_left"].is_number_integer());
}

TEST_F(DigitalSerials, StateChangesTouchOnlyRegisteredNumbersAndStampTheirUpdate) {
  exec("INSERT INTO sn_tracking (product_id, sn, warehouse_id, updated_at) VALUES (3, 'P1', 2, '2020-01-01 00:00:00')");
  exec("INSERT INTO sn_tracking (product_id, sn, warehouse_id) VALUES (3, 'P2', 2)");
  // Only the fields named in the options change. P1 keeps warehouse 2, P2 moves to warehouse 3,
  // and each unnamed order id stays 0.
  ASSERT_TRUE(in_tx([](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(set_serial_state(tx, "P1", kSerialAssembled, {.assembly_order_id = 7}));
    ORLU_RETURN_IF_ERROR(set_serial_state(tx, "P2", kSerialInStock, {.disassembly_order_id = 4, .warehouse_id = 3}));
    // Numbers not on record, the empty one included, change nothing.
    ORLU_RETURN_IF_ERROR(set_serial_state(tx, "UNKNOWN", kSerialSold, {.customer_id = 1}));
    return set_serial_state(tx, "", kSerialSold);
  }));
  // P1's old updated_at of 2020 is replaced with local now.
  EXPECT_EQ(scalar("SELECT status || '|' || assembly_order_id || '|' || disassembly_order_id || '|' || warehouse_id || "
                   "'|' || updated_at FROM sn_tracking WHERE sn = 'P1'")
                .as_text(),
            "assembled|7|0|2|2026-03-15 10:00:00");
  EXPECT_EQ(scalar("SELECT status || '|' || assembly_order_id || '|' || disassembly_order_id || '|' || warehouse_id "
                   "FROM sn_tracking WHERE sn = 'P2'")
                .as_text(),
            "in_stock|0|4|3");
  // Unknown and empty numbers succeed without adding rows.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sn_tracking").as_int(), 2);

  // A repaired device collected by its owner is "sold" again; its warranty stays.
  exec(
      "UPDATE sn_tracking SET warranty_months = 12, warranty_start = '2025-01-01', warranty_end = '2026-01-01', "
      "customer_id = 8, sale_date = '2025-01-01' WHERE sn = 'P1'");
  // Sold with no options keeps the customer, sale date and warranty already on the row.
  ASSERT_TRUE(in_tx([](db::Tx& tx) { return set_serial_state(tx, "P1", kSerialSold); }));
  EXPECT_EQ(scalar("SELECT status || '|' || customer_id || '|' || sale_date || '|' || warranty_start || '|' || "
                   "warranty_end FROM sn_tracking WHERE sn = 'P1'")
                .as_text(),
            "sold|8|2025-01-01|2025-01-01|2026-01-01");
}

// The warranty starts on the date part of the sale date, while sale_date is stored as sent, time
// included. The end is the start plus the months, using SQLite date arithmetic. For example,
// 2026-01-31 + 1 month gives 2026-02-31, which rolls over to 2026-03-03.
TEST_F(DigitalSerials, SellingStartsTheWarrantyOnTheSaleDate) {
  struct Case {
    std::int64_t months;
    std::string end_before, sale_date;
    std::string start, end;
  };
  const std::vector<Case> cases = {
      {12, "", "2026-03-15", "2026-03-15", "2027-03-15"},
      // A sale with its time of day starts the warranty on its date.
      {6, "", "2026-03-15 10:20:30", "2026-03-15", "2026-09-15"},
      // The database's month arithmetic runs over a short month.
      {1, "", "2026-01-31", "2026-01-31", "2026-03-03"},
      // No warranty months: no end.
      {0, "", "2026-03-15", "2026-03-15", ""},
      // An end already set stays.
      {12, "2026-12-31", "2026-03-15", "2026-03-15", "2026-12-31"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.sale_date + " +" + std::to_string(c.months));
    const std::string sn = "S" + std::to_string(i);
    exec("INSERT INTO sn_tracking (product_id, sn, warranty_months, warranty_end) VALUES (1, ?, ?, ?)",
         {sn, c.months, c.end_before});
    // Each row is sold to customer 21, and updated_at takes local now.
    ASSERT_TRUE(in_tx([&](db::Tx& tx) { return sell_serial(tx, sn, 21, c.sale_date); }));
    EXPECT_EQ(scalar("SELECT status || '|' || customer_id || '|' || sale_date || '|' || warranty_start || '|' || "
                     "warranty_end || '|' || updated_at FROM sn_tracking WHERE sn = ?",
                     {sn})
                  .as_text(),
              "sold|21|" + c.sale_date + "|" + c.start + "|" + c.end + "|2026-03-15 10:00:00");
  }

  // A trade-in's new device sold today lands on the warranty list a year on.
  exec("INSERT INTO sn_tracking (product_id, sn, warranty_months) VALUES (1, 'NEW-PHONE', 12)");
  // Today's local date is 2026-03-15, so 12 months ends on 2027-03-15.
  ASSERT_TRUE(in_tx([&](db::Tx& tx) { return sell_serial(tx, "NEW-PHONE", 21, local_date(now())); }));
  EXPECT_EQ(scalar("SELECT warranty_end FROM sn_tracking WHERE sn = 'NEW-PHONE'").as_text(), "2027-03-15");
  {
    // 365 − 10 days after 10:00 on 2026-03-15 is 2027-03-05, which is 10 days before the end.
    ScopedClock later([] { return march_15_local(hours{10}) + days{365 - 10}; });
    auto answer = call("ListWarrantyExpiring", R"({"days_ahead":30})");
    ASSERT_TRUE(answer.success) << answer.message;
    Json listed = Json::object();
    for (const auto& row : answer.data) listed[row["sn"].get<std::string>()] = row["days_left"];
    EXPECT_EQ(listed["NEW-PHONE"], 10) << answer.data;
  }

  // Not on record: nothing is written.
  ASSERT_TRUE(in_tx([](db::Tx& tx) { return sell_serial(tx, "MISSING", 21, "2026-03-15"); }));
  // Selling a number not on record succeeds and inserts nothing.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sn_tracking WHERE sn = 'MISSING'").as_int(), 0);
}

TEST_F(DigitalSerials, TakingInEntersANewNumberOrPutsAKnownOneBackInStock) {
  exec(
      "INSERT INTO sn_tracking (product_id, sn, imei2, status, customer_id, warehouse_id) "
      "VALUES (4, 'OLD-KNOWN', 'I2', 'sold', 8, 3)");
  // An unknown number is entered new, a known one is put back in stock, and an empty one is
  // skipped.
  ASSERT_TRUE(in_tx([](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(take_in_serial(tx, "OLD-NEW", 6, "IMEI-B", 1));
    ORLU_RETURN_IF_ERROR(take_in_serial(tx, "OLD-KNOWN", 6, "IMEI-C", 1));
    return take_in_serial(tx, "", 6, "", 1);
  }));
  EXPECT_EQ(scalar("SELECT product_id || '|' || imei2 || '|' || status || '|' || warehouse_id || '|' || updated_at "
                   "FROM sn_tracking WHERE sn = 'OLD-NEW'")
                .as_text(),
            "6|IMEI-B|in_stock|1|2026-03-15 10:00:00");
  // The known number moves to warehouse 1 and in_stock, but keeps product 4 and its second IMEI I2
  // instead of taking 6 and IMEI-C.
  EXPECT_EQ(scalar("SELECT product_id || '|' || imei2 || '|' || status || '|' || warehouse_id || '|' || updated_at "
                   "FROM sn_tracking WHERE sn = 'OLD-KNOWN'")
                .as_text(),
            "4|I2|in_stock|1|2026-03-15 10:00:00");
  EXPECT_EQ(count_numbers(), 2);
}

// The sale fails after the take-in has inserted P2. Only P1 is left, so the failed sale takes P2's
// insert back with it.
TEST_F(DigitalSerials, AFailingWriteFailsTheCallersTransaction) {
  exec("INSERT INTO sn_tracking (product_id, sn) VALUES (1, 'P1')");
  exec(
      "CREATE TRIGGER refuse_sold BEFORE UPDATE ON sn_tracking WHEN NEW.status = 'sold' "
      "BEGIN SELECT RAISE(ABORT, 'no sale'); END");
  auto done = in_tx([](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(take_in_serial(tx, "P2", 1, "", 1));
    return sell_serial(tx, "P1", 2, "2026-03-15");
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "no sale");
  EXPECT_EQ(count_numbers(), 1);
}

}  // namespace
}  // namespace orlu::industry::digital
