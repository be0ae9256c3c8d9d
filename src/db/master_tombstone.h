#pragma once
// Deletion records of master data that master-data synchronisation still has
// to report to the cloud service.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/queryer.h"

namespace orlu::db {

// One deletion to report: the local table's name and the row's cloud id.
struct pushTombstone {
  std::string table;
  std::int64_t cloud_id = 0;

  friend bool operator==(const pushTombstone&, const pushTombstone&) = default;
};

// Records that the row `local_id` of `table_name` is being deleted, when
// synchronisation has mapped it to a cloud id in `master_map`: one
// `master_tombstone` row (table, cloud id), an existing one left as it is.
// A row the cloud never knew (no pair, cloud id 0, or a failed read) gets
// none. Failures are not reported. Runs on `q`, so that a caller deleting
// inside a transaction keeps the tombstone only when the deletion commits.
// `table_name` is one of the fixed master table names.
void recordMasterTombstone(db::Queryer& q, std::string_view table_name, std::int64_t local_id);

// Every deletion to report: the stored tombstones in the order recorded, then ("product", cloud id)
// for each product in the recycle bin that has a cloud id. Rows that cannot
// be read are skipped.
std::vector<pushTombstone> collectTombstones(db::Queryer& q);

// Removes the stored tombstones of `reported`, the deletions the service has
// taken note of. Tombstones recorded since they were collected stay for the
// next report. Failures are ignored.
void forget_reported_tombstones(db::Queryer& q, std::span<const pushTombstone> reported);

}  // namespace orlu::db
