/*
 * Stores deletion records of master rows, keyed by cloud id through master_map, and reads them
 * back together with soft-deleted products for reporting.
 */
#include "db/master_tombstone.h"

#include "db/core_tables.h"
#include "db/master_map.h"

namespace orlu::db {

void recordMasterTombstone(db::Queryer& q, std::string_view table_name, std::int64_t local_id) {
  auto cloud_id = mapLocalToCloud(q, table_name, local_id);
  // A cloud id of 0 counts as never synced, so no tombstone is stored for it.
  if (!cloud_id || *cloud_id == 0) return;
  (void)q.Exec(tables::kMasterTombstone);
  (void)q.Exec("INSERT OR IGNORE INTO master_tombstone (table_name, cloud_id) VALUES (?, ?)", {table_name, *cloud_id});
}

std::vector<pushTombstone> collectTombstones(db::Queryer& q) {
  (void)q.Exec(tables::kMasterTombstone);
  std::vector<pushTombstone> out;
  auto add_rows = [&out](const Result<std::vector<Row>>& rows) {
    if (!rows) return;
    for (const auto& row : *rows) out.push_back({row.get_text(0), row.get_int(1)});
  };
  add_rows(q.Query("SELECT table_name, cloud_id FROM master_tombstone ORDER BY rowid"));
  // Soft-deleted products come from product.deleted_at rather than from stored rows; the JOIN
  // yields one entry for each cloud id paired with such a product.
  add_rows(
      q.Query("SELECT 'product', m.cloud_id FROM product p "
              "JOIN master_map m ON m.table_name = 'product' AND m.local_id = p.id "
              "WHERE p.deleted_at IS NOT NULL AND p.deleted_at <> ''"));
  return out;
}

void forget_reported_tombstones(db::Queryer& q, std::span<const pushTombstone> reported) {
  for (const auto& t : reported) {
    (void)q.Exec("DELETE FROM master_tombstone WHERE table_name=? AND cloud_id=?", {t.table, t.cloud_id});
  }
}

}  // namespace orlu::db
