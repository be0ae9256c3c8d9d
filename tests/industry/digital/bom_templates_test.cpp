// Bill-of-materials templates: list, detail with the products' names and
// prices, save with its lines in one transaction, delete.
#include "industry/digital/bom_templates.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "industry/digital/document_fixture.h"

namespace orlu::industry::digital {
namespace {

// Every test starts from products 11 and 12, so template lines have names and prices to join;
// their prices 1299 and 899.5 reappear in the expected line strings below.
class DigitalBomTemplates : public orlu::testing::DigitalDocumentTest {
 protected:
  void SetUp() override {
    DigitalDocumentTest::SetUp();
    product(11, "i5-14400F", 1299);
    product(12, "B760M", 899.5);
  }
  // An id of 0 asks for a new template, while a nonzero id names one to overwrite, as the later
  // tests do with the id a save answered. Product 11 is a required line with no remark; product 12
  // is optional, twice, with a remark.
  static Json two_lines(std::int64_t id = 0) {
    return Json{{"id", id},
                {"name", "办公电脑标配"},
                {"description", "日常办公"},
                {"total_cost", 3000},
                {"suggest_price", 3599},
                {"items",
                 {{{"product_id", 11}, {"component_type", "cpu"}, {"quantity", 1}, {"is_required", 1}},
                  {{"product_id", 12},
                   {"component_type", "motherboard"},
                   {"quantity", 2},
                   {"is_required", 0},
                   {"remark", "备用"}}}}};
  }
  // The detail's lines as "product name price type quantity required remark".
  std::vector<std::string> lines_of(std::int64_t id) {
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a helper that returns a
    // value; after a failed detail the caller's comparison of the lines fails as well.
    auto detail = call("GetBomTemplateDetail", Json{{"id", id}});
    EXPECT_TRUE(detail.success) << detail.message;
    std::vector<std::string> out;
    for (const auto& l : detail.data["items"]) {
      // {:g} prints a whole number such as 1299 without a fraction and keeps 899.5 as it is. A
      // line saved without a remark reads back as an empty string, which leaves the trailing space
      // in the expected strings.
      out.push_back(fmt::format("{} {} {:g} {} {:g} {} {}", l["product_id"].get<std::int64_t>(),
                                l["product_name"].get<std::string>(), l["price"].get<double>(),
                                l["component_type"].get<std::string>(), l["quantity"].get<double>(),
                                l["is_required"].get<std::int64_t>(), l["remark"].get<std::string>()));
      // Each line carries its template's id, checked line by line because the formatted text
      // leaves it out.
      EXPECT_EQ(l["template_id"], id);
    }
    return out;
  }
};

// A bare template is saved first, so the list must put the later one ahead of it and the detail of
// a template without lines can be checked at the end.
TEST_F(DigitalBomTemplates, ANewTemplateListsFirstAndReadsBackWithItsProducts) {
  ASSERT_TRUE(call("SaveBomTemplate", Json{{"name", "旧模板"}}).success);
  auto saved = call("SaveBomTemplate", two_lines());
  ASSERT_TRUE(saved.success) << saved.message;
  EXPECT_EQ(saved.message, "保存成功");
  const std::int64_t id = saved.data["id"].get<std::int64_t>();
  // Saved after the bare template on a fresh book, so its id is above 1.
  EXPECT_GT(id, 1);
  EXPECT_EQ(saved.data["name"], "办公电脑标配");
  EXPECT_EQ(saved.data["items"].size(), 2u);

  // The list needs no parameters, so text that is not JSON still succeeds.
  auto list = call("ListBomTemplates", "not json");
  ASSERT_TRUE(list.success) << list.message;
  ASSERT_EQ(list.data.size(), 2u);
  EXPECT_EQ(list.data[0]["id"], id);
  EXPECT_EQ(list.data[0]["total_cost"], 3000.0);
  EXPECT_EQ(list.data[0]["suggest_price"], 3599.0);
  // A freshly saved template has status 1, and the list carries only header fields: its items are
  // null.
  EXPECT_EQ(list.data[0]["status"], 1);
  EXPECT_TRUE(list.data[0]["items"].is_null());
  EXPECT_EQ(list.data[1]["name"], "旧模板");

  EXPECT_EQ(lines_of(id),
            (std::vector<std::string>{"11 i5-14400F 1299 cpu 1 1 ", "12 B760M 899.5 motherboard 2 0 备用"}));
  auto detail = call("GetBomTemplateDetail", Json{{"id", id}});
  EXPECT_EQ(detail.data["description"], "日常办公");
  // The save fills created_at although the parameters never send it.
  EXPECT_FALSE(detail.data["created_at"].get<std::string>().empty());

  // Saving again replaces every line; the cost stays as sent.
  Json one = two_lines(id);
  // The total cost is not recomputed from the lines: 1 is stored although one B760M alone costs
  // 899.5.
  one["total_cost"] = 1;
  // This line omits is_required and remark; they read back as 0 and an empty remark.
  one["items"] = Json::array({{{"product_id", 12}, {"component_type", "motherboard"}, {"quantity", 1}}});
  ASSERT_TRUE(call("SaveBomTemplate", one).success);
  EXPECT_EQ(lines_of(id), (std::vector<std::string>{"12 B760M 899.5 motherboard 1 0 "}));
  EXPECT_EQ(call("GetBomTemplateDetail", Json{{"id", id}}).data["total_cost"], 1.0);

  // A line whose product is gone, or that never had one, reads with no name and price 0.
  exec("DELETE FROM product WHERE id = 12");
  Json loose = two_lines(id);
  loose["items"][0]["product_id"] = 0;
  ASSERT_TRUE(call("SaveBomTemplate", loose).success);
  EXPECT_EQ(lines_of(id), (std::vector<std::string>{"0  0 cpu 1 1 ", "12  0 motherboard 2 0 备用"}));

  // Without lines the detail answers an empty list.
  auto bare = call("GetBomTemplateDetail", Json{{"id", list.data[1]["id"]}});
  ASSERT_TRUE(bare.success);
  EXPECT_EQ(bare.data["items"], Json::array());
}

// Every refusal happens before anything is written, so both tables are still empty after all five
// cases.
TEST_F(DigitalBomTemplates, SavingRefusesWhatItCannotReadAndWritesNothing) {
  struct Case {
    std::string params;
    std::string message_start;
  };
  // A quantity or total cost sent as a string fails the parse like text that is not JSON, and a
  // missing name counts as an empty one. Messages are matched by prefix because parse failures
  // append the parser's own detail.
  for (const Case& c : std::vector<Case>{
           {R"({"name":"x","items":[{"product_id":11,"quantity":"2"}]})", "参数解析失败: "},
           {R"({"name":"x","total_cost":"3000"})", "参数解析失败: "},
           {"not json", "参数解析失败: "},
           {R"({"name":"","items":[{"product_id":11}]})", "模板名称不能为空"},
           {R"({"items":[{"product_id":11}]})", "模板名称不能为空"},
       }) {
    auto answer = call("SaveBomTemplate", c.params);
    EXPECT_FALSE(answer.success) << c.params;
    EXPECT_TRUE(answer.message.starts_with(c.message_start)) << c.params << ": " << answer.message;
  }
  // That detail names the field that failed to parse.
  EXPECT_TRUE(call("SaveBomTemplate", R"({"name":"x","items":[{"product_id":11,"quantity":"2"}]})")
                  .message.contains("quantity"));
  EXPECT_EQ(count("bom_template"), 0);
  EXPECT_EQ(count("bom_template_item"), 0);

  // A name of blanks is a name.
  EXPECT_TRUE(call("SaveBomTemplate", Json{{"name", "  "}}).success);
}

// Only the second line is refused, with the fixture's "refused by test" message; if the header or
// the first line stayed behind, the counts below would show it.
TEST_F(DigitalBomTemplates, AFailingLineLeavesTheTemplateAsItWas) {
  refuse_inserts("bom_template_item", "component_type", "boom");
  Json bad = two_lines();
  bad["items"][1]["component_type"] = "boom";
  auto refused = call("SaveBomTemplate", bad);
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.message.contains("refused by test")) << refused.message;
  EXPECT_EQ(count("bom_template"), 0);
  EXPECT_EQ(count("bom_template_item"), 0);

