// Eyewear packages: the required name, the content kept as given, edits,
// deletions and failures.
#include "industry/eyewear/packages.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "industry/eyewear/eyewear_fixture.h"

namespace orlu::industry::eyewear {
namespace {

// Test fixture for packages; list() is the only way the tests read packages back.
class Packages : public EyewearTest {
 protected:
  // Returns the data of ListPackages. A failed list is reported as a test failure, but its data is
  // still returned.
  Json list() {
    auto out = call("ListPackages", Json::object());
    EXPECT_TRUE(out.success) << out.message;
    return out.data;
  }
};

TEST_F(Packages, SaveListEditAndDelete) {
  // An empty table lists as an empty array, not null.
  EXPECT_EQ(list(), Json::array());
  // items_config is sent and stored as a string. Here it holds JSON text, which must come back
  // character for character.
  const std::string content = R"([{"type":"frame","desc":"指定镜架"},{"type":"lens","desc":"1.60非球面"}])";
  EXPECT_EQ(Json(call("SavePackage", {{"name", "学生配镜套餐A"},
                                      {"description", "镜架加镜片"},
                                      {"items_config", content},
                                      {"original_price", 899},
                                      {"package_price", 599}})),
            confirmed("套餐已保存"));
  // Content that is no JSON, zero prices and a name of blanks are all accepted.
  EXPECT_EQ(Json(call("SavePackage", {{"name", "  "}, {"items_config", "镜架 一副 加 镜片"}})),
            confirmed("套餐已保存"));
  // SavePackage sets no status, so package 1 is set inactive directly. This shows that the list
  // does not filter on status and that edits keep it.
  exec("UPDATE package SET status = 0 WHERE id = 1");

  // Both packages are listed, the inactive one included.
  Json rows = list();
  ASSERT_EQ(rows.size(), 2u);
  // The newest id comes first. A new package gets status 1, and fields left out come back as an
  // empty description and 0.0 prices.
  EXPECT_EQ(rows[0], (Json{{"id", 2},
                           {"name", "  "},
                           {"description", ""},
                           {"items_config", "镜架 一副 加 镜片"},
                           {"original_price", 0.0},
                           {"package_price", 0.0},
                           {"status", 1}}));
  // The first package keeps everything it was saved with, with prices as floats, plus the status
  // set by hand.
  EXPECT_EQ(unordered(rows[1]), unordered(Json{{"id", 1},
                                               {"name", "学生配镜套餐A"},
                                               {"description", "镜架加镜片"},
                                               {"items_config", content},
                                               {"original_price", 899.0},
                                               {"package_price", 599.0},
                                               {"status", 0}}));

  // An edit replaces the five values and keeps the status.
  EXPECT_EQ(Json(call("SavePackage", {{"id", 1}, {"name", "套餐B"}, {"package_price", 499.5}})),
            confirmed("套餐已保存"));
  rows = list();
  // The description, content and original price left out of the edit become empty or 0.0. The
  // status 0 set earlier stays.
  EXPECT_EQ(unordered(rows[1]), unordered(Json{{"id", 1},
                                               {"name", "套餐B"},
                                               {"description", ""},
                                               {"items_config", ""},
                                               {"original_price", 0.0},
                                               {"package_price", 499.5},
                                               {"status", 0}}));
  // The unknown id 9 gets the saved answer but adds no row.
  EXPECT_EQ(Json(call("SavePackage", {{"id", 9}, {"name", "无此套餐"}})), confirmed("套餐已保存"));
  EXPECT_EQ(list().size(), 2u);

  // A delete answers the same for an existing id, for the same id again, and for an id that never
  // existed.
  EXPECT_EQ(Json(call("DeletePackage", {{"id", 1}})), confirmed("已删除"));
  EXPECT_EQ(Json(call("DeletePackage", {{"id", 1}})), confirmed("已删除"));
  EXPECT_EQ(Json(call("DeletePackage", {{"id", 77}})), confirmed("已删除"));
  rows = list();
  // Only package 2 remains after the deletes.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], 2);
}

TEST_F(Packages, TheNameIsRequired) {
  // Each case counts as a missing name: an empty body, an empty object, text that is not JSON, an
  // empty name, and a name that is a number even when a price comes with it.
  for (const char* params : {"", "{}", "not json", R"({"name":""})", R"({"name":5,"package_price":9})"}) {
    EXPECT_EQ(Json(call_text("SavePackage", params)), refusal("套餐名称必填")) << params;
  }
  ASSERT_TRUE(call("SavePackage", {{"name", "套餐A"}}).success);
  // An edit with an empty name is refused too, and the stored name stays as it was.
  EXPECT_EQ(Json(call("SavePackage", {{"id", 1}, {"name", ""}})), refusal("套餐名称必填"));
  EXPECT_EQ(list()[0]["name"], "套餐A");
}

TEST_F(Packages, DatabaseFailuresAnswerTheirText) {
  ASSERT_TRUE(call("SavePackage", {{"name", "套餐A"}}).success);
  auto book = read_only_book();
  ASSERT_TRUE(book);
  // The expected text is taken from a delete that fails on the read-only handle.
  auto expected = book->Exec("DELETE FROM package WHERE id = 1");
  ASSERT_FALSE(expected);
  const Json failed = refusal(std::string(kDatabaseFailure) + expected.error().message);
  // A create and an edit both fail with that same text.
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SavePackage", R"({"name":"套餐B"})"))), failed);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "SavePackage", R"({"id":1,"name":"套餐B"})"))), failed);
  // A delete of an id that no row has also answers the database failure, so the delete reaches the
  // database even when there is nothing to remove.
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "DeletePackage", R"({"id":1})"))), failed);
  EXPECT_EQ(Json(module_action_answer(handle_action(*book, "DeletePackage", R"({"id":5})"))), failed);
  // Read through the writable database, the one package and its name are unchanged.
  ASSERT_EQ(list().size(), 1u);
  EXPECT_EQ(list()[0]["name"], "套餐A");
}

}  // namespace
}  // namespace orlu::industry::eyewear
