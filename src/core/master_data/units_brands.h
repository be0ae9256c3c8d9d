#pragma once
// The unit-name and brand dictionaries of the product page. Products keep a
// brand by id and a unit by its name as text, so renaming or deleting a unit
// leaves every product's unit text as it is.
#include <cstdint>
#include <string>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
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
[[nodiscard]] Result<std::vector<PsiUnit>> list_units(db::Database& db);
[[nodiscard]] Result<Saved<PsiUnit>> save_unit(db::Database& db, const PsiUnit& unit);
// Never refused: products keep their unit text.
[[nodiscard]] Result<Committed> delete_unit(db::Database& db, std::int64_t id);

[[nodiscard]] Result<std::vector<PsiBrand>> list_brands(db::Database& db);
[[nodiscard]] Result<Saved<PsiBrand>> save_brand(db::Database& db, const PsiBrand& brand);
// Refused while any product (recycled ones included) has the brand.
[[nodiscard]] Result<Committed> delete_brand(db::Database& db, std::int64_t id);

}  // namespace orlu::core
