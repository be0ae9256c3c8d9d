#include "core/master_data/master_data.h"

#include "core/documents/document_events.h"
#include "db/master_tombstone.h"

namespace orlu::core {

Status refuse_when_found(db::Queryer& q, std::string_view sql, const db::Params& params, ErrorKind kind,
                         const char* refusal) {
  auto found = db::has_row(q, sql, params);
  if (!found) return std::unexpected(found.error());
  if (*found) return fail(kind, refusal);
  return {};
}

Result<Committed> delete_master_row(db::Database& db, std::int64_t id, std::initializer_list<DeleteGuard> guards,
                                    MasterTable table, std::initializer_list<std::string_view> deletes) {
  auto deleted = in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& guard : guards)
      ORLU_RETURN_IF_ERROR(refuse_when_found(tx, guard.sql, {id}, guard.kind, guard.refusal));
    if (table.tombstone) db::recordMasterTombstone(tx, table.name, id);
    for (auto sql : deletes) {
      ORLU_RETURN_IF_ERROR(run(tx, sql, {id}));
    }
    return {};
  });
  if (!deleted) return std::unexpected(deleted.error());
  return Committed{events::publish(db, MasterRowDeleted{table.name, id})};
}

}  // namespace orlu::core
