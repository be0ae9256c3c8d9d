// Compliance records of an eyewear book through the module-action entry:
// certificates with their audit, registrations, acceptance checks,
// maintenance, readings and adverse-event reports.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/module_action_answer.h"
#include "base/clock.h"
#include "books/current_book.h"
#include "industry/action_entry.h"
#include "industry/eyewear/eyewear_book_fixture.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// 2026-03-15 09:05 in a time zone 8 hours east of UTC.
SystemTime march_15(std::chrono::system_clock::duration later = {}) {
  // 1 h 5 min past UTC midnight is 09:05 at UTC+8. later shifts that moment; for example, 15 h
  // minus 5 min gives 16:00 UTC, local midnight of the 16th.
  return std::chrono::sys_days{std::chrono::year{2026} / 3 / 15} + hours{1} + minutes{5} + later;
}

class Compliance : public EyewearBookTest {
 protected:
  // Params are turned into text, so call_text can also send text that is not JSON.
  PsiResult call(const std::string& action, const Json& params) { return call_text(action, to_text(params)); }
  PsiResult call_text(const std::string& action, const std::string& params) {
    // Every action goes through the module-action entry for the eyewear book, and its answer is
    // converted the way a client would receive it.
    return module_action_answer(run_action(BookView{db_, "eyewear"}, action, params));
  }
  // The rows of a list that must succeed.
  Json list(const std::string& action, const Json& params = Json::object()) {
    auto out = call(action, params);
    EXPECT_TRUE(out.success) << action << ": " << out.message;
    EXPECT_TRUE(out.data.is_array()) << action;
    // Answers the data even when the checks fail, so the caller's own checks still run.
    return out.data;
  }
  // A list that must hold exactly one row: its own id above 0, then `fields`
  // in order. Answers the row, null when there is not exactly one.
  Json expect_only_row(const std::string& action, const Json& params, const Json& fields) {
    Json rows = list(action, params);
    EXPECT_EQ(rows.size(), 1u) << action;
    // Returns early so an empty or longer list is never indexed.
    if (rows.size() != 1) return Json();
    EXPECT_GT(rows[0]["id"].get<std::int64_t>(), 0) << action;
    // want starts with the row's own id, so the whole row is compared at once and any extra or
    // missing column fails.
    Json want = {{"id", rows[0]["id"]}};
    want.update(fields);
    EXPECT_EQ(rows[0], want) << action;
    return rows[0];
  }
  // Saves that must succeed with `message`.
  void save(const std::string& action, const Json& params, const std::string& message) {
    auto out = call(action, params);
    EXPECT_TRUE(out.success) << action << " " << to_text(params) << ": " << out.message;
    EXPECT_EQ(out.message, message) << action;
    // A save answers only a message, with null data.
    EXPECT_TRUE(out.data.is_null()) << action;
  }
  std::int64_t count(const std::string& table) {
    auto row = db_->QueryRow("SELECT COUNT(*) FROM " + table);
    EXPECT_TRUE(row && *row);
    // -1 tells a failed query apart from an empty table.
    return row && *row ? (*row)->get_int(0) : -1;
  }
  db::Row row(const std::string& sql, const db::Params& params = {}) {
    auto r = db_->QueryRow(sql, params);
    EXPECT_TRUE(r && *r) << sql;
    // An empty Row on failure keeps the caller's reads from dereferencing nothing.
    return r && *r ? **r : db::Row();
  }

  // In POSIX notation CST-8 means 8 hours east of UTC, which matches march_15.
  orlu::testing::ScopedTimeZone tz_{"CST-8"};
  // Each test starts at march_15(); a test may stack its own ScopedClock for a later moment.
  ScopedClock clock_{[] { return march_15(); }};
};

// ------------------------------------------------------------ certificates

