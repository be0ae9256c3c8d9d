#pragma once
// The unit-name and brand dictionaries of the product page. Products keep a
// brand by id and a unit by its name as text, so renaming or deleting a unit
// leaves every product's unit text as it is.
#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/psi_result.h"
#include "db/database.h"

namespace orlu::core {

struct PsiUnit {
  std::int64_t id = 0;
  std::string name;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(PsiUnit, id, name, sort_order)

struct PsiBrand {
  std::int64_t id = 0;
  std::string name;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(PsiBrand, id, name, sort_order)

// Every row, by sort order, then id.
PsiResult PsiListUnits(db::Database& db);
PsiResult PsiSaveUnit(db::Database& db, const PsiUnit& unit);
// Never refused: products keep their unit text.
PsiResult PsiDeleteUnit(db::Database& db, std::int64_t id);

PsiResult PsiListBrands(db::Database& db);
PsiResult PsiSaveBrand(db::Database& db, const PsiBrand& brand);
// Refused while any product (recycled ones included) has the brand.
PsiResult PsiDeleteBrand(db::Database& db, std::int64_t id);

}  // namespace orlu::core
