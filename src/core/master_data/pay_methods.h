#pragma once
// The pay-method dictionary: payments, partner funds and module operations
// store a pay method by its code, which is fixed once the row is created.
#include <cstdint>
#include <string>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPayMethod {
  std::int64_t id = 0;
  std::string code;  // "pm" + the row id (pm7) when created blank
  std::string name;
  std::int64_t sort_order = 0;
  std::int64_t status = 0;   // 1 active, 0 disabled
  std::int64_t is_cash = 0;  // 1: counted in the cash drawer
};
ORLU_JSON_FIELDS(PsiPayMethod, id, code, name, sort_order, status, is_cash)

// Every pay method, disabled ones included, by sort order, then id.
[[nodiscard]] Result<std::vector<PsiPayMethod>> list_pay_methods(db::Database& db);
// A new pay method keeps its code as sent, or gets "pm" + its id when the
// code is blank; a save never changes an existing code.
[[nodiscard]] Result<Saved<PsiPayMethod>> save_pay_method(db::Database& db, const PsiPayMethod& method);
// Never refused; stored payments keep the code.
[[nodiscard]] Result<Committed> delete_pay_method(db::Database& db, std::int64_t id);

}  // namespace orlu::core