TEST_F(Compliance, ANewCertificateWaitsForItsAudit) {
  // A new certificate sent with approved audit fields must still come back pending.
  save("SaveSupplierCert",
       {{"id", 0},
        {"supplier_id", 7},
        {"cert_type", "device_license"},
        {"cert_no", "粤械经营 2026-001"},
        {"issue_date", "2025-01-02"},
        {"expiry_date", "2030-01-01"},
        {"issuer", "市监局"},
        {"audit_status", "approved"},
        {"auditor", "王审核"},
        {"audit_date", "2026-01-01"},
        {"audit_remark", "ok"}},
       "资质记录已保存");
  // The list carries no audit_remark, so the remark is read from the table below.
  expect_only_row("ListSupplierCerts", Json::object(),
                  {{"supplier_id", 7},
                   {"cert_type", "device_license"},
                   {"cert_no", "粤械经营 2026-001"},
                   {"issue_date", "2025-01-02"},
                   {"expiry_date", "2030-01-01"},
                   {"issuer", "市监局"},
                   {"audit_status", "pending"},
                   {"auditor", ""},
                   {"audit_date", ""}});
  EXPECT_EQ(row("SELECT audit_remark FROM gsp_supplier_cert").get_text(0), "");
}

TEST_F(Compliance, AnAuditIsRecordedOnlyWithAStatus) {
  save("SaveSupplierCert", {{"supplier_id", 7}, {"cert_type", "business_license"}}, "资质记录已保存");
  const std::int64_t id = row("SELECT id FROM gsp_supplier_cert").get_int(0);
  // Each audit resends the certificate's keys plus extra, then answers the stored audit fields and
  // number.
  auto audit = [&](const Json& extra) {
    Json request = {{"id", id}, {"supplier_id", 7}, {"cert_type", "business_license"}, {"cert_no", "N1"}};
    request.update(extra);
    save("SaveSupplierCert", request, "资质记录已保存");
    return row("SELECT audit_status, auditor, audit_date, audit_remark, cert_no FROM gsp_supplier_cert WHERE id = ?",
               {id});
  };
  // The audit date comes from the clock, not from the request.
  auto first = audit({{"audit_status", "approved"}, {"auditor", "王审核"}, {"audit_remark", "资料齐全"}});
  EXPECT_EQ(first.get_text(0), "approved");
  EXPECT_EQ(first.get_text(1), "王审核");
  EXPECT_EQ(first.get_text(2), "2026-03-15");
  EXPECT_EQ(first.get_text(3), "资料齐全");

  // A later audit on another day, without a remark, empties the earlier one.
  ScopedClock next_day([] { return march_15(hours{24}); });
  // A day later the date moves to 2026-03-16, and the remark is emptied because none was sent.
  auto second = audit({{"audit_status", "rejected"}, {"auditor", "李审核"}});
  EXPECT_EQ(second.get_text(0), "rejected");
  EXPECT_EQ(second.get_text(1), "李审核");
  EXPECT_EQ(second.get_text(2), "2026-03-16");
  EXPECT_EQ(second.get_text(3), "");

  // Without a status only the certificate's own fields change.
  ASSERT_TRUE(db_->Exec("UPDATE gsp_supplier_cert SET audit_remark = '驳回原因' WHERE id = ?", {id}));
  // The remark was set straight in the table, so any change by the save would show.
  ScopedClock later([] { return march_15(hours{48}); });
  // An empty status with a new auditor and remark leaves all four audit fields as they were; only
  // cert_no changes.
  auto plain = audit({{"audit_status", ""}, {"auditor", "别人"}, {"cert_no", "N2"}, {"audit_remark", "x"}});
  EXPECT_EQ(plain.get_text(0), "rejected");
  EXPECT_EQ(plain.get_text(1), "李审核");
  EXPECT_EQ(plain.get_text(2), "2026-03-16");
  EXPECT_EQ(plain.get_text(3), "驳回原因");
  EXPECT_EQ(plain.get_text(4), "N2");
}

