// The compatibility rules of a new digital book and the check of a machine's
// parts against them.
#include "industry/digital/compatibility.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "industry/digital/actions.h"
#include "industry/digital/digital_fixture.h"

namespace orlu::industry::digital {
namespace {

// The fixture's new book carries the compatibility rules these tests rely on; actions go straight
// through handle_action and its answer is turned into a PsiResult.
class DigitalCompatibility : public orlu::testing::DigitalBookTest {
 protected:
  PsiResult call(const std::string& action, const std::string& params) {
    // Parameters go in as raw text, so tests can also pass text that is not JSON.
    return module_action_answer(handle_action(db(), action, params));
  }
  // The check's warnings as their messages; "compatible" is checked to agree.
  std::vector<std::string> warnings_for(const Json& items) {
    auto answer = call("CheckCompatibility", to_text(Json{{"items", items}}));
    EXPECT_TRUE(answer.success) << answer.message;
    std::vector<std::string> out;
    for (const auto& w : answer.data["warnings"]) {
      // Every warning is expected at level error.
      EXPECT_EQ(w["level"], "error");
      out.push_back(w["message"]);
    }
    // compatible must be true exactly when no warning came back.
    EXPECT_EQ(answer.data["compatible"], out.empty()) << answer.data;
    return out;
  }
};

// One item: a component type and its attributes as JSON text.
Json item(const std::string& type, const Json& attrs) {
  // Attributes travel as JSON text inside a string, not as a nested object; a case below that
  // sends an object instead is refused.
  return Json{{"product_id", 1}, {"component_type", type}, {"extra_attrs", to_text(attrs)}};
}

TEST_F(DigitalCompatibility, ChecksEachSourceAgainstEachTargetOfTheActiveRules) {
  struct Case {
    std::string name;
    Json items;
    std::vector<std::string> warnings;
  };
  // A number 5 matches "DDR5" where "DDR4" does not, so values are not compared as plain text. An
  // empty value, attributes that are a bare string, or a type in other letter case make no
  // warning. In the last case one board meets two rules and fails both, while its mATX form factor
  // fits the mATX case.
  const std::vector<Case> cases = {
      {"no items", Json::array(), {}},
      {"same socket",
       {item("cpu", {{"interface_type", "LGA1700"}}), item("motherboard", {{"interface_type", "LGA1700"}})},
       {}},
      {"other socket",
       {item("cpu", {{"interface_type", "AM5"}}), item("motherboard", {{"interface_type", "LGA1700"}})},
       {"cpu(AM5) 与 motherboard(LGA1700) 不兼容"}},
      {"two processors, one fits",
       {item("cpu", {{"interface_type", "AM5"}}), item("cpu", {{"interface_type", "AM4"}}),
        item("motherboard", {{"interface_type", "AM5"}})},
       {"cpu(AM4) 与 motherboard(AM5) 不兼容"}},
      {"E-ATX board in any case",
       {item("motherboard", {{"form_factor", "E-ATX"}}), item("case", {{"form_factor", "ATX"}})},
       {"motherboard(E-ATX) 与 case(ATX) 不兼容"}},
      // Pairs go one way: a small board fits a large case, not the reverse.
      {"ITX board in ATX case",
       {item("motherboard", {{"form_factor", "ITX"}}), item("case", {{"form_factor", "ATX"}})},
       {}},
      {"ATX board in ITX case",
       {item("motherboard", {{"form_factor", "ATX"}}), item("case", {{"form_factor", "ITX"}})},
       {"motherboard(ATX) 与 case(ITX) 不兼容"}},
      {"memory type given as a number",
       {item("motherboard", {{"memory_type", "DDR5"}}), item("memory", {{"memory_type", 5}})},
       {}},
      {"memory type of another generation",
       {item("motherboard", {{"memory_type", "DDR5"}}), item("memory", {{"memory_type", "DDR4"}})},
       {"motherboard(DDR5) 与 memory(DDR4) 不兼容"}},
      {"empty value", {item("cpu", {{"interface_type", ""}}), item("motherboard", {{"interface_type", "AM5"}})}, {}},
      {"attributes not an object",
       {Json{{"component_type", "cpu"}, {"extra_attrs", "AM5"}}, item("motherboard", {{"interface_type", "AM5"}})},
       {}},
      {"types are case-sensitive",
       {item("CPU", {{"interface_type", "AM5"}}), item("motherboard", {{"interface_type", "LGA1700"}})},
       {}},
      {"one board against two rules",
       {item("cpu", {{"interface_type", "AM4"}}),
        item("motherboard", {{"interface_type", "AM5"}, {"memory_type", "DDR5"}, {"form_factor", "mATX"}}),
        item("memory", {{"memory_type", "DDR4"}}), item("case", {{"form_factor", "mATX"}})},
       {"cpu(AM4) 与 motherboard(AM5) 不兼容", "motherboard(DDR5) 与 memory(DDR4) 不兼容"}},
  };
  for (const auto& c : cases) {
    // Names the case in any failure inside the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(warnings_for(c.items), c.warnings);
  }
  // Parameters without items are a check of nothing: compatible, an empty warnings array and an
  // empty message.
  auto empty = call("CheckCompatibility", "{}");
  EXPECT_EQ(Json(empty),
            (Json{{"success", true}, {"message", ""}, {"data", {{"compatible", true}, {"warnings", Json::array()}}}}));
}

TEST_F(DigitalCompatibility, AnInactiveRuleIsListedButNotApplied) {
  // With the cpu rule set inactive, the socket mismatch no longer warns, yet the rule list still
  // shows that rule with is_active 0.
  exec("UPDATE compat_rule SET is_active = 0 WHERE source_type = 'cpu'");
  EXPECT_EQ(
      warnings_for({item("cpu", {{"interface_type", "AM5"}}), item("motherboard", {{"interface_type", "LGA1700"}})}),
      std::vector<std::string>{});

  // The list ignores its parameters, so text that is not JSON still succeeds. Rules come in
  // ascending id order, the cpu rule first.
  auto rules = call("ListCompatRules", "not json");
  ASSERT_TRUE(rules.success) << rules.message;
  ASSERT_EQ(rules.data.size(), 3u);
  EXPECT_EQ(rules.data[0], (Json{{"id", rules.data[0]["id"]},
                                 {"rule_name", "CPU-主板接口匹配"},
                                 {"source_type", "cpu"},
                                 {"target_type", "motherboard"},
                                 {"match_field", "interface_type"},
                                 {"description", "CPU和主板必须使用相同的接口类型"},
                                 {"is_active", 0}}));
  EXPECT_EQ(rules.data[1]["rule_name"], "主板-内存类型匹配");
  EXPECT_EQ(rules.data[2]["rule_name"], "主板-机箱板型匹配");
  EXPECT_EQ(rules.data[2]["is_active"], 1);
  EXPECT_LT(rules.data[0]["id"].get<std::int64_t>(), rules.data[1]["id"].get<std::int64_t>());
  EXPECT_LT(rules.data[1]["id"].get<std::int64_t>(), rules.data[2]["id"].get<std::int64_t>());
}

TEST_F(DigitalCompatibility, ParametersThatDoNotDecodeAreRefused) {
  // Text that is not JSON, items that are not an array, and extra_attrs given as an object instead
  // of text are all refused with the bare parse message and no data.
  for (const std::string params : {"not json", R"({"items":"cpu"})",
                                   R"({"items":[{"component_type":"cpu","extra_attrs":{"interface_type":"AM5"}}]})"}) {
    EXPECT_EQ(Json(call("CheckCompatibility", params)), (Json{{"success", false}, {"message", "参数解析失败"}}))
        << params;
  }
}

TEST_F(DigitalCompatibility, PairsThatCannotBeLookedUpAreWarningsAndMissingRulesAFailure) {
  // Without compat_value the pair cannot be looked up, and even two equal sockets are warned
  // about.
  exec("DROP TABLE compat_value");
  EXPECT_EQ(warnings_for({item("cpu", {{"interface_type", "AM5"}}), item("motherboard", {{"interface_type", "AM5"}})}),
            std::vector<std::string>{"cpu(AM5) 与 motherboard(AM5) 不兼容"});

  // Without compat_rule both actions fail, and the message names the table.
  exec("DROP TABLE compat_rule");
  for (const std::string action : {"CheckCompatibility", "ListCompatRules"}) {
    auto answer = call(action, R"({"items":[]})");
    EXPECT_FALSE(answer.success) << action;
    EXPECT_NE(answer.message.find("compat_rule"), std::string::npos) << answer.message;
  }
}

}  // namespace
}  // namespace orlu::industry::digital
