// Temperature monitoring: the judgement of a reading against its location's
// ranges, batch entry (all or nothing), the reading lists with reasons from
// the current ranges, data sources and the alert centre.
#include "industry/warehousing/temp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "industry/warehousing/location_fixture.h"

namespace orlu::testing {
namespace {

using industry::warehousing::evalAbnormal;
using industry::warehousing::locThresholds;

// Limits are inclusive. A pair of limits judges only when lower is below upper. A missing value is
// not judged. A location that is not found is never abnormal. When both values are out of range,
// both reasons are joined.
TEST(TempJudgement, LimitsReasonsAndMissingValues) {
  const std::optional<double> none;
  struct Case {
    bool found;
    locThresholds limits;
    std::optional<double> temperature;
    std::optional<double> humidity;
    const char* reason;  // "" : normal
  };
  const locThresholds cold{2, 8, 0, 0};
  const locThresholds both{2, 8, 40, 70};
  const Case cases[] = {
      {true, cold, 8.0, 50, ""},  // on the limit
      {true, cold, 2.0, 50, ""},          {true, cold, 8.1, 50, "温度超限"},
      {true, cold, 1.9, 50, "温度超限"},  {true, both, 10, 80, "温度超限、湿度超限"},
      {true, both, 5, 39.9, "湿度超限"},  {true, both, 5, 70, ""},
      {true, {0, 0, 0, 0}, -30, 99, ""},                                        // equal limits never judge
      {true, {5, 5, 5, 5}, -30, 99, ""},  {true, {8, 2, 70, 40}, -30, 99, ""},  // lower above upper neither
      {true, both, 5, none, ""},                                                // no humidity: not judged
      {true, both, none, 80, "湿度超限"}, {true, both, none, none, ""},
      {false, both, 100, 100, ""},  // no readable location
  };
  for (const auto& c : cases) {
    const auto j = evalAbnormal(c.found, c.limits, c.temperature, c.humidity);
    EXPECT_EQ(j.reason, c.reason) << c.temperature.value_or(-999) << " " << c.humidity.value_or(-999);
    // abnormal is true exactly when the reason is not empty.
    EXPECT_EQ(j.abnormal, std::string(c.reason) != "");
  }
}

// cold_ gets a temperature range of 2 to 8 only. damp_ also gets a humidity range of 40 to 70.
class TempTest : public LocationTreeTest {
 protected:
  void SetUp() override {
    LocationTreeTest::SetUp();
    make_tree();
    cold_ = bins_[0];
    damp_ = bins_[1];
    exec("UPDATE wh_location SET temp_min = 2, temp_max = 8 WHERE id = ?", {cold_});
    exec("UPDATE wh_location SET temp_min = 2, temp_max = 8, humidity_min = 40, humidity_max = 70 WHERE id = ?",
         {damp_});
  }

  PsiResult ingest(const Json& readings, std::int64_t warehouse = 0) {
    // A warehouse of 0 means wh1_.
    return action("IngestTempBatch", Json{{"warehouse_id", warehouse ? warehouse : wh1_}, {"readings", readings}});
  }
  // An absent value is left out of the JSON rather than sent as null.
  static Json reading(std::int64_t location, std::optional<double> temperature, std::optional<double> humidity,
                      const std::string& at) {
    Json r{{"location_id", location}, {"recorded_at", at}};
    if (temperature) r["temperature"] = *temperature;
    if (humidity) r["humidity"] = *humidity;
    return r;
  }
  std::int64_t stored() { return scalar("SELECT COUNT(*) FROM wh_temp_log").as_int(); }

  std::int64_t cold_ = 0;
  std::int64_t damp_ = 0;
};

TEST_F(TempTest, BatchEntryJudgesAndStores) {
  // 8.0 sits on the limit and is normal. 8.1, 1.9 and damp's 10/80 are abnormal, giving 3. damp's
  // 5 with no humidity is normal.
  auto r = ingest(Json::array(
      {reading(cold_, 8.0, std::nullopt, "2025-03-01 10:00"), reading(cold_, 8.1, std::nullopt, "2025-03-01 10:01"),
       reading(cold_, 1.9, std::nullopt, "2025-03-01 10:02"), reading(damp_, 10, 80, "2025-03-01 10:03"),
       reading(damp_, 5, std::nullopt, "2025-03-01T10:04")}));
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.message, "已录入");
  EXPECT_EQ(r.data, Json({{"count", 5}, {"abnormal_count", 3}}));

