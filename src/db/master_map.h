#pragma once
// The id map of master-data synchronisation: which local row of a table each
// cloud id stands for. A cloud id maps to one local row; several cloud ids
// may map to the same local row. Pairs are never removed.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/queryer.h"

namespace orlu::db {

// Creates `master_map`, its index on (table, local id) and `master_tombstone`
// when missing; failures are ignored.
void ensureMasterMap(Queryer& q);

// The local id paired with `cloud_id` in `table_name`; none when there is no
// pair or it cannot be read.
std::optional<std::int64_t> mapGetLocal(Queryer& q, std::string_view table_name, std::int64_t cloud_id);

// Pairs `cloud_id` with `local_id`; a cloud id already paired in the table
// only has its local id replaced, its first `synced_at` stays. Failures are
// ignored.
void mapRecord(Queryer& q, std::string_view table_name, std::int64_t cloud_id, std::int64_t local_id);

// Pairs each (cloud id, local id) in turn as mapRecord would, writing only
// the pairs the map does not already hold: on the book's handle all of them
// in one write transaction, on a caller's transaction in that one. Nothing
// held already writes nothing. Failures are ignored.
void mapRecords(Queryer& q, std::string_view table_name,
                const std::vector<std::pair<std::int64_t, std::int64_t>>& cloud_local);

// The cloud id of a local row (the first pair found); none when the row has
// no pair or it cannot be read.
std::optional<std::int64_t> mapLocalToCloud(Queryer& q, std::string_view table_name, std::int64_t local_id);

}  // namespace orlu::db
