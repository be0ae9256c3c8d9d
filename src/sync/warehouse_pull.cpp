/*
 * Fetches master tables from the cloud service one at a time and merges their rows into the open
 * book through the id map. A paired row is updated; an unpaired one is matched to a local row by
 * its natural key or inserted, and the pair is recorded. Warehouses must be merged before
 * locations, temperature devices and leases, and parent locations before their children, because
 * each later step resolves cloud warehouse and parent ids through pairs recorded earlier.
 * pull_master_data runs the steps in that order after the full master synchronisation; the same
 * file answers the cloud product lookup and the version query.
 */
#include "sync/warehouse_pull.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/app_log.h"
#include "base/text.h"
#include "books/current_book.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_rows.h"
#include "cloud/http_client.h"
#include "cloud/session.h"
#include "db/master_map.h"
#include "industry/warehousing/box.h"
#include "industry/warehousing/locations.h"
#include "sync/master_sync.h"

namespace orlu::sync {

namespace {

using cloud::jFloat;
using cloud::jInt;
using cloud::row_text;

constexpr const char* kSignInFirst = "请先登录账号";

std::string trimmed(const Json& row, std::string_view key) { return trim_space(row_text(row, key)); }

// The local partner of a cloud id; 0 when the id is 0 or unpaired.
std::int64_t local_or_zero(db::Queryer& q, std::string_view table, std::int64_t cloud_id) {
  // A cloud id of 0 means no link, so the map is not consulted for it.
  if (cloud_id == 0) return 0;
  return db::mapGetLocal(q, table, cloud_id).value_or(0);
}

// The local warehouse of a cloud row; none when it is unpaired.
std::optional<std::int64_t> paired_warehouse(db::Queryer& q, const Json& row) {
  const std::int64_t cloud_wh = jInt(row, "warehouse_id");
  // A row without a cloud warehouse is treated like one whose warehouse is unpaired, and the
  // callers skip it.
  if (cloud_wh == 0) return std::nullopt;
  return db::mapGetLocal(q, "warehouse", cloud_wh);
}

// Fetches `table`, then merges it with `merge` as merge_in_one_transaction does.
Result<int> pull_with(db::Queryer& q, const PullRequest& req, std::string_view table,
                      int (*merge)(db::Queryer&, const Json&)) {
  // A failed fetch returns before any transaction starts, so nothing local changes.
  auto rows = fetchTableErr(req, table);
  if (!rows) return std::unexpected(rows.error());
  return merge_in_one_transaction(q, *rows, merge);
}

}  // namespace

// Both the table name and the industry are escaped into the query string. A null data envelope or
// a null inner list becomes an empty array, so an empty table merges to 0 instead of failing.
Result<Json> fetchTableErr(const PullRequest& req, std::string_view table_name) {
  const std::string url =
      cloud::cloud_url(fmt::format("/api/sync/master/pull?table={}&industry={}", cloud::query_escape(table_name),
                                   cloud::query_escape(req.industry)));
  auto resp = cloud::authGet(url, req.token);
  if (!resp) return std::unexpected(resp.error());
  if (!resp->success) return std::unexpected(Error{resp->message});
  const Json& data = resp->data;
  if (data.is_null()) return Json::array();
  if (!data.is_object()) return std::unexpected(Error{"解析返回数据失败: 返回数据不是对象"});
  // The rows sit one level down, under the envelope's own `data` key, as in {"data": [{...},
  // ...]}.
  const Json& rows = cloud::row_value(data, "data");
  if (rows.is_null()) return Json::array();
  if (!rows.is_array()) return std::unexpected(Error{"解析返回数据失败: data 不是列表"});
  // Null rows pass this check; any other non-object row fails the whole table before anything is
  // merged.
  for (const auto& row : rows) {
    if (!row.is_object() && !row.is_null()) return std::unexpected(Error{"解析返回数据失败: 行不是对象"});
  }
  return rows;
}

int merge_warehouses(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    const std::int64_t cloud_id = jInt(row, "id");
    const std::string name = trimmed(row, "name");
    if (cloud_id == 0 || name.empty()) continue;
    const std::string address = row_text(row, "address");
    // The cloud's contact is stored in the local manager column.
    const std::string manager = row_text(row, "contact");
    const std::string remark = row_text(row, "remark");
    // A paired warehouse is updated every time and counted whatever the update's outcome;
    // is_default is never written on this path.
    if (auto local = db::mapGetLocal(q, "warehouse", cloud_id)) {
      (void)q.Exec("UPDATE warehouse SET name=?, address=?, manager=?, remark=? WHERE id=?",
                   {name, address, manager, remark, *local});
      ++count;
      continue;
    }
    // An unpaired warehouse is matched by its exact trimmed name; one that is inserted gets
    // is_default 0, so a pull never makes a new warehouse the default.
    if (match_or_insert(q, "warehouse", cloud_id, found_id(q, "SELECT id FROM warehouse WHERE name=? LIMIT 1", {name}),
                        "INSERT INTO warehouse (name, address, manager, remark, is_default) VALUES (?, ?, ?, ?, 0)",
                        {name, address, manager, remark})) {
      ++count;
    }
  }
  return count;
}