  auto saved = call("SaveBomTemplate", two_lines());
  ASSERT_TRUE(saved.success);
  const std::int64_t id = saved.data["id"].get<std::int64_t>();
  // The same failure against an existing template must keep its old name and both old lines, so
  // renaming the header and replacing the lines are undone together.
  bad["id"] = id;
  bad["name"] = "改名";
  EXPECT_FALSE(call("SaveBomTemplate", bad).success);
  EXPECT_EQ(call("GetBomTemplateDetail", Json{{"id", id}}).data["name"], "办公电脑标配");
  EXPECT_EQ(lines_of(id).size(), 2u);
}

// A nonzero id that names no template is refused, and none of its lines is written.
TEST_F(DigitalBomTemplates, SavingAnIdWithoutATemplateWritesNoLines) {
  auto refused = call("SaveBomTemplate", two_lines(99));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "模板不存在");
  EXPECT_EQ(count("bom_template_item"), 0);
}

// Renaming the product table makes the lines unreadable; the detail still succeeds with the header
// and an empty items array instead of failing.
TEST_F(DigitalBomTemplates, LinesThatCannotBeReadLeaveTheDetailWithoutLines) {
  auto saved = call("SaveBomTemplate", two_lines());
  ASSERT_TRUE(saved.success);
  exec("ALTER TABLE product RENAME TO product_elsewhere");
  auto detail = call("GetBomTemplateDetail", Json{{"id", saved.data["id"]}});
  ASSERT_TRUE(detail.success) << detail.message;
  EXPECT_EQ(detail.data["name"], "办公电脑标配");
  EXPECT_EQ(detail.data["items"], Json::array());
}

