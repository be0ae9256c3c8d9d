#include "db/master_tombstone.h"

#include "db/core_tables.h"

namespace orlu::db {

void recordMasterTombstone(db::Queryer& q, std::string_view table_name, std::int64_t local_id) {
  auto row = q.QueryRow("SELECT cloud_id FROM master_map WHERE table_name=? AND local_id=?", {table_name, local_id});
  if (!row || !*row) return;
  std::int64_t cloud_id = (*row)->get_int(0);
  if (cloud_id == 0) return;
  (void)q.Exec(tables::kMasterTombstone);
  (void)q.Exec("INSERT OR IGNORE INTO master_tombstone (table_name, cloud_id) VALUES (?, ?)", {table_name, cloud_id});
}

}  // namespace orlu::db