int merge_wh_locations(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  std::vector<const Json*> ordered;
  // Pointers avoid copying the rows; they stay valid because `rows` is not changed while the merge
  // runs.
  for (const auto& row : rows) ordered.push_back(&row);
  // Parents come before their children.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Json* a, const Json* b) {
    // Example: rows with (level, id) of (2,4), (0,7), (1,9), (1,3) are taken as (0,7), (1,3),
    // (1,9), (2,4), so a parent's pair is recorded before its child looks it up.
    return std::pair(jInt(*a, "level"), jInt(*a, "id")) < std::pair(jInt(*b, "level"), jInt(*b, "id"));
  });
  int count = 0;
  for (const Json* row_ptr : ordered) {
    const Json& row = *row_ptr;
    const std::int64_t cloud_id = jInt(row, "id");
    industry::warehousing::Location node;
    node.name = trimmed(row, "name");
    if (cloud_id == 0 || node.name.empty()) continue;
    const auto warehouse = paired_warehouse(q, row);
    // A location whose warehouse is unpaired is skipped; a later pull can take it once that pair
    // exists.
    if (!warehouse) continue;
    const std::int64_t cloud_parent = jInt(row, "parent_id");
    std::int64_t parent = 0;
    if (cloud_parent != 0) {
      auto local_parent = db::mapGetLocal(q, "wh_location", cloud_parent);
      // A child whose parent is unpaired, because the parent was skipped or is absent from the
      // reply, is skipped as well, and so in turn are its own children.
      if (!local_parent) continue;
      parent = *local_parent;
    }
    node.warehouse_id = *warehouse;
    node.parent_id = parent;
    node.node_type = row_text(row, "node_type");
    node.code = row_text(row, "code");
    node.temp_zone = row_text(row, "temp_zone");
    node.temp_min = jFloat(row, "temp_min");
    node.temp_max = jFloat(row, "temp_max");
    node.humidity_min = jFloat(row, "humidity_min");
    node.humidity_max = jFloat(row, "humidity_max");
    node.capacity_unit = row_text(row, "capacity_unit");
    node.capacity = jFloat(row, "capacity");
    node.status = jInt(row, "status");
    node.sort_order = jInt(row, "sort_order");
    node.remark = row_text(row, "remark");

    if (auto local = db::mapGetLocal(q, "wh_location", cloud_id)) {
      // The row's warehouse, parent, path and level stay as they are.
      (void)q.Exec(
          "UPDATE wh_location SET node_type=?, code=?, name=?, temp_zone=?, temp_min=?, temp_max=?, humidity_min=?, "
          "humidity_max=?, capacity_unit=?, capacity=?, status=?, sort_order=?, remark=? WHERE id=?",
          {node.node_type, node.code, node.name, node.temp_zone, node.temp_min, node.temp_max, node.humidity_min,
           node.humidity_max, node.capacity_unit, node.capacity, node.status, node.sort_order, node.remark, *local});
      ++count;
      continue;
    }
    // An unpaired node is matched only among its siblings: same local warehouse, same local parent
    // (0 at the top) and same trimmed name.
    if (auto match = found_id(q, "SELECT id FROM wh_location WHERE warehouse_id=? AND parent_id=? AND name=? LIMIT 1",
                              {node.warehouse_id, node.parent_id, node.name})) {
      db::mapRecord(q, "wh_location", cloud_id, *match);
      ++count;
      continue;
    }
    // A parent that cannot be read places the row like one directly under
    // the warehouse; its id is still written as the parent.
    auto above = industry::warehousing::parentPathLevel(q, parent);
    const industry::warehousing::PathLevel place = above ? *above : industry::warehousing::PathLevel{"/", -1};
    auto inserted = industry::warehousing::insert_location(q, node, place);
    // A failed insert records no pair and is not counted, so this node's children then fail the
    // parent check.
    if (!inserted) continue;
    db::mapRecord(q, "wh_location", cloud_id, *inserted);
    ++count;
  }
  return count;
}