  auto logs = action("ListTempLogs", Json{{"warehouse_id", wh1_}});
  ASSERT_TRUE(logs.success) << logs.message;
  struct Expected {
    const char* at;
    int abnormal;
    const char* reason;
  };
  // The list runs newest first by recorded_at.
  const Expected expected[] = {
      {"2025-03-01 10:04", 0, ""},  // the "T" is stored as a blank
      {"2025-03-01 10:03", 1, "温度超限、湿度超限"},
      {"2025-03-01 10:02", 1, "温度超限"},
      {"2025-03-01 10:01", 1, "温度超限"},
      {"2025-03-01 10:00", 0, ""},
  };
  ASSERT_EQ(logs.data.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(logs.data[i]["recorded_at"], expected[i].at);
    EXPECT_EQ(logs.data[i]["is_abnormal"], expected[i].abnormal) << expected[i].at;
    EXPECT_EQ(logs.data[i]["reason"], expected[i].reason) << expected[i].at;
    EXPECT_EQ(logs.data[i]["source"], "manual");
    EXPECT_EQ(logs.data[i]["warehouse_id"], wh1_);
  }
  // A missing value is stored and listed as null.
  EXPECT_TRUE(logs.data[0]["humidity"].is_null());
  EXPECT_EQ(logs.data[0]["temperature"], 5.0);
  // Each listed reading carries its location's name and current limits; damp_ is bin B2.
  EXPECT_EQ(logs.data[0]["location_name"], "B2");
  EXPECT_EQ(logs.data[0]["humidity_max"], 70.0);
  EXPECT_TRUE(scalar("SELECT humidity FROM wh_temp_log WHERE recorded_at = '2025-03-01 10:04'").is_null());

  // Filters: location and the stored judgement.
  EXPECT_EQ(action("ListTempLogs", Json{{"location_id", damp_}}).data.size(), 2u);
  EXPECT_EQ(action("ListTempLogs", Json{{"only_abnormal", true}}).data.size(), 3u);
  EXPECT_EQ(action("ListTempLogs", Json{{"warehouse_id", wh2_}}).data, Json::array());
  EXPECT_EQ(action("ListTempLogs", Json{{"limit", 2}}).data.size(), 2u);
}

TEST_F(TempTest, BatchEntryIsAllOrNothing) {
  struct Case {
    std::string params;
    const char* message;
  };
  const Json good = reading(cold_, 5, 50, "2025-03-01 10:00");
  // The third reading has location 0, so the whole batch is refused even though the first two are
  // good. Messages are compared by prefix, because parse failures append detail.
  const Case cases[] = {
      {to_text(Json{{"warehouse_id", wh1_}, {"readings", Json::array({good, good, reading(0, 5, 50, "")})}}),
       "每条读数必须指定货位"},
      {to_text(Json{{"warehouse_id", wh1_}, {"readings", Json::array()}}), "无读数数据"},
      {to_text(Json{{"warehouse_id", wh1_}}), "无读数数据"},
      {to_text(Json{{"readings", "x"}}), "参数解析失败: "},
      {"not json", "参数解析失败: "},
  };
  for (const auto& c : cases) {
    auto r = action("IngestTempBatch", c.params);
    EXPECT_FALSE(r.success) << c.params;
    EXPECT_EQ(r.message.substr(0, std::string(c.message).size()), c.message) << c.params;
  }
  EXPECT_EQ(stored(), 0);

  // A reading the database refuses fails the batch with its error.
  exec(
      "CREATE TRIGGER refuse_reading BEFORE INSERT ON wh_temp_log WHEN NEW.remark = 'bad' "
      "BEGIN SELECT RAISE(ABORT, 'reading refused'); END");
  Json bad = good;
  bad["remark"] = "bad";
  auto refused = ingest(Json::array({good, bad, good}));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "数据库操作失败: reading refused");
  EXPECT_EQ(stored(), 0);
}

TEST_F(TempTest, ReadingTimeAndSourceDefaults) {
  // CST-8 is eight hours ahead of UTC, so the clock's 06:05:42 UTC is 14:05 local. Readings
  // without a time take that time, stored to the minute.
  ScopedTimeZone tz{"CST-8"};
  ScopedClock clock{[] {
    return std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{6} + std::chrono::minutes{5} +
           std::chrono::seconds{42};
  }};
  Json api = reading(cold_, 4, std::nullopt, "2025-02-28 23:59");
  api["source"] = "api";
  api["device_id"] = 7;
  // A location that is gone leaves its readings normal.
  ASSERT_TRUE(ingest(Json::array({reading(cold_, 4, std::nullopt, ""), api, reading(9999, 100, 100, "")})).success);
  auto rows = db().Query("SELECT recorded_at, source, device_id, is_abnormal FROM wh_temp_log ORDER BY id");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].get_text(0), "2025-03-01 14:05");
  EXPECT_EQ((*rows)[0].get_text(1), "manual");
  EXPECT_EQ((*rows)[1].get_text(1), "api");
  EXPECT_EQ((*rows)[1].get_int(2), 7);
  EXPECT_EQ((*rows)[2].get_int(3), 0);
}

