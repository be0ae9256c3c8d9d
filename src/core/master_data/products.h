#pragma once
// The product master of the open book: listing and searching, saving with
// extra units, the recycle bin, restoring and deleting for good. The
// operations take the open book through books::psiGetDB and answer the
// interface's PsiResult.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/psi_result.h"
#include "core/master_data/product_records.h"
#include "db/queryer.h"

namespace orlu::core {

// Live products matching the keyword (name, code or barcode, "%" and "_"
// literally), newest first, with their total stock and extra units (those of
// all listed products read in one query).
PsiResult PsiListProducts(const std::string& keyword);
// Saves a new (id 0) or existing product with its extra units: "添加成功" or
// "保存成功" with the record as saved.
PsiResult PsiSaveProduct(PsiProduct product);
// Moves a product without stock to the recycle bin: "已移入回收站".
PsiResult PsiDeleteProduct(std::int64_t id);
// Products in the recycle bin matching the keyword, latest first.
PsiResult PsiListDeletedProducts(const std::string& keyword);
// Takes a product out of the recycle bin: "已恢复".
PsiResult PsiRestoreProduct(std::int64_t id);
// Deletes a product no document, journal or stock refers to: "已彻底删除".
PsiResult PsiPurgeProduct(std::int64_t id);

// The product's extra units in the order written; factor 1 and prices 0 for
// NULL columns; an empty list when the query fails.
std::vector<PsiProductUnit> psiLoadProductUnits(db::Queryer& db, std::int64_t product_id);
// Replaces the product's extra units; units whose trimmed name is empty or
// whose factor is 0 or less are dropped. Answers the first failing statement.
[[nodiscard]] Status psiSaveProductUnits(db::Queryer& db, std::int64_t product_id,
                                         const std::vector<PsiProductUnit>& units);

}  // namespace orlu::core