TEST_F(DigitalBomTemplates, DetailAndDeleteByIdentifier) {
  auto saved = call("SaveBomTemplate", two_lines());
  ASSERT_TRUE(saved.success);
  const std::int64_t id = saved.data["id"].get<std::int64_t>();

  // A missing id, 0, an id given as a string, and text that is not JSON all answer the same
  // message from both actions.
  for (const std::string params : {"{}", R"({"id":0})", R"({"id":"1"})", "not json"}) {
    EXPECT_EQ(call("DeleteBomTemplate", params).message, "无效ID") << params;
    EXPECT_EQ(call("GetBomTemplateDetail", params).message, "无效ID") << params;
  }
  // For an id past the only template the detail refuses, but the delete succeeds with the usual
  // message and removes nothing.
  EXPECT_EQ(call("GetBomTemplateDetail", Json{{"id", id + 1}}).message, "模板不存在");
  auto unknown = call("DeleteBomTemplate", Json{{"id", id + 1}});
  EXPECT_TRUE(unknown.success);
  EXPECT_EQ(unknown.message, "已删除");
  EXPECT_EQ(count("bom_template"), 1);

  // Deleting the real template also removes its lines, and the list then answers an empty array.
  auto deleted = call("DeleteBomTemplate", Json{{"id", id}});
  EXPECT_TRUE(deleted.success);
  EXPECT_EQ(deleted.message, "已删除");
  EXPECT_EQ(count("bom_template"), 0);
  EXPECT_EQ(count("bom_template_item"), 0);
  EXPECT_EQ(call("ListBomTemplates", "{}").data, Json::array());
}

}  // namespace
}  // namespace orlu::industry::digital
