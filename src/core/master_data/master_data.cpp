#include "core/master_data/master_data.h"

#include "db/master_tombstone.h"

namespace orlu::core {

PsiResult delete_master_row(db::Database& db, std::int64_t id, std::initializer_list<DeleteGuard> guards,
                            std::string_view tombstone_table, std::initializer_list<std::string_view> deletes) {
  auto deleted = in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& guard : guards) ORLU_RETURN_IF_ERROR(refuse_if_row(tx, guard.sql, {id}, guard.refusal));
    if (!tombstone_table.empty()) db::recordMasterTombstone(tx, tombstone_table, id);
    for (auto sql : deletes) {
      ORLU_RETURN_IF_ERROR(run(tx, sql, {id}));
    }
    return {};
  });
  if (!deleted) return PsiResult::failure(deleted.error());
  return PsiResult::ok(kDeleted);
}

}  // namespace orlu::core