TEST_F(Compliance, TheSupplierOfACertificateNeverChanges) {
  save("SaveSupplierCert", {{"supplier_id", 7}, {"cert_type", "business_license"}}, "资质记录已保存");
  const std::int64_t id = row("SELECT id FROM gsp_supplier_cert").get_int(0);
  // With and without an audit, the supplier 9 that is sent is ignored while the type is updated.
  for (const char* status : {"", "approved"}) {
    save("SaveSupplierCert",
         {{"id", id}, {"supplier_id", 9}, {"cert_type", "quality_agreement"}, {"audit_status", status}},
         "资质记录已保存");
    auto stored = row("SELECT supplier_id, cert_type FROM gsp_supplier_cert WHERE id = ?", {id});
    EXPECT_EQ(stored.get_int(0), 7) << status;
    EXPECT_EQ(stored.get_text(1), "quality_agreement") << status;
  }
  // The list filters by supplier only when the id is above 0.
  save("SaveSupplierCert", {{"supplier_id", 8}, {"cert_type", "authorized_letter"}}, "资质记录已保存");
  // Supplier 7 has one certificate, 9 has none, and -1 lists both.
  EXPECT_EQ(list("ListSupplierCerts", {{"supplier_id", 7}}).size(), 1u);
  EXPECT_EQ(list("ListSupplierCerts", {{"supplier_id", 9}}).size(), 0u);
  EXPECT_EQ(list("ListSupplierCerts", {{"supplier_id", -1}}).size(), 2u);
}

TEST_F(Compliance, RequiredKeysAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* action;
    const char* params;
    const char* message;
  };
  // A missing key, empty text, a zero id and a number sent as a string all count as absent. Text
  // that is not JSON, and empty text, carry no keys at all.
  const Case cases[] = {
      {"SaveSupplierCert", R"({"cert_type":"business_license"})", "supplier_id 和 cert_type 必填"},
      {"SaveSupplierCert", R"({"supplier_id":7,"cert_type":""})", "supplier_id 和 cert_type 必填"},
      {"SaveSupplierCert", R"({"id":1,"supplier_id":0,"cert_type":"x"})", "supplier_id 和 cert_type 必填"},
      {"SaveSupplierCert", R"({"supplier_id":"7","cert_type":"x"})", "supplier_id 和 cert_type 必填"},
      {"SaveProductReg", R"({"reg_no":"国械注准1"})", "product_id 和 reg_no 必填"},
      {"SaveProductReg", R"({"product_id":3})", "product_id 和 reg_no 必填"},
      {"SaveReceivingCheck", R"({"checker":"张"})", "purchase_order_id 必填"},
      {"SaveReceivingCheck", "not json", "purchase_order_id 必填"},
      {"SaveMaintenance", R"({"operator":"张"})", "warehouse_id 必填"},
      {"SaveTempHumidity", R"({"temperature":20,"humidity":50})", "warehouse_id 必填"},
      {"SaveTempHumidity", "", "warehouse_id 必填"},
      {"SaveAdverseEvent", R"({"product_name":"隐形眼镜"})", "event_date 必填"},
      {"SaveAdverseEvent", R"({"id":1,"event_date":""})", "event_date 必填"},
  };
  for (const auto& c : cases) {
    auto out = call_text(c.action, c.params);
    EXPECT_FALSE(out.success) << c.action << " " << c.params;
    EXPECT_EQ(out.message, c.message) << c.action << " " << c.params;
  }
  // No refused save wrote a row to any of the six tables.
  for (const char* table : {"gsp_supplier_cert", "gsp_product_reg", "gsp_receiving_check", "gsp_maintenance",
                            "gsp_temp_humidity", "gsp_adverse_event"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
}

// ------------------------------------------------------------ registrations

TEST_F(Compliance, ARegistrationNumberIsTakenOnce) {
  // A revoked status and an empty device_class are sent to see what a new registration keeps.
  Json reg = {{"id", 0},
              {"product_id", 3},
              {"device_class", ""},
              {"reg_no", "国械注准20263160001"},
              {"reg_name", "软性亲水接触镜"},
              {"reg_expiry", "2031-01-01"},
              {"manufacturer", "某光学"},
              {"manufacturer_addr", "某市某路 1 号"},
              {"udi_di", "06901234567890"},
              {"udi_pi", "(17)270101"},
              {"status", "revoked"}};
  save("SaveProductReg", reg, "注册证已保存");
  // An empty class is stored as sent; the status keeps its default.
  const Json first = expect_only_row("ListProductRegs", {{"product_id", 3}},
                                     {{"product_id", 3},
                                      {"device_class", ""},
                                      {"reg_no", "国械注准20263160001"},
                                      {"reg_name", "软性亲水接触镜"},
                                      {"reg_expiry", "2031-01-01"},
                                      {"manufacturer", "某光学"},
                                      {"udi_di", "06901234567890"},
                                      {"status", "active"}});
  // The address and UDI-PI are not in the list, so they are read from the table.
  auto stored = row("SELECT manufacturer_addr, udi_pi FROM gsp_product_reg");
  EXPECT_EQ(stored.get_text(0), "某市某路 1 号");
  EXPECT_EQ(stored.get_text(1), "(17)270101");

  // A second registration with the same number fails with the database's text.
  Json again = reg;
  again["product_id"] = 4;
  // reg_no is unique, and the refusal passes SQLite's constraint message through. The table still
  // holds one row.
  auto out = call("SaveProductReg", again);
  EXPECT_FALSE(out.success);
  EXPECT_NE(out.message.find("UNIQUE constraint failed: gsp_product_reg.reg_no"), std::string::npos) << out.message;
  EXPECT_EQ(count("gsp_product_reg"), 1);

  // Edited in place by its id.
  Json edit = reg;
  // Unlike a certificate's supplier, a registration's product_id changes on edit, which moves the
  // row from product 3 to 5.
  edit["id"] = first["id"];
  edit["product_id"] = 5;
  edit["reg_name"] = "改名";
  save("SaveProductReg", edit, "注册证已保存");
  EXPECT_EQ(list("ListProductRegs", {{"product_id", 3}}).size(), 0u);
  Json edited = list("ListProductRegs", {{"product_id", 5}});
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0]["reg_name"], "改名");
  EXPECT_EQ(count("gsp_product_reg"), 1);
}

