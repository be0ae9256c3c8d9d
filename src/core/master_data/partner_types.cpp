/*
 * Looks up, lists, saves and deletes partner types. Lookups by code go through query_int, so a
 * missing code yields id 0, which callers treat as no type. Adding a type tests the name and
 * inserts in one transaction, while renaming updates directly. Deletion is guarded against
 * built-in types and types that partners still hold.
 */
#include "core/master_data/partner_types.h"

#include "core/master_data/master_data.h"

namespace orlu::core {

Result<std::int64_t> partner_type_id(db::Queryer& q, std::string_view code) {
  // When several rows share a code, the lowest id wins.
  return query_int(q, "SELECT id FROM partner_type WHERE code=? ORDER BY id LIMIT 1", {code});
}

std::int64_t partnerTypeID(db::Queryer& q, std::string_view code) { return partner_type_id(q, code).value_or(0); }

Result<std::vector<PsiPartnerType>> list_partner_types(db::Database& db) {
  // The built-in "member" type is hidden until some partner links to it; every other type is
  // listed.
  return db::read_rows(db,
                       "SELECT id, code, name, COALESCE(sort_order, 0), COALESCE(built_in, 0), created_at "
                       "FROM partner_type t WHERE NOT (code='member' AND built_in=1 "
                       "AND NOT EXISTS (SELECT 1 FROM partner_type_link l WHERE l.type_id=t.id)) "
                       "ORDER BY sort_order, id",
                       [](const db::Row& row) {
                         return PsiPartnerType{row.get_int(0), row.get_text(1), row.get_text(2),
                                               row.get_int(3), row.get_int(4),  row.get_text(5)};
                       });
}

Result<Saved<PsiPartnerType>> save_partner_type(db::Database& db, const PsiPartnerType& type) {
  if (type.name.empty()) return fail(ErrorKind::invalid_input, "类型名称不能为空");
  // Only a new type is tested against existing names; code and built_in are left as stored.
  if (type.id != 0) {
    auto updated =
        db.Exec("UPDATE partner_type SET name=?, sort_order=? WHERE id=?", {type.name, type.sort_order, type.id});
    if (!updated) return std::unexpected(updated.error());
    return Saved<PsiPartnerType>{type};
  }
  PsiPartnerType added = type;
  // A new type is never built in, whatever the request says, so it can be deleted once no partner
  // holds it.
  added.built_in = 0;
  auto written = in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(db::refuse_if_row(tx, "SELECT 1 FROM partner_type WHERE name=? LIMIT 1", {type.name},
                                           "该类型已存在", ErrorKind::conflict));
    auto inserted = tx.Exec("INSERT INTO partner_type (code, name, sort_order, built_in) VALUES (?, ?, ?, 0)",
                            {type.code, type.name, type.sort_order});
    if (!inserted) return std::unexpected(inserted.error());
    added.id = inserted->last_insert_id;
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return Saved<PsiPartnerType>{added, true};
}

Result<Committed> delete_partner_type(db::Database& db, std::int64_t id) {
  return delete_master_row(
      db, id,
      {{"SELECT 1 FROM partner_type WHERE id=?1 AND built_in=1", "内置类型不可删除", ErrorKind::refused},
       {"SELECT 1 FROM partner_type_link WHERE type_id=?1 LIMIT 1", "该类型下有友商，无法删除"}},
      {"partner_type"}, {"DELETE FROM partner_type WHERE id=?1"});
}

}  // namespace orlu::core
