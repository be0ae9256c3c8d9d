/*
 * Deletes one master row: the guards, the optional tombstone and the deletes run in one
 * transaction, and the row's deletion event is published only after the commit.
 */
#include "core/master_data/master_data.h"

#include "core/documents/document_events.h"
#include "db/master_tombstone.h"

namespace orlu::core {

Result<Committed> delete_master_row(db::Database& db, std::int64_t id, std::initializer_list<DeleteGuard> guards,
                                    MasterTable table, std::initializer_list<std::string_view> deletes) {
  auto deleted = in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& guard : guards)
      ORLU_RETURN_IF_ERROR(db::refuse_if_row(tx, guard.sql, {id}, guard.refusal, guard.kind));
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
