#include "db/master_map.h"

#include "db/core_tables.h"

namespace orlu::db {

void ensureMasterMap(Queryer& q) {
  (void)q.Exec(tables::kMasterMap);
  (void)q.Exec(tables::kIdxMasterMapLocal);
  (void)q.Exec(tables::kMasterTombstone);
}

std::optional<std::int64_t> mapGetLocal(Queryer& q, std::string_view table_name, std::int64_t cloud_id) {
  auto row = q.QueryRow("SELECT local_id FROM master_map WHERE table_name=? AND cloud_id=?", {table_name, cloud_id});
  if (!row || !*row) return std::nullopt;
  return (*row)->get_int(0);
}

void mapRecord(Queryer& q, std::string_view table_name, std::int64_t cloud_id, std::int64_t local_id) {
  (void)q.Exec(
      "INSERT INTO master_map (table_name, cloud_id, local_id) VALUES (?, ?, ?) "
      "ON CONFLICT(table_name, cloud_id) DO UPDATE SET local_id = excluded.local_id",
      {table_name, cloud_id, local_id});
}

std::optional<std::int64_t> mapLocalToCloud(Queryer& q, std::string_view table_name, std::int64_t local_id) {
  auto row =
      q.QueryRow("SELECT cloud_id FROM master_map WHERE table_name=? AND local_id=? LIMIT 1", {table_name, local_id});
  if (!row || !*row) return std::nullopt;
  return (*row)->get_int(0);
}

}  // namespace orlu::db
