#pragma once
// The product category tree: each category names its parent by id (0 = top
// level); the list is flat and the interface builds the tree.
#include <cstdint>
#include <set>
#include <string>

#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/master_data/master_data.h"
#include "db/database.h"

namespace orlu::core {

struct PsiCategory {
  std::int64_t id = 0;
  std::string name;
  std::int64_t parent_id = 0;
  std::int64_t sort_order = 0;
};
ORLU_JSON_FIELDS(PsiCategory, id, name, parent_id, sort_order)

// The category itself and every category below it. A category whose parent
// row is missing counts as top level; at most 1000 ancestors of each
// category are followed, so a stored cycle cannot make the walk endless.
// When the tree cannot be read, only {category_id}.
std::set<std::int64_t> psiCategoryDescendants(db::Queryer& q, std::int64_t category_id);

// Every category, by sort order, then id.
[[nodiscard]] Result<std::vector<PsiCategory>> list_categories(db::Database& db);
// A new category (id 0) is inserted under any parent as sent; an existing one
// may not become its own parent or go below itself.
[[nodiscard]] Result<Saved<PsiCategory>> save_category(db::Database& db, const PsiCategory& category);
// Refused while products (recycled ones included) or child categories use it.
[[nodiscard]] Result<Committed> delete_category(db::Database& db, std::int64_t id);

}  // namespace orlu::core
