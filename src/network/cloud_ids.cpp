/*
 * Turns the optional result of db::mapLocalToCloud into a plain id, with 0 when no mapping is
 * found.
 */
#include "network/cloud_ids.h"

#include "db/master_map.h"

namespace orlu {

std::int64_t mapLocalToCloud(db::Queryer& db, std::string_view table_name, std::int64_t local_id) {
  return db::mapLocalToCloud(db, table_name, local_id).value_or(0);
}

}  // namespace orlu
