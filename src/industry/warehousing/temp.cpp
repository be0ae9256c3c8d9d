/*
 * Records temperature and humidity readings per storage cell, judges them against the cell's
 * limits, and lists readings, alerts and the devices that deliver them. ingestTempBatch reads each
 * cell's limits through loadThresholds and stores each reading with an is_abnormal flag fixed at
 * that moment, all in one transaction. Every listing goes through temp_logs, which filters on that
 * stored flag while scanTempLogs rebuilds each row's reason from the cell's current limits. Once
 * the limits change, a flagged row can therefore show no reason, or an unflagged one can show a
 * reason. listAlertCenter puts abnormal readings beside the stock that expiring_stock reports for
 * the same warehouse.
 */
#include "industry/warehousing/temp.h"

#include <utility>

#include "base/dates.h"
#include "base/text.h"
#include "db/tx_helpers.h"
#include "industry/warehousing/common.h"
#include "industry/warehousing/move.h"

namespace orlu::industry::warehousing {

namespace {

// Row caps used when a caller's limit is 0 or below. The alert center always uses its own cap and
// ignores the filter's limit.
constexpr std::int64_t kDefaultLogLimit = 200;
constexpr std::int64_t kDefaultAlertLimit = 100;
constexpr std::int64_t kAlertCenterLimit = 100;

// Whether `value` lies outside [min, max], judged only when min < max.
bool outside(double min, double max, std::optional<double> value) {
  // Equal limits, such as the columns' default 0 and 0, turn the check off. With min 2 and max 8,
  // a value of 9 is outside and 8 is not; with min = max = 0 nothing is outside. A missing value
  // is never outside.
  return value && min < max && (*value < min || *value > max);
}

// The stored form of a reading time: the local time to the minute when none
// is given; a "T" between date and time becomes a blank, so that all readings
// of a day sort together.
std::string stored_time(const std::string& recorded_at) {
  if (recorded_at.empty()) return local_stamp().substr(0, 16);
  constexpr std::size_t kDateLength = 10;
  // Input shaped "YYYY-MM-DDThh:mm" becomes "YYYY-MM-DD hh:mm". Input with no "T" at that place,
  // or whose first ten characters are not a date, is stored as given.
  if (recorded_at.size() > kDateLength && recorded_at[kDateLength] == 'T' &&
      is_ymd(std::string_view(recorded_at).substr(0, kDateLength))) {
    std::string text = recorded_at;
    text[kDateLength] = ' ';
    return text;
  }
  return recorded_at;
}

}  // namespace

// ---- judgement ----

std::pair<bool, locThresholds> loadThresholds(db::Queryer& q, std::int64_t location_id) {
  // Returns false with default limits for a cell id of 0 or below, a failed read, a missing cell
  // or any NULL limit. evalAbnormal then returns its Judgement untouched.
  if (location_id <= 0) return {false, {}};
  auto row =
      q.QueryRow("SELECT temp_min, temp_max, humidity_min, humidity_max FROM wh_location WHERE id = ?", {location_id});
  if (!row || !*row) return {false, {}};
  const db::Row& r = **row;
  for (std::size_t i = 0; i < 4; ++i) {
    if (r.is_null(i)) return {false, {}};
  }
  return {true, {r.get_double(0), r.get_double(1), r.get_double(2), r.get_double(3)}};
}

Judgement evalAbnormal(bool found, const locThresholds& limits, std::optional<double> temperature,
                       std::optional<double> humidity) {
  Judgement j;
  if (!found) return j;
  if (outside(limits.tempMin, limits.tempMax, temperature)) j.reason = "温度超限";
  // When both limits are broken the reasons are joined with "、", giving "温度超限、湿度超限". abnormal is
  // set from the reason, so the two never disagree.
  if (outside(limits.humMin, limits.humMax, humidity)) j.reason += j.reason.empty() ? "湿度超限" : "、湿度超限";
  j.abnormal = !j.reason.empty();
  return j;
}

// ---- readings ----

std::vector<TempLog> scanTempLogs(const std::vector<db::Row>& rows) {
  std::vector<TempLog> list;
  list.reserve(rows.size());
  auto optional_at = [](const db::Row& r, std::size_t i) {
    return r.is_null(i) ? std::nullopt : std::optional<double>(r.get_double(i));
  };
  for (const auto& r : rows) {
    // The braces fill TempLog by position in the column order of temp_logs' SELECT, with an empty
    // reason placed before the remark, so a change to the SELECT or to TempLog's member order must
    // be made in both. A NULL reading becomes an empty optional, which outside skips.
    TempLog log{r.get_int(0),       r.get_int(1),    r.get_int(2),    r.get_text(3), r.get_text(4),  r.get_double(5),
                r.get_double(6),    r.get_double(7), r.get_double(8), r.get_int(9),  r.get_text(10), optional_at(r, 11),
                optional_at(r, 12), r.get_text(13),  r.get_int(14),   std::string(), r.get_text(15)};
    // Always judged as found. A cell that is gone comes back from the LEFT JOIN with all limits 0,
    // and equal limits yield no reason.
    log.reason = evalAbnormal(true, {log.temp_min, log.temp_max, log.humidity_min, log.humidity_max}, log.temperature,
                              log.humidity)
                     .reason;
    list.push_back(std::move(log));
  }
  return list;
}

Result<std::vector<TempLog>> temp_logs(db::Queryer& q, std::int64_t warehouse_id, std::int64_t location_id,
                                       bool only_abnormal, std::int64_t limit) {
  std::string sql =
      "SELECT t.id, t.warehouse_id, t.location_id, COALESCE(l.name, ''), COALESCE(l.temp_zone, ''), "
      "COALESCE(l.temp_min, 0), COALESCE(l.temp_max, 0), COALESCE(l.humidity_min, 0), COALESCE(l.humidity_max, 0), "
      "t.device_id, t.recorded_at, t.temperature, t.humidity, COALESCE(t.source, ''), COALESCE(t.is_abnormal, 0), "
      "COALESCE(t.remark, '') FROM wh_temp_log t LEFT JOIN wh_location l ON l.id = t.location_id";
  SqlConditions where;
  if (warehouse_id > 0) where.add("t.warehouse_id = ?", warehouse_id);
  if (location_id > 0) where.add("t.location_id = ?", location_id);
  if (only_abnormal) where.add("t.is_abnormal = 1");
  sql += where.sql();
  sql += " ORDER BY t.recorded_at DESC, t.id DESC LIMIT ?";
  db::Params args = where.args();
  // The limit is the last placeholder in the SQL, so it is appended after the filter's arguments.
  args.emplace_back(limit);
  auto rows = q.Query(sql, args);
  if (!rows) return std::unexpected(rows.error());
  return scanTempLogs(*rows);
}

Result<IngestedReadings> ingestTempBatch(db::Database& db, const ReadingBatch& batch) {
  if (batch.readings.empty()) return fail(ErrorKind::invalid_input, "无读数数据");
  // Counted inside the transaction; when the transaction fails, the count is dropped along with
  // the batch.
  std::int64_t abnormal_count = 0;
  // All or nothing: a reading without a location or one the database refuses
  // leaves none of the batch behind.
  auto stored = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& reading : batch.readings) {
      if (reading.location_id < 1) return fail(ErrorKind::invalid_input, "每条读数必须指定货位");
      const auto [found, limits] = loadThresholds(tx, reading.location_id);
      const bool abnormal = evalAbnormal(found, limits, reading.temperature, reading.humidity).abnormal;
      if (abnormal) ++abnormal_count;
      // The batch's warehouse is stored on every reading, whatever cell the reading names, and an
      // empty source is stored as 'manual'.
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "INSERT INTO wh_temp_log (warehouse_id, location_id, device_id, recorded_at, temperature, humidity, "
                  "source, is_abnormal, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {batch.warehouse_id, reading.location_id, reading.device_id, stored_time(reading.recorded_at),
                   reading.temperature, reading.humidity,
                   reading.source.empty() ? std::string("manual") : reading.source, abnormal ? 1 : 0, reading.remark}));
    }
    return {};
  });
  if (!stored) return std::unexpected(stored.error());
  // Reports every reading as stored, since any failure has already returned.
  return IngestedReadings{batch.readings.size(), abnormal_count};
}

