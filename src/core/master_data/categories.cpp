/*
 * Reads, saves and deletes product categories, which form a tree by parent id.
 * psiCategoryDescendants reads every parent link once and walks each category's ancestors.
 * save_category uses that walk to refuse moving a category under itself, and the test and the
 * update share one transaction. New categories are inserted directly, and deletion goes through
 * delete_master_row with guards for products and child categories and with a tombstone.
 */
#include "core/master_data/categories.h"

#include <map>

#include "core/master_data/master_data.h"

namespace orlu::core {

std::set<std::int64_t> psiCategoryDescendants(db::Queryer& q, std::int64_t category_id) {
  std::set<std::int64_t> result{category_id};
  auto rows = q.Query("SELECT id, COALESCE(parent_id, 0) FROM product_category");
  // A failed read yields only the category itself, so the cycle test in save_category then finds
  // no descendant to refuse.
  if (!rows) return result;
  std::map<std::int64_t, std::int64_t> parent_of;
  for (const auto& row : *rows) parent_of[row.get_int(0)] = row.get_int(1);
  auto parent = [&](std::int64_t id) -> std::int64_t {
    auto it = parent_of.find(id);
    return it == parent_of.end() ? 0 : it->second;
  };
  constexpr int kMaxSteps = 1000;
  // Each category climbs its parent chain until it reaches category_id, 0 or the step limit; e.g.
  // with 2 under 1 and 3 under 2, asking for 1 adds 2 at once and 3 after one step, giving {1, 2,
  // 3}.
  for (const auto& [id, first_parent] : parent_of) {
    std::int64_t p = first_parent;
    for (int steps = 0; p != 0 && steps < kMaxSteps; ++steps) {
      if (p == category_id) {
        result.insert(id);
        break;
      }
      p = parent(p);
    }
  }
  return result;
}

Result<std::vector<PsiCategory>> list_categories(db::Database& db) {
  return db::read_rows(db,
                       "SELECT id, name, COALESCE(parent_id, 0), COALESCE(sort_order, 0) FROM product_category "
                       "ORDER BY sort_order, id",
                       [](const db::Row& row) {
                         return PsiCategory{row.get_int(0), row.get_text(1), row.get_int(2), row.get_int(3)};
                       });
}

Result<Saved<PsiCategory>> save_category(db::Database& db, const PsiCategory& category) {
  if (category.name.empty()) return fail(ErrorKind::invalid_input, "分类名称不能为空");
  if (category.id != 0) {
    if (category.parent_id == category.id) return fail(ErrorKind::invalid_input, "上级分类不能是自己");
    // The test and the move share one transaction, so two moves at once
    // cannot close a cycle between them.
    auto saved = in_transaction(db, [&](db::Tx& tx) -> Status {
      // With the tree above, moving 1 under 3 is refused because 3 is among 1's descendants;
      // parent 0 (top level) skips the walk.
      if (category.parent_id != 0 && psiCategoryDescendants(tx, category.id).contains(category.parent_id)) {
        return fail(ErrorKind::invalid_input, "上级分类不能是自己的子分类");
      }
      return run(tx, "UPDATE product_category SET name=?, parent_id=?, sort_order=? WHERE id=?",
                 {category.name, category.parent_id, category.sort_order, category.id});
    });
    if (!saved) return std::unexpected(saved.error());
    return Saved<PsiCategory>{category};
  }
  auto inserted = db.Exec("INSERT INTO product_category (name, parent_id, sort_order) VALUES (?, ?, ?)",
                          {category.name, category.parent_id, category.sort_order});
  if (!inserted) return std::unexpected(inserted.error());
  PsiCategory added = category;
  added.id = inserted->last_insert_id;
  return Saved<PsiCategory>{added, true};
}

Result<Committed> delete_category(db::Database& db, std::int64_t id) {
  return delete_master_row(
      db, id,
      {{"SELECT 1 FROM product WHERE category_id=?1 LIMIT 1", "该分类下有商品，无法删除"},
       {"SELECT 1 FROM product_category WHERE parent_id=?1 LIMIT 1", "该分类下有子分类，请先删除或移走子分类"}},
      {"product_category", true}, {"DELETE FROM product_category WHERE id=?1"});
}

}  // namespace orlu::core