int merge_wh_temp_devices(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    const std::int64_t cloud_id = jInt(row, "id");
    const std::string name = trimmed(row, "name");
    if (cloud_id == 0 || name.empty()) continue;
    const auto warehouse = paired_warehouse(q, row);
    if (!warehouse) continue;
    // An unpaired or missing location links the device to 0 instead of skipping it, unlike an
    // unpaired warehouse.
    const std::int64_t location = local_or_zero(q, "wh_location", jInt(row, "location_id"));
    const std::string provider = row_text(row, "provider");
    const std::string endpoint = row_text(row, "endpoint");
    const std::string api_key_ref = row_text(row, "api_key_ref");
    const std::int64_t pull_interval_sec = jInt(row, "pull_interval_sec");
    const std::int64_t status = jInt(row, "status");
    const std::string remark = row_text(row, "remark");
    // The update leaves warehouse_id as stored; only the insert writes the paired warehouse.
    if (auto local = db::mapGetLocal(q, "wh_temp_device", cloud_id)) {
      (void)q.Exec(
          "UPDATE wh_temp_device SET location_id=?, name=?, provider=?, endpoint=?, api_key_ref=?, "
          "pull_interval_sec=?, status=?, remark=? WHERE id=?",
          {location, name, provider, endpoint, api_key_ref, pull_interval_sec, status, remark, *local});
      ++count;
      continue;
    }
    // Devices are matched by name within the paired warehouse, so two warehouses may each hold a
    // device of the same name.
    if (match_or_insert(
            q, "wh_temp_device", cloud_id,
            found_id(q, "SELECT id FROM wh_temp_device WHERE warehouse_id=? AND name=? LIMIT 1", {*warehouse, name}),
            "INSERT INTO wh_temp_device (warehouse_id, location_id, name, provider, endpoint, api_key_ref, "
            "pull_interval_sec, status, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {*warehouse, location, name, provider, endpoint, api_key_ref, pull_interval_sec, status, remark})) {
      ++count;
    }
  }
  return count;
}

