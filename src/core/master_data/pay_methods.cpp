/*
 * Reads, saves and deletes rows of the pay_method table. list_pay_methods maps each row straight
 * into a record, with COALESCE giving defaults for NULL columns. save_pay_method normalises the
 * flags, then either updates an existing row or inserts a new one in a transaction that also fills
 * a blank code. delete_pay_method passes the row to delete_master_row.
 */
#include "core/master_data/pay_methods.h"

#include <fmt/format.h>

#include "base/text.h"
#include "core/master_data/master_data.h"

namespace orlu::core {

Result<std::vector<PsiPayMethod>> list_pay_methods(db::Database& db) {
  return db::read_rows(
      db,
      "SELECT id, COALESCE(code, ''), name, COALESCE(sort_order, 0), COALESCE(status, 1), COALESCE(is_cash, 0) "
      "FROM pay_method ORDER BY sort_order, id",
      [](const db::Row& row) {
        return PsiPayMethod{row.get_int(0), row.get_text(1), row.get_text(2),
                            row.get_int(3), row.get_int(4),  row.get_int(5)};
      });
}

Result<Saved<PsiPayMethod>> save_pay_method(db::Database& db, const PsiPayMethod& method) {
  if (trim_space(method.name).empty()) return fail(ErrorKind::invalid_input, "支付方式名称不能为空");
  PsiPayMethod saved = method;
  // Any nonzero status or is_cash is stored as 1, so a sent 5 becomes 1 and the returned record
  // matches the row.
  saved.status = method.status != 0 ? 1 : 0;
  saved.is_cash = method.is_cash != 0 ? 1 : 0;
  if (saved.id != 0) {
    // The code column is not part of this update, so an existing row keeps its stored code
    // whatever code is sent.
    auto updated = db.Exec("UPDATE pay_method SET name=?, sort_order=?, status=?, is_cash=? WHERE id=?",
                           {saved.name, saved.sort_order, saved.status, saved.is_cash, saved.id});
    if (!updated) return std::unexpected(updated.error());
    return Saved<PsiPayMethod>{saved};
  }
  // The row and its generated code are written together: a pay method is
  // never left behind with a blank code.
  auto added = in_transaction(db, [&](db::Tx& tx) -> Status {
    auto inserted = tx.Exec("INSERT INTO pay_method (code, name, sort_order, status, is_cash) VALUES (?, ?, ?, ?, ?)",
                            {saved.code, saved.name, saved.sort_order, saved.status, saved.is_cash});
    if (!inserted) return std::unexpected(inserted.error());
    saved.id = inserted->last_insert_id;
    if (trim_space(saved.code).empty()) {
      // The code comes from the id the insert produced, for example id 7 gives "pm7", which is why
      // the insert runs first.
      saved.code = fmt::format("pm{}", saved.id);
      ORLU_RETURN_IF_ERROR(run(tx, "UPDATE pay_method SET code=? WHERE id=?", {saved.code, saved.id}));
    }
    return {};
  });
  if (!added) return std::unexpected(added.error());
  return Saved<PsiPayMethod>{saved, true};
}

Result<Committed> delete_pay_method(db::Database& db, std::int64_t id) {
  return delete_master_row(db, id, {}, {"pay_method", true}, {"DELETE FROM pay_method WHERE id=?1"});
}

}  // namespace orlu::core
