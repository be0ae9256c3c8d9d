/*
 * Lists, saves and deletes two small dictionaries, product units and brands, through one pair of
 * templates. Each table is driven by a constant Dictionary holding its SQL and its empty-name
 * message. Saving updates when the entry has an id and inserts otherwise, taking the new id from
 * the insert. Deletion goes through delete_master_row: brands are checked against products first,
 * units are not checked at all.
 */
#include "core/master_data/units_brands.h"

#include <string_view>

#include "core/master_data/master_data.h"

namespace orlu::core {

namespace {

// The fixed SQL and texts of one dictionary; table names never come from outside.
struct Dictionary {
  std::string_view table;
  std::string_view list_sql;
  std::string_view insert_sql;
  std::string_view update_sql;
  std::string_view delete_sql;
  const char* empty_name;
};

// The list query reads a NULL sort order as 0 but orders by the raw column, so those rows sort by
// NULL, not by 0.
constexpr Dictionary kUnits{
    "product_unit",
    "SELECT id, name, COALESCE(sort_order, 0) FROM product_unit ORDER BY sort_order, id",
    "INSERT INTO product_unit (name, sort_order) VALUES (?, ?)",
    "UPDATE product_unit SET name=?, sort_order=? WHERE id=?",
    "DELETE FROM product_unit WHERE id=?1",
    "单位名称不能为空",
};

constexpr Dictionary kBrands{
    "product_brand",
    "SELECT id, name, COALESCE(sort_order, 0) FROM product_brand ORDER BY sort_order, id",
    "INSERT INTO product_brand (name, sort_order) VALUES (?, ?)",
    "UPDATE product_brand SET name=?, sort_order=? WHERE id=?",
    "DELETE FROM product_brand WHERE id=?1",
    "品牌名称不能为空",
};

template <class Entry>
Result<std::vector<Entry>> list(db::Database& db, const Dictionary& dict) {
  // Positional construction: the SELECT's column order (id, name, sort order) must match the
  // member order of PsiUnit and PsiBrand.
  return db::read_rows(db, dict.list_sql, [](const db::Row& row) {
    return Entry{row.get_int(0), row.get_text(1), row.get_int(2)};
  });
}

template <class Entry>
Result<Saved<Entry>> save(db::Database& db, const Dictionary& dict, const Entry& entry) {
  // Refused before any write. A name of spaces alone is not empty and passes.
  if (entry.name.empty()) return fail(ErrorKind::invalid_input, dict.empty_name);
  // A nonzero id always takes the update path. Its result is not checked for a changed row, so an
  // id that names no row still answers the entry.
  if (entry.id != 0) {
    auto updated = db.Exec(dict.update_sql, {entry.name, entry.sort_order, entry.id});
    if (!updated) return std::unexpected(updated.error());
    return Saved<Entry>{entry};
  }
  auto inserted = db.Exec(dict.insert_sql, {entry.name, entry.sort_order});
  if (!inserted) return std::unexpected(inserted.error());
  // The caller's entry is copied so the id from the insert can be set. The true flag is given only
  // on this insert path.
  Entry added = entry;
  added.id = inserted->last_insert_id;
  return Saved<Entry>{added, true};
}

}  // namespace

Result<std::vector<PsiUnit>> list_units(db::Database& db) { return list<PsiUnit>(db, kUnits); }
Result<Saved<PsiUnit>> save_unit(db::Database& db, const PsiUnit& unit) { return save(db, kUnits, unit); }
Result<Committed> delete_unit(db::Database& db, std::int64_t id) {
  // No checks: products keep a unit as text, not by this row's id.
  return delete_master_row(db, id, {}, {kUnits.table, true}, {kUnits.delete_sql});
}

Result<std::vector<PsiBrand>> list_brands(db::Database& db) { return list<PsiBrand>(db, kBrands); }
Result<Saved<PsiBrand>> save_brand(db::Database& db, const PsiBrand& brand) { return save(db, kBrands, brand); }
Result<Committed> delete_brand(db::Database& db, std::int64_t id) {
  // Deletion is refused while any product row carries this brand_id. The check runs before the
  // DELETE.
  return delete_master_row(db, id, {{"SELECT 1 FROM product WHERE brand_id=?1 LIMIT 1", "该品牌下有商品，无法删除"}},
                           {kBrands.table, true}, {kBrands.delete_sql});
}

}  // namespace orlu::core
