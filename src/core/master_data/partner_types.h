#pragma once
// The partner-type dictionary: "supplier" and "customer" are built in (with
// "member" and "online_friend" where other parts of the program add them),
// the user adds any others. Type names are unique.
#include <cstdint>
#include <string>

#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPartnerType {
  std::int64_t id = 0;
  std::string code;  // the built-in types' fixed code, '' for the user's types
  std::string name;
  std::int64_t sort_order = 0;
  std::int64_t built_in = 0;  // 1: cannot be deleted
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiPartnerType, id, code, name, sort_order, built_in, created_at)

// The id of the first type with `code`, 0 when there is none or the read fails.
std::int64_t partnerTypeID(db::Queryer& q, std::string_view code);
// The same, with a failed read answered as an error.
[[nodiscard]] Result<std::int64_t> partner_type_id(db::Queryer& q, std::string_view code);

// Every type by sort order, then id; the built-in "member" type only while a
// partner has it.
[[nodiscard]] Result<std::vector<PsiPartnerType>> list_partner_types(db::Database& db);
// An existing type gets a new name and sort order (code and built-in flag
// never change); a new one is refused when a type has exactly that name.
[[nodiscard]] Result<Saved<PsiPartnerType>> save_partner_type(db::Database& db, const PsiPartnerType& type);
// Refused for a built-in type and for a type that any partner has.
[[nodiscard]] Result<Committed> delete_partner_type(db::Database& db, std::int64_t id);

}  // namespace orlu::core
