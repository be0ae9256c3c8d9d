/*
 * Small database helpers for master-data changes, and a row deletion built on them. in_transaction
 * runs a callback inside one transaction and commits only when the callback succeeds. run,
 * has_row, refuse_if_row and query_int each issue one statement on any Queryer, so they work on a
 * transaction handle too. delete_master_row chains the guards, an optional tombstone and the
 * deletes inside one such transaction and turns the outcome into a PsiResult.
 */
#include "core/master_data.h"

#include "cloud/master_tombstone.h"

namespace orlu::core {

Status in_transaction(db::Database& db, const std::function<Status(db::Tx&)>& body) {
  auto tx = db.Begin();
  if (!tx) return std::unexpected(tx.error());
  // An error from the body returns before Commit, so nothing the body wrote is committed.
  ORLU_RETURN_IF_ERROR(body(*tx));
  return tx->Commit();
}

Status run(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto done = q.Exec(sql, params);
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<bool> has_row(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto row = q.QueryRow(sql, params);
  if (!row) return std::unexpected(row.error());
  return row->has_value();
}

Status refuse_if_row(db::Queryer& q, std::string_view sql, const db::Params& params, const char* refusal) {
  auto found = has_row(q, sql, params);
  if (!found) return std::unexpected(found.error());
  if (*found) return fail(refusal);
  return {};
}

Result<std::int64_t> query_int(db::Queryer& q, std::string_view sql, const db::Params& params) {
  auto row = q.QueryRow(sql, params);
  if (!row) return std::unexpected(row.error());
  // An empty result reads as 0, so a missing row and a stored 0 give the same answer.
  return *row ? (*row)->Int(0) : 0;
}

PsiResult delete_master_row(db::Database& db, std::int64_t id, std::initializer_list<DeleteGuard> guards,
                            std::string_view tombstone_table, std::initializer_list<std::string_view> deletes) {
  auto deleted = in_transaction(db, [&](db::Tx& tx) -> Status {
    for (const auto& guard : guards) ORLU_RETURN_IF_ERROR(refuse_if_row(tx, guard.sql, {id}, guard.refusal));
    if (!tombstone_table.empty()) cloud::recordMasterTombstone(tx, tombstone_table, id);
    for (auto sql : deletes) {
      ORLU_RETURN_IF_ERROR(run(tx, sql, {id}));
    }
    return {};
  });
  if (!deleted) return PsiResult::failure(deleted.error());
  return PsiResult::ok(kDeleted);
}

}  // namespace orlu::core
