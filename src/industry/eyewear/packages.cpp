/*
 * Lists, saves and deletes package rows, each with a single statement. A save updates when the
 * package carries an id and inserts otherwise.
 */
#include "industry/eyewear/packages.h"

#include <cstdint>
#include <string>

#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"

namespace orlu::industry::eyewear {

namespace {

constexpr const char* kNameRequired = "套餐名称必填";

}  // namespace

Result<Rows> ListPackages(db::Database& db) {
  return rows_of(db, R"(SELECT id, COALESCE(name, '') AS name, COALESCE(description, '') AS description,
    COALESCE(items_config, '') AS items_config, CAST(COALESCE(original_price, 0) AS REAL) AS original_price,
    CAST(COALESCE(package_price, 0) AS REAL) AS package_price, CAST(COALESCE(status, 0) AS INTEGER) AS status
FROM package
ORDER BY id DESC)");
}

Status SavePackage(db::Database& db, const Package& p) {
  // A name of blanks is a name.
  if (p.name.empty()) return fail(ErrorKind::invalid_input, kNameRequired);
  // The same five values serve both statements; the update appends the id for its WHERE clause.
  db::Params values = {p.name, p.description, p.items_config, p.original_price, p.package_price};
  if (p.id != 0) {
    values.push_back(p.id);
    return db::run(db,
                   "UPDATE package SET name = ?, description = ?, items_config = ?, original_price = ?, "
                   "package_price = ? WHERE id = ?",
                   values);
  }
  // No status is written here, and the list shows a NULL status as 0.
  return db::run(db,
                 "INSERT INTO package (name, description, items_config, original_price, package_price) "
                 "VALUES (?, ?, ?, ?, ?)",
                 values);
}

Status DeletePackage(db::Database& db, const RecordId& p) {
  return db::run(db, "DELETE FROM package WHERE id = ?", {p.id});
}

}  // namespace orlu::industry::eyewear
