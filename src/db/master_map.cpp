/*
 * Reads and writes master_map, the table that pairs each (table_name, cloud_id) with a local row
 * id. Lookups in either direction answer nothing both when no pair exists and when the read fails,
 * and writes drop their errors. mapRecords reads the table's pairs once, then writes only the
 * pairs that would change the map, each through mapRecord inside a transaction.
 */
#include "db/master_map.h"

#include <unordered_map>

#include "db/core_tables.h"
#include "db/database.h"
#include "db/tx_helpers.h"

namespace orlu::db {

void ensureMasterMap(Queryer& q) {
  (void)q.Exec(tables::kMasterMap);
  (void)q.Exec(tables::kIdxMasterMapLocal);
  (void)q.Exec(tables::kMasterTombstone);
}

std::optional<std::int64_t> mapGetLocal(Queryer& q, std::string_view table_name, std::int64_t cloud_id) {
  auto row = q.QueryRow("SELECT local_id FROM master_map WHERE table_name=? AND cloud_id=?", {table_name, cloud_id});
  // !row is a failed read and !*row is a statement that yielded no row; both give none.
  if (!row || !*row) return std::nullopt;
  return (*row)->get_int(0);
}

void mapRecord(Queryer& q, std::string_view table_name, std::int64_t cloud_id, std::int64_t local_id) {
  (void)q.Exec(
      "INSERT INTO master_map (table_name, cloud_id, local_id) VALUES (?, ?, ?) "
      "ON CONFLICT(table_name, cloud_id) DO UPDATE SET local_id = excluded.local_id",
      {table_name, cloud_id, local_id});
}

void mapRecords(Queryer& q, std::string_view table_name,
                const std::vector<std::pair<std::int64_t, std::int64_t>>& cloud_local) {
  if (cloud_local.empty()) return;
  // What the map holds for the table, then what it holds once every pair is
  // recorded in turn (a later pair of the same cloud id replaces an earlier).
  std::unordered_map<std::int64_t, std::int64_t> held;
  auto rows = q.Query("SELECT cloud_id, local_id FROM master_map WHERE table_name=?", {table_name});
  // When this read fails, held stays empty, so every pair counts as new and is written.
  if (rows) {
    held.reserve(rows->size());
    for (const auto& r : *rows) held.emplace(r.get_int(0), r.get_int(1));
  }
  std::unordered_map<std::int64_t, std::int64_t> wanted;
  std::vector<std::int64_t> order;  // the cloud ids to write, first recorded first
  for (const auto& [cloud_id, local_id] : cloud_local) {
    auto [it, added] = wanted.emplace(cloud_id, local_id);
    if (added) {
      order.push_back(cloud_id);
    } else {
      it->second = local_id;
    }
  }
  // For example, given pairs (7,1), (8,2), (7,3) with 7→3 and 8→5 already held, wanted is 7→3 and
  // 8→2 and order is [7, 8]; 7 is dropped as already held, so only 8→2 is written.
  std::erase_if(order, [&](std::int64_t cloud_id) {
    auto it = held.find(cloud_id);
    return it != held.end() && it->second == wanted[cloud_id];
  });
  if (order.empty()) return;
  (void)in_own_transaction(q, [&](Queryer& w) -> Status {
    for (std::int64_t cloud_id : order) mapRecord(w, table_name, cloud_id, wanted[cloud_id]);
    return {};
  });
}

std::optional<std::int64_t> mapLocalToCloud(Queryer& q, std::string_view table_name, std::int64_t local_id) {
  auto row =
      q.QueryRow("SELECT cloud_id FROM master_map WHERE table_name=? AND local_id=? LIMIT 1", {table_name, local_id});
  if (!row || !*row) return std::nullopt;
  return (*row)->get_int(0);
}

}  // namespace orlu::db