// ------------------------------------------------------------ acceptance checks

TEST_F(Compliance, AnAcceptanceCheckPassesOnlyWithSixFlagsOfOne) {
  // All six flags must be exactly 1 to pass; a 2 fails just as a 0 does.
  const char* flags[] = {"appearance_ok", "label_ok", "cert_ok", "quantity_ok", "reg_no_ok", "batch_ok"};
  auto all = [&](int value) {
    Json j = Json::object();
    for (const char* f : flags) j[f] = value;
    return j;
  };
  struct Case {
    std::string name;
    Json flags;
    const char* result;
  };
  // One passing case, one with no flags, and twelve with one flag set to 0 or 2: fourteen cases in
  // all.
  std::vector<Case> cases = {{"all 1", all(1), "pass"}, {"none sent", Json::object(), "fail"}};
  for (const char* f : flags) {
    for (int value : {0, 2}) {
      Json j = all(1);
      j[f] = value;
      cases.push_back({fmt::format("{} {}", f, value), j, "fail"});
    }
  }
  // Each case gets its own purchase order id, so the filtered list holds only that case's row.
  std::int64_t order = 100;
  for (const auto& c : cases) {
    Json request = {{"purchase_order_id", ++order}, {"check_date", "2026-03-01"}, {"checker", "张"}};
    request.update(c.flags);
    save("SaveReceivingCheck", request, "验收记录已保存");
    Json rows = list("ListReceivingChecks", {{"purchase_order_id", order}});
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_EQ(rows[0]["check_result"], c.result) << c.name;
    for (const char* f : flags) {
      // A flag that is not sent is stored as 0; one that is sent is stored as sent, 2 included.
      const std::int64_t sent = c.flags.contains(f) ? c.flags[f].get<std::int64_t>() : 0;
      EXPECT_EQ(rows[0][f], sent) << c.name << " " << f;
    }
  }
  // purchase_order_id 0 applies no filter.
  EXPECT_EQ(list("ListReceivingChecks", {{"purchase_order_id", 0}}).size(), cases.size());
}

