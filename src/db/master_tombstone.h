#pragma once
// Deletion records of master data that master-data synchronisation still has
// to report to the cloud service.
#include <cstdint>
#include <string_view>

#include "db/queryer.h"

namespace orlu::db {

// Records that the row `local_id` of `table_name` is being deleted, when
// synchronisation has mapped it to a cloud id in `master_map`: one
// `master_tombstone` row (table, cloud id), an existing one left as it is.
// A row the cloud never knew (no pair, cloud id 0, or a failed read) gets
// none. Failures are not reported. Runs on `q`, so that a caller deleting
// inside a transaction keeps the tombstone only when the deletion commits.
// `table_name` is one of the fixed master table names.
void recordMasterTombstone(db::Queryer& q, std::string_view table_name, std::int64_t local_id);

}  // namespace orlu::db
