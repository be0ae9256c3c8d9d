#pragma once
// Temperature and humidity monitoring: data sources (table wh_temp_device),
// readings (wh_temp_log) judged against their location's ranges when they are
// stored, and the alert centre beside the expiring batches.
//
// A reading may lack a temperature or a humidity; the missing value is
// stored as NULL, never judged, and listed as null. Sources are records for
// the user: `api_key_ref` is only the name a key is kept under elsewhere,
// never a key, and nothing here pulls from an address or accepts pushes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/warehousing/move.h"

namespace orlu::industry::warehousing {

struct TempDevice {
  std::int64_t id = 0;
  std::int64_t warehouse_id = 0;
  std::int64_t location_id = 0;
  std::string location_name;  // read only
  std::string name;
  std::string provider;  // "manual", "http_pull", "http_push" or any other text
  std::string endpoint;
  std::string api_key_ref;
  std::int64_t pull_interval_sec = 0;
  std::int64_t status = 0;  // 1 enabled, 0 disabled; stored as sent
  std::string remark;
  std::string created_at;  // read only
};
ORLU_JSON_FIELDS(TempDevice, id, warehouse_id, location_id, location_name, name, provider, endpoint, api_key_ref,
                 pull_interval_sec, status, remark, created_at)
ORLU_ACTION_PARAMS(TempDevice, id, warehouse_id, location_id, location_name, name, provider, endpoint, api_key_ref,
                   pull_interval_sec, status, remark, created_at)

// A reading as listed, with its location's current zone and ranges (0 when
// the location is gone) and the reason recomputed from them.
struct TempLog {
  std::int64_t id = 0;
  std::int64_t warehouse_id = 0;
  std::int64_t location_id = 0;
  std::string location_name;
  std::string temp_zone;
  double temp_min = 0;
  double temp_max = 0;
  double humidity_min = 0;
  double humidity_max = 0;
  std::int64_t device_id = 0;
  std::string recorded_at;
  std::optional<double> temperature;  // null when the reading has none
  std::optional<double> humidity;
  std::string source;
  std::int64_t is_abnormal = 0;  // judged when stored
  std::string reason;            // "" when inside the current ranges
  std::string remark;
};
ORLU_JSON_FIELDS(TempLog, id, warehouse_id, location_id, location_name, temp_zone, temp_min, temp_max, humidity_min,
                 humidity_max, device_id, recorded_at, temperature, humidity, source, is_abnormal, reason, remark)

// A location's temperature and humidity limits.
struct locThresholds {
  double tempMin = 0;
  double tempMax = 0;
  double humMin = 0;
  double humMax = 0;
};

// The limits of location `location_id`, read through `q` (the book or an open
// transaction); found only when its row has all four values. A location id of
// 0 or below is not read.
std::pair<bool, locThresholds> loadThresholds(db::Queryer& q, std::int64_t location_id);

struct Judgement {
  bool abnormal = false;
  std::string reason;  // "温度超限", "湿度超限" or both joined by "、"
};
// Judges a reading: a quantity only when its value is present and its lower
// limit lies below the upper one; a value on a limit is in range.
Judgement evalAbnormal(bool found, const locThresholds& limits, std::optional<double> temperature,
                       std::optional<double> humidity);

// The readings of a warehouse (all when `warehouse_id` ≤ 0) and location (all
// when ≤ 0), only the stored abnormal ones when asked, newest first by
// reading time, at most `limit`.
[[nodiscard]] Result<std::vector<TempLog>> temp_logs(db::Queryer& q, std::int64_t warehouse_id,
                                                     std::int64_t location_id, bool only_abnormal, std::int64_t limit);
std::vector<TempLog> scanTempLogs(const std::vector<db::Row>& rows);

// What a batch of readings stored: how many, and how many out of range.
struct IngestedReadings {
  std::size_t count = 0;
  std::int64_t abnormal_count = 0;
};
ORLU_JSON_FIELDS(IngestedReadings, count, abnormal_count)

// The alert centre: the stock expiring soon and the latest abnormal
// readings; a part that cannot be read is null with a count of 0.
struct AlertCenter {
  std::string today;
  std::optional<std::vector<LocationStock>> expiring;
  std::size_t expiring_count = 0;
  std::optional<std::vector<TempLog>> temp_alerts;
  std::size_t temp_count = 0;
};
ORLU_JSON_FIELDS(AlertCenter, today, expiring, expiring_count, temp_alerts, temp_count)

// ---- action parameters ----

// The devices of a warehouse (0: all).
struct DeviceFilter {
  std::int64_t warehouse_id = 0;
};
ORLU_ACTION_PARAMS(DeviceFilter, warehouse_id)

struct ReadingInput {
  std::int64_t location_id = 0;
  std::int64_t device_id = 0;
  std::string recorded_at;
  std::optional<double> temperature;  // absent or null: not measured
  std::optional<double> humidity;
  std::string source;
  std::string remark;
};
ORLU_ACTION_PARAMS(ReadingInput, location_id, device_id, recorded_at, temperature, humidity, source, remark)

// The readings to record, each one judged against its location's limits.
struct ReadingBatch {
  std::int64_t warehouse_id = 0;
  std::vector<ReadingInput> readings;
};
ORLU_ACTION_PARAMS(ReadingBatch, warehouse_id, readings)

// The filter of the reading log.
struct LogFilter {
  std::int64_t warehouse_id = 0;
  std::int64_t location_id = 0;
  bool only_abnormal = false;
  std::int64_t limit = 0;
};
ORLU_ACTION_PARAMS(LogFilter, warehouse_id, location_id, only_abnormal, limit)

// The filter of the alert lists; `days` is the expiry horizon of the alert
// centre's expiring stock.
struct AlertFilter {
  std::int64_t warehouse_id = 0;
  std::int64_t limit = 0;
  std::int64_t days = 0;
};
ORLU_ACTION_PARAMS(AlertFilter, warehouse_id, limit, days)

[[nodiscard]] Result<std::vector<TempDevice>> listTempDevices(db::Database& db, const DeviceFilter& p);
[[nodiscard]] Result<TempDevice> saveTempDevice(db::Database& db, TempDevice device);
[[nodiscard]] Status deleteTempDevice(db::Database& db, const IdParams& p);
[[nodiscard]] Result<IngestedReadings> ingestTempBatch(db::Database& db, const ReadingBatch& batch);
[[nodiscard]] Result<std::vector<TempLog>> listTempLogs(db::Database& db, const LogFilter& p);
[[nodiscard]] Result<std::vector<TempLog>> listTempAlerts(db::Database& db, const AlertFilter& p);
[[nodiscard]] Result<AlertCenter> listAlertCenter(db::Database& db, const AlertFilter& p);

}  // namespace orlu::industry::warehousing
