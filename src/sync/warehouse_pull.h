#pragma once
// The manual pull of master data: one master-data synchronisation, then the
// service's warehouses and, where the book has their tables, its storage
// locations, temperature devices and leases, merged through the id map.
// Unlike the synchronisation's own pull these fetches are strict: a failed
// fetch reaches the user's message. They know no time stamps and no cloud
// deletions: a paired row takes the cloud's values on every pull.
//
// Beside it: the lookup of cloud products by barcode and name for the
// product form, and the query of the service's master-data versions.
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"
#include "sync/master_pull.h"

namespace orlu::sync {

// The service's rows of `table_name` for the industry, deleted ones not
// asked for. Errors: the transport's text, a refused reply's message, or
// "解析返回数据失败: " + the reason when the reply's data is no {data: [...]}.
[[nodiscard]] Result<Json> fetchTableErr(const PullRequest& req, std::string_view table_name);

// Each merges `rows`, the service's rows of its table, and answers the
// number taken over: every paired row (updated, even when the update
// fails), every unpaired row matched by its natural key or inserted.
int merge_warehouses(db::Queryer& q, const Json& rows);
// Parents first (by level, then id); a row without a paired warehouse or
// parent is skipped, and with it everything below it. A new row follows the
// path rule of the tree; a pull never moves a row it paired.
int merge_wh_locations(db::Queryer& q, const Json& rows);
int merge_wh_temp_devices(db::Queryer& q, const Json& rows);
int merge_wh_leases(db::Queryer& q, const Json& rows);

// Fetch and merge one table each. The warehouses, locations and devices are
// merged as merge_in_one_transaction merges them; a lease's statements each
// stand on their own. The error is the fetch's, or the failed transaction's.
[[nodiscard]] Result<int> pullWarehousesMapped(db::Queryer& q, const PullRequest& req);
[[nodiscard]] Result<int> pullWhLocationsMapped(db::Queryer& q, const PullRequest& req);
[[nodiscard]] Result<int> pullWhTempDevicesMapped(db::Queryer& q, const PullRequest& req);
[[nodiscard]] Result<int> pullWhLeasesMapped(db::Queryer& q, const PullRequest& req);

// Signed out: "请先登录账号", nothing written. Otherwise the synchronisation
// and the four pulls each run; the failures, prefixed by their table's
// word, are joined by "；". Success: the rows taken over, with the failures
// when some failed but at least one row came; failure "基础数据同步失败：..."
// when some failed and nothing came. Each outcome writes its "[sync] " log
// line.
struct MasterDataPull {
  std::int64_t total = 0;
  std::string failures;  // joined; empty when every step succeeded
};
[[nodiscard]] Result<MasterDataPull> pull_master_data();

// Signed out: {logged_in: false}. Both texts empty: two empty lists and no
// request. Service unreachable: {logged_in: true, offline: true}. A refused
// reply fails with its message; otherwise {logged_in: true, barcode_match,
// name_match} as the service sent them.
[[nodiscard]] Result<Json> lookup_cloud_product(const std::string& barcode, const std::string& name);

// The service's master-data versions, passed through unread.
[[nodiscard]] Result<Json> master_versions();

}  // namespace orlu::sync