TEST_F(Compliance, AnAcceptanceCheckIsAddedWithEveryField) {
  // The sent id 55 and result pass are both ignored. A new row gets its own id, and batch_ok 0
  // makes the result fail.
  save("SaveReceivingCheck",
       {{"id", 55},
        {"purchase_order_id", 12},
        {"checker", "张"},
        {"appearance_ok", 1},
        {"label_ok", 1},
        {"cert_ok", 1},
        {"quantity_ok", 1},
        {"reg_no_ok", 1},
        {"batch_ok", 0},
        {"check_result", "pass"},
        {"fail_reason", "批号不符"},
        {"handle_action", "退货"},
        {"remark", "备注"}},
       "验收记录已保存");
  Json rows = list("ListReceivingChecks");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0]["id"], 55);
  // An empty date is today's; the result is the save's own.
  EXPECT_EQ(rows[0]["check_date"], "2026-03-15");
  EXPECT_EQ(rows[0]["check_result"], "fail");
  EXPECT_EQ(rows[0]["fail_reason"], "批号不符");
  EXPECT_EQ(rows[0]["handle_action"], "退货");
  EXPECT_EQ(rows[0]["remark"], "备注");
  // Exactly fourteen keys, so any added column fails here.
  EXPECT_EQ(rows[0].size(), 14u);
}

// ------------------------------------------------------------ maintenance

TEST_F(Compliance, MaintenanceRecordsAreAddedAsSent) {
  save("SaveMaintenance",
       {{"warehouse_id", 2},
        {"operator", "养护员"},
        {"temp_ok", 1},
        {"humidity_ok", 0},
        {"pest_ok", 1},
        {"clean_ok", 1},
        {"issues_found", "湿度偏高"},
        {"actions_taken", "开除湿机"},
        {"remark", "r"}},
       "养护记录已保存");
  // The date is today's, and product_ok, which was not sent, is 0.
  expect_only_row("ListMaintenanceRecords", {{"warehouse_id", 2}},
                  {{"warehouse_id", 2},
                   {"maintenance_date", "2026-03-15"},
                   {"operator", "养护员"},
                   {"temp_ok", 1},
                   {"humidity_ok", 0},
                   {"pest_ok", 1},
                   {"clean_ok", 1},
                   {"product_ok", 0},
                   {"issues_found", "湿度偏高"},
                   {"actions_taken", "开除湿机"},
                   {"remark", "r"}});
  EXPECT_EQ(list("ListMaintenanceRecords", {{"warehouse_id", 3}}).size(), 0u);
}

// Each list answers at most 200 rows, newest id first. Every value that means "no filter" is
// checked.
TEST_F(Compliance, ListsAnswerTheNewest200) {
  struct Case {
    const char* action;
    const char* filter;
    const char* insert;  // one row whose filtered id is the parameter
  };
  // The registration and report inserts build distinct numbers from the row count, since reg_no is
  // unique.
  const Case cases[] = {
      {"ListSupplierCerts", "supplier_id", "INSERT INTO gsp_supplier_cert (supplier_id, cert_type) VALUES (?, 't')"},
      {"ListProductRegs", "product_id",
       "INSERT INTO gsp_product_reg (product_id, reg_no) VALUES (?, 'R' || (SELECT COUNT(*) FROM gsp_product_reg))"},
      {"ListReceivingChecks", "purchase_order_id",
       "INSERT INTO gsp_receiving_check (purchase_order_id, check_date) VALUES (?, '2026-03-01')"},
      {"ListMaintenanceRecords", "warehouse_id",
       "INSERT INTO gsp_maintenance (warehouse_id, maintenance_date) VALUES (?, '2026-03-01')"},
      {"ListAdverseEvents", nullptr,
       "INSERT INTO gsp_adverse_event (report_no, event_date, customer_id) "
       "VALUES ('N' || (SELECT COUNT(*) FROM gsp_adverse_event), '2026-03-01', ?)"},
  };
  for (const auto& c : cases) {
    // i % 2 + 1 gives 1 for even i, so on a fresh table filter 1 holds ids 2, 4, …, 204: 102 rows.
    for (int i = 1; i <= 205; ++i) ASSERT_TRUE(db_->Exec(c.insert, {i % 2 + 1})) << c.action;
    const std::string key = c.filter != nullptr ? c.filter : "id";
    // No params, 0, -1 and text that is not JSON all mean no filter, so the newest 200 run from id
    // 205 down to 6.
    for (const std::string& params : {std::string("{}"), fmt::format(R"({{"{}":0}})", key),
                                      fmt::format(R"({{"{}":-1}})", key), std::string("not json")}) {
      auto out = call_text(c.action, params);
      ASSERT_TRUE(out.success) << c.action << " " << params;
      ASSERT_EQ(out.data.size(), 200u) << c.action << " " << params;
      EXPECT_EQ(out.data[0]["id"], 205) << c.action << " " << params;
      EXPECT_EQ(out.data[199]["id"], 6) << c.action << " " << params;
    }
    // With a filter, the newest rows of that id; the report list has none.
    Json one = list(c.action, {{key, 1}});
    // The report list takes no filter key, so the id sent is ignored and all 200 come back.
    ASSERT_EQ(one.size(), c.filter != nullptr ? 102u : 200u) << c.action;
    EXPECT_EQ(one[0]["id"], c.filter != nullptr ? 204 : 205) << c.action;
  }
}