Result<std::vector<TempLog>> listTempLogs(db::Database& db, const LogFilter& p) {
  return temp_logs(db, p.warehouse_id, p.location_id, p.only_abnormal, p.limit > 0 ? p.limit : kDefaultLogLimit);
}

Result<std::vector<TempLog>> listTempAlerts(db::Database& db, const AlertFilter& p) {
  return temp_logs(db, p.warehouse_id, 0, true, p.limit > 0 ? p.limit : kDefaultAlertLimit);
}

Result<AlertCenter> listAlertCenter(db::Database& db, const AlertFilter& p) {
  // A part whose read fails is left empty with a count of 0 instead of failing the whole center,
  // so this call always succeeds.
  AlertCenter center{local_today(), std::nullopt, 0, std::nullopt, 0};
  if (auto soon = expiring_stock(db, ExpiryFilter{p.warehouse_id, p.days})) {
    center.expiring_count = soon->list.size();
    center.expiring = std::move(soon->list);
  }
  if (auto logs = temp_logs(db, p.warehouse_id, 0, true, kAlertCenterLimit)) {
    center.temp_count = logs->size();
    center.temp_alerts = std::move(*logs);
  }
  return center;
}

// ---- sources ----

Result<std::vector<TempDevice>> listTempDevices(db::Database& db, const DeviceFilter& p) {
  // A missing cell gives an empty name through the LEFT JOIN, and devices are listed newest id
  // first.
  std::string sql =
      "SELECT d.id, d.warehouse_id, d.location_id, COALESCE(l.name, ''), d.name, COALESCE(d.provider, ''), "
      "COALESCE(d.endpoint, ''), COALESCE(d.api_key_ref, ''), COALESCE(d.pull_interval_sec, 0), "
      "COALESCE(d.status, 0), COALESCE(d.remark, ''), COALESCE(d.created_at, '') "
      "FROM wh_temp_device d LEFT JOIN wh_location l ON l.id = d.location_id";
  SqlConditions where;
  if (p.warehouse_id > 0) where.add("d.warehouse_id = ?", p.warehouse_id);
  sql += where.sql();
  sql += " ORDER BY d.id DESC";
  auto rows = db.Query(sql, where.args());
  if (!rows) return std::unexpected(rows.error());
  std::vector<TempDevice> devices;
  devices.reserve(rows->size());
  for (const auto& r : *rows) {
    devices.push_back({r.get_int(0), r.get_int(1), r.get_int(2), r.get_text(3), r.get_text(4), r.get_text(5),
                       r.get_text(6), r.get_text(7), r.get_int(8), r.get_int(9), r.get_text(10), r.get_text(11)});
  }
  return devices;
}