int merge_wh_leases(db::Queryer& q, const Json& rows) {
  if (!rows.is_array()) return 0;
  int count = 0;
  for (const auto& row : rows) {
    const std::int64_t cloud_id = jInt(row, "id");
    const std::string lease_no = trimmed(row, "lease_no");
    if (cloud_id == 0 || lease_no.empty()) continue;
    const auto warehouse = paired_warehouse(q, row);
    if (!warehouse) continue;
    // The values follow the update's SET order. The local id is appended for the WHERE, and
    // lease_no is prepended for the insert, which is why it is not among them.
    db::Params values = {row_text(row, "partner_name"),  *warehouse,
                         row_text(row, "scope_type"),    local_or_zero(q, "wh_location", jInt(row, "location_id")),
                         row_text(row, "start_date"),    row_text(row, "end_date"),
                         row_text(row, "fee_mode"),      jFloat(row, "rate"),
                         jFloat(row, "bill_qty"),        jFloat(row, "deposit"),
                         row_text(row, "billing_cycle"), row_text(row, "status"),
                         row_text(row, "remark")};
    // The update does not write lease_no, so a number changed in the cloud does not reach a lease
    // that is already paired.
    if (auto local = db::mapGetLocal(q, "wh_lease", cloud_id)) {
      values.emplace_back(*local);
      (void)q.Exec(
          "UPDATE wh_lease SET partner_name=?, warehouse_id=?, scope_type=?, location_id=?, start_date=?, "
          "end_date=?, fee_mode=?, rate=?, bill_qty=?, deposit=?, billing_cycle=?, status=?, remark=? WHERE id=?",
          values);
      ++count;
      continue;
    }
    // Example: the thirteen update values become fourteen insert values with lease_no first,
    // matching the insert's column list.
    values.insert(values.begin(), lease_no);
    // Leases are matched by lease_no across all warehouses, not within the paired one.
    if (match_or_insert(q, "wh_lease", cloud_id,
                        found_id(q, "SELECT id FROM wh_lease WHERE lease_no=? LIMIT 1", {lease_no}),
                        "INSERT INTO wh_lease (lease_no, partner_name, warehouse_id, scope_type, location_id, "
                        "start_date, end_date, fee_mode, rate, bill_qty, deposit, billing_cycle, status, remark) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        values)) {
      ++count;
    }
  }
  return count;
}

Result<int> pullWarehousesMapped(db::Queryer& q, const PullRequest& req) {
  return pull_with(q, req, "warehouse", merge_warehouses);
}
Result<int> pullWhLocationsMapped(db::Queryer& q, const PullRequest& req) {
  return pull_with(q, req, "wh_location", merge_wh_locations);
}
Result<int> pullWhTempDevicesMapped(db::Queryer& q, const PullRequest& req) {
  return pull_with(q, req, "wh_temp_device", merge_wh_temp_devices);
}
// Leases are merged without merge_in_one_transaction: each statement stands alone, so rows merged
// before a failure remain.
Result<int> pullWhLeasesMapped(db::Queryer& q, const PullRequest& req) {
  auto rows = fetchTableErr(req, "wh_lease");
  if (!rows) return std::unexpected(rows.error());
  return merge_wh_leases(q, *rows);
}

Result<MasterDataPull> pull_master_data() {
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(kSignInFirst);
  books::BookContext book = books::current_book_context();
  if (!book.db) return fail(books::kNoBookOpen);
  db::Database& db = *book.db;
  // The id map table is ensured before any merge reads or writes it.
  db::ensureMasterMap(db);

  std::vector<std::string> failures;
  std::int64_t total = 0;
  // sync_master_data reads the session and book again under its own lock. Its pulled count starts
  // the total only when it fully succeeded; after a failed push, the rows it pulled appear only in
  // the failure text.
  auto master = sync_master_data();
  if (auto failure = master_sync_failure(master)) {
    failures.push_back("商品档案: " + *failure);
  } else {
    total = master->pulled;
  }
  // The warehouse steps use the token and industry read here, not the ones the master sync read.
  const PullRequest req{token, book.industry};
  auto step = [&](std::string_view prefix, const Result<int>& pulled) {
    if (pulled) total += *pulled;
    else failures.push_back(std::string(prefix) + pulled.error().message);
  };
  // Warehouses are always fetched, and first; the other tables only when the book has them, so a
  // book without wh_lease never fetches leases.
  step("仓库: ", pullWarehousesMapped(db, req));
  if (industry::warehousing::tableExists(db, "wh_location")) step("库位: ", pullWhLocationsMapped(db, req));
  if (industry::warehousing::tableExists(db, "wh_temp_device")) {
    step("温控设备: ", pullWhTempDevicesMapped(db, req));
  }
  if (industry::warehousing::tableExists(db, "wh_lease")) step("租约: ", pullWhLeasesMapped(db, req));

  if (failures.empty()) {
    psiLog("[sync] 基础数据拉取成功，共更新 {} 条", total);
    return MasterDataPull{total, ""};
  }
  std::string joined;
  // Failures are joined with a full-width semicolon, e.g. "仓库: x；租约: y".
  for (const auto& f : failures) joined += (joined.empty() ? "" : "；") + f;
  // Example: zero rows updated with one failed step makes the whole pull a failure; three rows
  // updated with the same failure returns the three and the joined text as a partial result.
  if (total < 1) {
    psiLog("[sync] 基础数据拉取失败: {}", joined);
    return fail(ErrorKind::remote, "基础数据同步失败：" + joined);
  }
  psiLog("[sync] 基础数据拉取部分失败（更新 {} 条）: {}", total, joined);
  return MasterDataPull{total, joined};
}

Result<Json> lookup_cloud_product(const std::string& barcode, const std::string& name) {
  const std::string token = cloud::loadSessionLocal();
  // Not being signed in is answered as data rather than as an error.
  if (token.empty()) return Json{{"logged_in", false}};
  // With both barcode and name empty, empty match lists come back without a request.
  if (barcode.empty() && name.empty()) {
    return Json{{"logged_in", true}, {"barcode_match", Json::array()}, {"name_match", Json::array()}};
  }
  // The industry is taken from the book context without requiring an open book.
  const std::string industry = books::current_book_context().industry;
  const std::string url = cloud::cloud_url(fmt::format("/api/sync/master/lookup?barcode={}&name={}&industry={}",
                                                       cloud::query_escape(barcode), cloud::query_escape(name),
                                                       cloud::query_escape(industry)));
  auto resp = cloud::authGet(url, token);
  // An unreachable service keeps the product form quiet.
  if (!resp) return Json{{"logged_in", true}, {"offline", true}};
  // A refusal is an error, unlike an unreachable service.
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  return Json{{"logged_in", true},
              {"barcode_match", cloud::row_value(resp->data, "barcode_match")},
              {"name_match", cloud::row_value(resp->data, "name_match")}};
}

Result<Json> master_versions() {
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(kSignInFirst);
  auto resp = cloud::authGet(cloud::cloud_url("/api/sync/master/versions"), token);
  // Unlike lookup_cloud_product, a transport failure here is an error, prefixed "网络连接失败: " with an
  // ASCII colon, while the SMS and UDI calls use a full-width one.
  if (!resp) return fail(resp.error().kind, "网络连接失败: " + resp.error().message);
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  return std::move(resp->data);
}

}  // namespace orlu::sync