// ------------------------------------------------------------ readings

TEST_F(Compliance, AReadingIsNormalWithinTheBoundsIncluded) {
  struct Case {
    double temperature;
    double humidity;
    int normal;
  };
  // A reading is normal only with 0 ≤ temperature ≤ 30 and 35 ≤ humidity ≤ 75, both ends included.
  // A tenth outside either bound makes it abnormal.
  const Case cases[] = {
      {0, 35, 1},    {30, 75, 1},   {22, 55, 1},   {30.1, 55, 0}, {-0.1, 55, 0},
      {30.1, 35, 0}, {22, 34.9, 0}, {22, 75.1, 0}, {0, 34.9, 0},  {-5, 80, 0},
  };
  for (const auto& c : cases) {
    // is_normal is sent inverted to show that the save computes it.
    save("SaveTempHumidity",
         {{"warehouse_id", 1},
          {"record_date", "2026-03-01"},
          {"record_time", "10:00"},
          {"temperature", c.temperature},
          {"humidity", c.humidity},
          {"is_normal", 1 - c.normal}},
         "温湿度记录已保存");
    // All readings share one date and time, yet the one just saved comes first.
    Json rows = list("ListTempHumidity");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]["temperature"], c.temperature);
    EXPECT_EQ(rows[0]["humidity"], c.humidity);
    EXPECT_EQ(rows[0]["is_normal"], c.normal) << c.temperature << " " << c.humidity;
  }
}

TEST_F(Compliance, AReadingWithoutDateAndTimeIsNow) {
  save("SaveTempHumidity",
       {{"warehouse_id", 1}, {"temperature", 22.5}, {"humidity", 55}, {"action_taken", ""}, {"recorder", "记录员"}},
       "温湿度记录已保存");
  expect_only_row("ListTempHumidity", Json::object(),
                  {{"warehouse_id", 1},
                   {"record_date", "2026-03-15"},
                   {"record_time", "09:05"},
                   {"temperature", 22.5},
                   {"humidity", 55.0},
                   {"is_normal", 1},
                   {"action_taken", ""},
                   {"recorder", "记录员"}});
  // Just before local midnight the date and time are of one moment.
  ScopedClock late([] { return march_15(hours{14} + minutes{54}); });
  // 1 h 5 min + 14 h 54 min = 15:59 UTC, which is 23:59 local on the 15th, and the stored date
  // agrees with that time.
  save("SaveTempHumidity", {{"warehouse_id", 1}}, "温湿度记录已保存");
  EXPECT_EQ(list("ListTempHumidity")[0]["record_time"], "23:59");
  EXPECT_EQ(list("ListTempHumidity")[0]["record_date"], "2026-03-15");
}

