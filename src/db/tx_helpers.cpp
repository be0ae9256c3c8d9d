/*
 * Thin wrappers over Database, Tx and Queryer that turn each call's Result into the shared Status
 * or value. They open a transaction only where asked and pass every database error through
 * unchanged.
 */
#include "db/tx_helpers.h"

namespace orlu::db {

Status in_transaction(Database& db, const std::function<Status(Tx&)>& body) {
  auto tx = db.begin();
  if (!tx) return std::unexpected(tx.error());
  // An error from body returns here, before commit is reached.
  ORLU_RETURN_IF_ERROR(body(*tx));
  return tx->commit();
}

Status in_own_transaction(Queryer& q, const std::function<Status(Queryer&)>& body) {
  // Only a Database opens a new transaction; any other Queryer, such as a Tx, runs body directly
  // in the transaction it already belongs to.
  auto* book = dynamic_cast<Database*>(&q);
  if (book == nullptr) return body(q);
  return in_transaction(*book, [&](Tx& tx) { return body(tx); });
}

Status run(Queryer& q, std::string_view sql, const Params& params) {
  auto done = q.Exec(sql, params);
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<bool> has_row(Queryer& q, std::string_view sql, const Params& params) {
  auto row = q.QueryRow(sql, params);
  if (!row) return std::unexpected(row.error());
  return row->has_value();
}

Status refuse_if_row(Queryer& q, std::string_view sql, const Params& params, const char* refusal, ErrorKind kind) {
  auto found = has_row(q, sql, params);
  if (!found) return std::unexpected(found.error());
  if (*found) return fail(kind, refusal);
  return {};
}

Result<std::int64_t> query_int(Queryer& q, std::string_view sql, const Params& params) {
  auto row = q.QueryRow(sql, params);
  if (!row) return std::unexpected(row.error());
  // A query with no row gives 0, the same answer as a stored 0.
  return *row ? (*row)->get_int(0) : 0;
}

}  // namespace orlu::db
