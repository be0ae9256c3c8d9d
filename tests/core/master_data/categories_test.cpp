// The category tree: moves that would close a cycle, the descendant walk and
// the deletion guards.
#include "core/master_data/categories.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

using ::testing::ElementsAre;

class Categories : public orlu::testing::MasterDataTest {
 protected:
  std::int64_t add(const std::string& name, std::int64_t parent, std::int64_t sort = 0) {
    Json r = call("PsiSaveCategory", Json::array({{{"name", name}, {"parent_id", parent}, {"sort_order", sort}}}));
    EXPECT_EQ(r["message"], "添加成功");
    return r["data"]["id"].get<std::int64_t>();
  }
  Json move(std::int64_t id, const std::string& name, std::int64_t parent) {
    return call("PsiSaveCategory", Json::array({{{"id", id}, {"name", name}, {"parent_id", parent}}}));
  }
  std::int64_t parent_of(std::int64_t id) { return scalar("SELECT parent_id FROM product_category WHERE id=?", {id}); }
};

TEST_F(Categories, MovesThatWouldCloseACycleAreRefused) {
  std::int64_t a = add("A", 0);
  std::int64_t b = add("B", a);
  std::int64_t c = add("C", b);
  std::int64_t s = add("S", 0);
  std::int64_t t = add("T", s);

  struct Case {
    std::int64_t id;
    std::int64_t parent;
    bool success;
    const char* message;
  };
  const Case cases[] = {
      {a, c, false, "上级分类不能是自己的子分类"},  // under its own grandchild
      {a, b, false, "上级分类不能是自己的子分类"},  // under its own child
      {a, a, false, "上级分类不能是自己"},
      {b, b, false, "上级分类不能是自己"},  // even with a child
      {c, a, true, "保存成功"},             // up the tree is fine
      {a, t, true, "保存成功"},             // under a sibling's child
  };
  for (const auto& k : cases) {
    std::int64_t before = parent_of(k.id);
    Json r = move(k.id, "X", k.parent);
    EXPECT_EQ(r["success"], k.success) << k.id << "->" << k.parent;
    EXPECT_EQ(r["message"], k.message) << k.id << "->" << k.parent;
    EXPECT_FALSE(r.contains("data"));
    EXPECT_EQ(parent_of(k.id), k.success ? k.parent : before) << "a refused move changes nothing";
  }
  // After A went under T, T may not go under A's subtree.
  EXPECT_EQ(move(s, "S", c)["message"], "上级分类不能是自己的子分类");
}

TEST_F(Categories, NamesAndParentsAsSent) {
  EXPECT_EQ(call("PsiSaveCategory", Json::array({{{"name", ""}}}))["message"], "分类名称不能为空");
  std::int64_t blank = add("  ", 0);       // a name of blanks passes
  std::int64_t orphan = add("孤儿", 999);  // no test that the parent exists
  Json list = call("PsiListCategories")["data"];
  ASSERT_EQ(list.size(), 3u);  // by sort order, then id
  EXPECT_EQ(list[0]["name"], "  ");
  EXPECT_EQ(list[0]["id"], blank);
  EXPECT_EQ(list[1]["id"], orphan);
  EXPECT_EQ(list[1]["parent_id"], 999);
  EXPECT_EQ(list[2]["name"], "默认分类");  // the book's own, sort order 1
  // A missing parent makes it top level for the walk, so it can move anywhere.
  EXPECT_EQ(move(orphan, "孤儿", blank)["message"], "保存成功");
}

TEST_F(Categories, DescendantsStopOnAStoredCycle) {
  std::int64_t x = exec("INSERT INTO product_category (name, parent_id) VALUES ('X', 0)");
  std::int64_t y = exec("INSERT INTO product_category (name, parent_id) VALUES ('Y', ?)", {x});
  std::int64_t z = exec("INSERT INTO product_category (name, parent_id) VALUES ('Z', ?)", {y});
  exec("UPDATE product_category SET parent_id=? WHERE id=?", {y, x});  // X <-> Y
  std::int64_t w = exec("INSERT INTO product_category (name, parent_id) VALUES ('W', NULL)");

  EXPECT_THAT(psiCategoryDescendants(db(), x), ElementsAre(x, y, z));
  EXPECT_THAT(psiCategoryDescendants(db(), z), ElementsAre(z));
  EXPECT_THAT(psiCategoryDescendants(db(), w), ElementsAre(w));
  EXPECT_EQ(move(x, "X", z)["message"], "上级分类不能是自己的子分类");
  EXPECT_EQ(call("PsiListCategories")["data"].back()["parent_id"], 0) << "NULL parent reads as 0";
}

TEST_F(Categories, DeletionGuards) {
  std::int64_t parent = add("父", 0);
  std::int64_t child = add("子", parent);
  std::int64_t used = add("用", 0);
  add_product("P0001", used, 0, /*deleted=*/true);

  EXPECT_EQ(call("PsiDeleteCategory", {used})["message"], "该分类下有商品，无法删除") << "recycled products count";
  EXPECT_EQ(call("PsiDeleteCategory", {parent})["message"], "该分类下有子分类，请先删除或移走子分类");
  EXPECT_EQ(call("PsiDeleteCategory", {child})["message"], "已删除");
  EXPECT_EQ(call("PsiDeleteCategory", {parent})["message"], "已删除");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_category WHERE id IN (?, ?)", {parent, child}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM master_tombstone"), 0) << "never synchronised";
}

}  // namespace
}  // namespace orlu::core