TEST_F(Compliance, ReadingsListByDateBoundsLatestFirst) {
  struct Reading {
    int warehouse;
    const char* date;
    const char* time;
  };
  // The readings are saved out of order and across two warehouses, so the list must sort by date
  // and time itself.
  const Reading readings[] = {
      {1, "2026-03-14", "23:00"}, {1, "2026-03-15", "08:00"}, {1, "2026-03-15", "18:30"},
      {2, "2026-03-15", "12:00"}, {1, "2026-03-15", "09:15"}, {1, "2026-03-16", "00:10"},
  };
  for (const auto& r : readings) {
    save("SaveTempHumidity",
         {{"warehouse_id", r.warehouse},
          {"record_date", r.date},
          {"record_time", r.time},
          {"temperature", 20},
          {"humidity", 50}},
         "温湿度记录已保存");
  }
  auto moments = [&](const Json& params) {
    std::vector<std::string> out;
    for (const auto& row : list("ListTempHumidity", params)) {
      out.push_back(fmt::format("{} {} {}", row["warehouse_id"].get<std::int64_t>(),
                                row["record_date"].get<std::string>(), row["record_time"].get<std::string>()));
    }
    return out;
  };
  using V = std::vector<std::string>;
  // Both bounds are inclusive. Warehouse 2's noon reading sits between warehouse 1's, so the order
  // follows the moment across warehouses.
  EXPECT_EQ(moments({{"start_date", "2026-03-15"}, {"end_date", "2026-03-15"}}),
            (V{"1 2026-03-15 18:30", "2 2026-03-15 12:00", "1 2026-03-15 09:15", "1 2026-03-15 08:00"}));
  // With only a start date, the reading on the 16th is kept.
  EXPECT_EQ(moments({{"warehouse_id", 1}, {"start_date", "2026-03-15"}}),
            (V{"1 2026-03-16 00:10", "1 2026-03-15 18:30", "1 2026-03-15 09:15", "1 2026-03-15 08:00"}));
  EXPECT_EQ(moments({{"end_date", "2026-03-14"}}), (V{"1 2026-03-14 23:00"}));
  // -1 and empty dates apply no filter.
  EXPECT_EQ(moments({{"warehouse_id", -1}, {"start_date", ""}, {"end_date", ""}}).size(), 6u);
  EXPECT_EQ(moments({{"warehouse_id", 3}}).size(), 0u);
}

TEST_F(Compliance, ReadingsListAtMost500) {
  for (int i = 0; i < 505; ++i) {
    // 505 readings, one a minute from 00:00 to 08:24; the zero-padded times also sort correctly as
    // text.
    ASSERT_TRUE(
        db_->Exec("INSERT INTO gsp_temp_humidity (warehouse_id, record_date, record_time) VALUES (1, '2026-03-01', ?)",
                  {fmt::format("{:02d}:{:02d}", i / 60, i % 60)}));
  }
  Json rows = list("ListTempHumidity");
  ASSERT_EQ(rows.size(), 500u);
  // Latest first, so the five earliest, 00:00 to 00:04, fall outside the 500.
  EXPECT_EQ(rows[0]["record_time"], "08:24");
  EXPECT_EQ(rows[499]["record_time"], "00:05");
}

// ------------------------------------------------------------ adverse events

