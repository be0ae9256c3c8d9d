#include "core/master_data/master_data.h"

#include "core/documents/document_events.h"
#include "db/master_tombstone.h"

namespace orlu::core {

PsiResult delete_master_row(db::Database& db, std::int64_t id, std::initializer_list<DeleteGuard> guards,
                            MasterTable table, std::initializer_list<std::string_view> deletes) {
  auto deleted = in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& guard : guards) ORLU_RETURN_IF_ERROR(refuse_if_row(tx, guard.sql, {id}, guard.refusal));
    if (table.tombstone) db::recordMasterTombstone(tx, table.name, id);
    for (auto sql : deletes) {
      ORLU_RETURN_IF_ERROR(run(tx, sql, {id}));
    }
    return {};
  });
  if (!deleted) return PsiResult::failure(deleted.error());
  return PsiResult::ok(kDeleted + events::publish(db, MasterRowDeleted{table.name, id}));
}

}  // namespace orlu::core