TEST_F(TempTest, AlertsKeepTheStoredJudgementWithTheCurrentReason) {
  // 9 is above 8 and is stored abnormal. After widening to 12, the second 9 is stored normal.
  // Alerts follow the stored flag, while the reason comes from the current range, which is now
  // empty for the first reading.
  ASSERT_TRUE(ingest(Json::array({reading(cold_, 9, std::nullopt, "2025-03-01 10:00")})).success);
  exec("UPDATE wh_location SET temp_max = 12 WHERE id = ?", {cold_});
  ASSERT_TRUE(ingest(Json::array({reading(cold_, 9, std::nullopt, "2025-03-01 11:00")})).success);
  auto alerts = action("ListTempAlerts", Json{{"warehouse_id", wh1_}});
  ASSERT_TRUE(alerts.success) << alerts.message;
  ASSERT_EQ(alerts.data.size(), 1u);
  EXPECT_EQ(alerts.data[0]["recorded_at"], "2025-03-01 10:00");
  EXPECT_EQ(alerts.data[0]["is_abnormal"], 1);
  EXPECT_EQ(alerts.data[0]["reason"], "");
  // Narrowed again, the stored-normal reading lists with a reason.
  exec("UPDATE wh_location SET temp_max = 8.5 WHERE id = ?", {cold_});
  auto logs = action("ListTempLogs", Json::object());
  EXPECT_EQ(logs.data[0]["is_abnormal"], 0);
  EXPECT_EQ(logs.data[0]["reason"], "温度超限");
}

TEST_F(TempTest, ListLimits) {
  // printf('%03d') gives minutes 001 to 250. As text, "10:250" sorts newest, so it heads every
  // list.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
      "INSERT INTO wh_temp_log (warehouse_id, location_id, recorded_at, temperature, is_abnormal) "
      "SELECT ?, ?, printf('2025-03-01 10:%03d', i), 20, 1 FROM n",
      {wh1_, cold_});
  struct Case {
    const char* action;
    Json params;
    std::size_t rows;
  };
  // Logs default to 200 rows and alerts to 100. A limit of 0 or -1 falls back to the default. A
  // larger limit is honoured up to the rows present.
  const Case cases[] = {
      {"ListTempLogs", Json::object(), 200},        {"ListTempLogs", Json{{"limit", 0}}, 200},
      {"ListTempLogs", Json{{"limit", 300}}, 250},  {"ListTempAlerts", Json::object(), 100},
      {"ListTempAlerts", Json{{"limit", -1}}, 100}, {"ListTempAlerts", Json{{"limit", 120}}, 120},
  };
  for (const auto& c : cases) {
    auto r = action(c.action, c.params);
    ASSERT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.data.size(), c.rows) << c.action << " " << c.params;
    EXPECT_EQ(r.data[0]["recorded_at"], "2025-03-01 10:250");
  }
}