TEST_F(Compliance, AdverseEventsAreNumberedByTheDaysSequence) {
  // The number is AE, today's local date and a three-digit sequence, whatever event_date says.
  auto out = call("SaveAdverseEvent", {{"event_date", "2026-03-14"}, {"product_name", "隐形眼镜"}});
  EXPECT_TRUE(out.success);
  EXPECT_EQ(out.message, "不良事件已记录: AE20260315001");
  EXPECT_TRUE(out.data.is_null());
  // A report_no sent with a new report is ignored.
  out = call("SaveAdverseEvent", {{"event_date", "2026-03-15"}, {"report_no", "AE20990101999"}});
  EXPECT_EQ(out.message, "不良事件已记录: AE20260315002");
  // A new local day starts at one again (16:00 UTC is midnight here).
  ScopedClock next_day([] { return march_15(hours{15} + minutes{-5}); });
  out = call("SaveAdverseEvent", {{"event_date", "2026-03-16"}});
  EXPECT_EQ(out.message, "不良事件已记录: AE20260316001");

  // The report list ignores id and answers all three, newest first.
  Json rows = list("ListAdverseEvents", {{"id", 1}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["report_no"], "AE20260316001");
  EXPECT_EQ(rows[2]["report_no"], "AE20260315001");
  // 2 + 8 + 3 = 13 characters.
  for (const auto& r : rows) EXPECT_EQ(r["report_no"].get<std::string>().size(), 13u);
}

TEST_F(Compliance, AnUpdatedReportKeepsItsNumber) {
  ASSERT_TRUE(call("SaveAdverseEvent", {{"event_date", "2026-03-14"}}).success);
  Json rows = list("ListAdverseEvents");
  ASSERT_EQ(rows.size(), 1u);
  // Empty texts take their defaults.
  EXPECT_EQ(rows[0]["status"], "draft");
  EXPECT_EQ(rows[0]["injury_level"], "none");
  EXPECT_FALSE(rows[0]["created_at"].get<std::string>().empty());

  // The edit starts from the listed row, so its id and created_at go back as they were.
  Json edit = rows[0];
  edit["report_no"] = "AE19990101001";
  edit["product_id"] = 3;
  edit["product_name"] = "护理液";
  edit["reg_no"] = "国械注准1";
  edit["batch_no"] = "B1";
  edit["customer_id"] = 11;
  edit["customer_name"] = "顾客";
  edit["event_desc"] = "眼红";
  edit["injury_level"] = "minor";
  edit["initial_action"] = "停用";
  edit["report_date"] = "2026-03-15";
  edit["report_to"] = "药监局";
  edit["follow_up"] = "已回访";
  edit["status"] = "reported";
  save("SaveAdverseEvent", edit, "不良事件已更新");
  Json after = list("ListAdverseEvents");
  ASSERT_EQ(after.size(), 1u);
  Json expected = edit;
  // Every sent field is stored except the number, which stays the one given at creation.
  expected["report_no"] = rows[0]["report_no"];
  EXPECT_EQ(after[0], expected);

  // Emptied texts go back to their defaults.
  edit["status"] = "";
  edit["injury_level"] = "";
  save("SaveAdverseEvent", edit, "不良事件已更新");
  EXPECT_EQ(list("ListAdverseEvents")[0]["status"], "draft");
  EXPECT_EQ(list("ListAdverseEvents")[0]["injury_level"], "none");
  // An id that no report has changes nothing.
  edit["id"] = 999;
  // The answer is the same success message, though no row changes or is added.
  save("SaveAdverseEvent", edit, "不良事件已更新");
  EXPECT_EQ(count("gsp_adverse_event"), 1);
}

TEST_F(Compliance, ReportsSavedAtOnceGetNumbersOfTheirOwn) {
  constexpr int kThreads = 6;
  constexpr int kEach = 5;
  // Each thread pushes only to its own vector, so the answers need no lock.
  std::vector<std::vector<PsiResult>> answers(kThreads);
  {
    // A jthread joins when the block ends, so every answer is in before any is read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          answers[t].push_back(
              call("SaveAdverseEvent", {{"event_date", "2026-03-15"}, {"batch_no", std::to_string(t)}}));
        }
      });
    }
  }
  std::set<std::string> numbers;
  for (const auto& per_thread : answers) {
    for (const auto& out : per_thread) {
      EXPECT_TRUE(out.success) << out.message;
      numbers.insert(out.message);
    }
  }
  // Thirty distinct messages between 001 and 030 mean the numbers are exactly 001 to 030, with no
  // gaps or repeats.
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(*numbers.begin(), "不良事件已记录: AE20260315001");
  EXPECT_EQ(*numbers.rbegin(), "不良事件已记录: AE20260315030");
  EXPECT_EQ(count("gsp_adverse_event"), kThreads * kEach);
}

TEST_F(Compliance, TextsAreStoredAsSent) {
  // A quote, a statement separator and a comment marker.
  const std::string hostile = "x'); DROP TABLE gsp_adverse_event; --";
  ASSERT_TRUE(call("SaveAdverseEvent", {{"event_date", "2026-03-15"}, {"event_desc", hostile}}).success);
  // The text comes back unchanged, and the table is still there to list it.
  EXPECT_EQ(list("ListAdverseEvents")[0]["event_desc"], hostile);
}

}  // namespace
}  // namespace orlu::industry::eyewear