Result<TempDevice> saveTempDevice(db::Database& db, TempDevice device) {
  // A name of only whitespace is refused, yet the name is stored untrimmed.
  if (trim_space(device.name).empty()) return fail(ErrorKind::invalid_input, "名称不能为空");
  if (device.provider.empty()) device.provider = "manual";
  // The same nine values, in column order, serve both statements; the update appends the id for
  // its WHERE.
  const db::Params values{device.warehouse_id,      device.location_id, device.name,
                          device.provider,          device.endpoint,    device.api_key_ref,
                          device.pull_interval_sec, device.status,      device.remark};
  if (device.id != 0) {
    db::Params args = values;
    args.emplace_back(device.id);
    auto updated = db::run(db,
                           "UPDATE wh_temp_device SET warehouse_id = ?, location_id = ?, name = ?, provider = ?, "
                           "endpoint = ?, api_key_ref = ?, pull_interval_sec = ?, status = ?, remark = ? WHERE id = ?",
                           args);
    if (!updated) return std::unexpected(updated.error());
    return device;
  }
  auto inserted = db.Exec(
      "INSERT INTO wh_temp_device (warehouse_id, location_id, name, provider, endpoint, api_key_ref, "
      "pull_interval_sec, status, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      values);
  if (!inserted) return std::unexpected(inserted.error());
  // A new device takes the id the insert produced, and the returned device carries it back to the
  // caller.
  device.id = inserted->last_insert_id;
  return device;
}

Status deleteTempDevice(db::Database& db, const IdParams& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, "缺少 ID");
  // Readings keep the device id they were delivered with.
  return db::run(db, "DELETE FROM wh_temp_device WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::warehousing
