#pragma once
// The product master: listing and searching, saving with extra units, the
// recycle bin, restoring and deleting for good.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/master_data/master_data.h"
#include "core/master_data/product_records.h"
#include "db/database.h"
#include "db/queryer.h"

namespace orlu::core {

// Live products matching the keyword (name, code or barcode, "%" and "_"
// literally), newest first, with their total stock and extra units (those of
// all listed products read in one query).
[[nodiscard]] Result<std::vector<PsiProduct>> list_products(db::Database& db, const std::string& keyword);
// Saves a new (id 0) or existing product with its extra units; the record as
// saved.
[[nodiscard]] Result<Saved<PsiProduct>> save_product(db::Database& db, PsiProduct product);
// Moves a product without stock to the recycle bin.
[[nodiscard]] Status delete_product(db::Database& db, std::int64_t id);
// Products in the recycle bin matching the keyword, latest first.
[[nodiscard]] Result<std::vector<PsiProduct>> list_deleted_products(db::Database& db, const std::string& keyword);
// Takes a product out of the recycle bin.
[[nodiscard]] Status restore_product(db::Database& db, std::int64_t id);
// Deletes a product no document, journal or stock refers to.
[[nodiscard]] Status purge_product(db::Database& db, std::int64_t id);

// The product's extra units in the order written; factor 1 and prices 0 for
// NULL columns; an empty list when the query fails.
std::vector<PsiProductUnit> psiLoadProductUnits(db::Queryer& db, std::int64_t product_id);
// Replaces the product's extra units; units whose trimmed name is empty or
// whose factor is 0 or less are dropped. Answers the first failing statement.
[[nodiscard]] Status psiSaveProductUnits(db::Queryer& db, std::int64_t product_id,
                                         const std::vector<PsiProductUnit>& units);

}  // namespace orlu::core