TEST_F(TempTest, AlertCenter) {
  ScopedTimeZone tz{"CST-8"};
  // 04:00 UTC is noon local, so today is 10 June. days 0 falls back to 30, which reaches EDGE on
  // 10 July but not LATE on 11 July. 31 days takes both.
  ScopedClock clock{[] { return std::chrono::sys_days{std::chrono::year{2026} / 6 / 10} + std::chrono::hours{4}; }};
  const auto apple = exec("INSERT INTO product (code, name) VALUES ('P-APPLE', '苹果')");
  for (const auto& [batch, expiry] : {std::pair{"EDGE", "2026-07-10"}, std::pair{"LATE", "2026-07-11"}}) {
    exec(
        "INSERT INTO wh_location_stock (product_id, warehouse_id, location_id, batch_no, expire_date, quantity) "
        "VALUES (?, ?, ?, ?, ?, 1)",
        {apple, wh1_, cold_, batch, expiry});
  }
  ASSERT_TRUE(ingest(Json::array({reading(cold_, 9, std::nullopt, "2026-06-10 09:00")})).success);
  // This reading uses cold_'s limits but is stored under wh2_, so only the all-warehouse view
  // counts it.
  ASSERT_TRUE(ingest(Json::array({reading(cold_, 9, std::nullopt, "2026-06-10 09:00")}), wh2_).success);

  auto center = action("ListAlertCenter", Json{{"warehouse_id", wh1_}, {"days", 0}});
  ASSERT_TRUE(center.success) << center.message;
  EXPECT_EQ(center.data["today"], "2026-06-10");
  EXPECT_EQ(center.data["expiring_count"], 1);  // 30 days: EDGE only
  EXPECT_EQ(center.data["expiring"][0]["batch_no"], "EDGE");
  EXPECT_EQ(center.data["temp_count"], 1);
  EXPECT_EQ(center.data["temp_alerts"][0]["warehouse_id"], wh1_);
  auto all = action("ListAlertCenter", Json{{"days", 31}});
  EXPECT_EQ(all.data["expiring_count"], 2);
  EXPECT_EQ(all.data["temp_count"], 2);

  // A part that cannot be read is null with a count of 0; the rest stays.
  exec("ALTER TABLE wh_temp_log RENAME TO wh_temp_log_away");
  // The alert centre still succeeds. The unreadable temperature part is null with count 0, and the
  // parameters that are not JSON leave the 30-day expiry figure at 1.
  auto half = action("ListAlertCenter", std::string("not json"));
  ASSERT_TRUE(half.success) << half.message;
  EXPECT_TRUE(half.data["temp_alerts"].is_null());
  EXPECT_EQ(half.data["temp_count"], 0);
  EXPECT_EQ(half.data["expiring_count"], 1);
  exec("ALTER TABLE wh_location_stock RENAME TO wh_location_stock_away");
  auto none = action("ListAlertCenter", Json::object());
  ASSERT_TRUE(none.success);
  EXPECT_TRUE(none.data["expiring"].is_null());
  EXPECT_EQ(none.data["expiring_count"], 0);
}

TEST_F(TempTest, DataSources) {
  // No provider is sent, and the saved device reports manual.
  auto saved = action("SaveTempDevice", Json{{"warehouse_id", wh1_},
                                             {"location_id", cold_},
                                             {"name", " 冷库探头 "},
                                             {"endpoint", "http://sensor.local/api"},
                                             {"api_key_ref", "sensor-key"},
                                             {"pull_interval_sec", 60},
                                             {"status", 1}});
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  EXPECT_EQ(saved.data["provider"], "manual");
  const auto id = saved.data["id"].get<std::int64_t>();
  // The second device sends no status and lists with 0. It is the newest, so it lists first.
  ASSERT_TRUE(
      action("SaveTempDevice", Json{{"warehouse_id", wh2_}, {"name", "二号仓"}, {"provider", "http_pull"}}).success);

  auto listed = action("ListTempDevices", Json{{"warehouse_id", wh1_}});
  ASSERT_EQ(listed.data.size(), 1u);
  EXPECT_EQ(listed.data[0]["name"], " 冷库探头 ");  // stored as sent
  EXPECT_EQ(listed.data[0]["location_name"], "B1");
  EXPECT_EQ(listed.data[0]["api_key_ref"], "sensor-key");
  EXPECT_EQ(listed.data[0]["pull_interval_sec"], 60);
  EXPECT_EQ(listed.data[0]["status"], 1);
  auto everything = action("ListTempDevices", Json::object());
  ASSERT_EQ(everything.data.size(), 2u);
  EXPECT_EQ(everything.data[0]["provider"], "http_pull");  // newest first
  EXPECT_EQ(everything.data[0]["status"], 0);              // left out: disabled

  // Saving with an id updates that device in place.
  auto edited = action("SaveTempDevice", Json{{"id", id}, {"warehouse_id", wh1_}, {"name", "改名"}, {"status", 0}});
  ASSERT_TRUE(edited.success);
  EXPECT_EQ(scalar("SELECT name || '/' || status FROM wh_temp_device WHERE id = ?", {id}).as_text(), "改名/0");

  // A name of blanks is refused, although a name with surrounding blanks is stored untrimmed. A
  // number as name fails parsing.
  EXPECT_EQ(action("SaveTempDevice", Json{{"name", "  "}}).message, "名称不能为空");
  EXPECT_EQ(action("SaveTempDevice", Json{{"name", 5}}).message.substr(0, 20), "参数解析失败: ");
  EXPECT_EQ(action("DeleteTempDevice", Json::object()).message, "缺少 ID");
  // Deleting an id that is already gone returns the same message as the first delete.
  EXPECT_EQ(action("DeleteTempDevice", Json{{"id", id}}).message, "已删除");
  EXPECT_EQ(action("DeleteTempDevice", Json{{"id", id}}).message, "已删除");
  EXPECT_EQ(action("ListTempDevices", Json{{"warehouse_id", wh1_}}).data, Json::array());
}

}  // namespace
}  // namespace orlu::testing
