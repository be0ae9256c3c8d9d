/*
 * Tests the industry plugin registry: lookup by type with a fallback to the general module, a
 * listing that leaves out hidden types, and add-on registration keyed by name. Fake is a minimal
 * plugin whose only varying part is its type string. The registry is process-wide, so every test
 * here clears it both before and after it runs, and the general module is registered explicitly
 * wherever a fallback is expected.
 */
#include "industry/registry.h"
#include "app/module_action_answer.h"

#include <gtest/gtest.h>

#include "industry/general/general.h"
#include "industry/no_database.h"

namespace orlu::industry {
namespace {

// Its name is derived from the type, and it answers every action with a not_found failure.
class Fake final : public IndustryPlugin {
 public:
  explicit Fake(std::string type) : type_(std::move(type)) {}
  std::string Type() const override { return type_; }
  std::string Name() const override { return type_ + "-name"; }
  std::string Description() const override { return {}; }
  std::string Icon() const override { return "Box"; }
  std::string ExtraSchema() const override { return {}; }
  std::vector<std::string> ExtraMigrations() const override { return {}; }
  Status ExtraSeeds(db::Database&) const override { return {}; }
  std::vector<ProductAttr> ProductAttrs() const override { return {}; }
  std::string ProductMode() const override { return "flat"; }
  std::vector<MenuItem> MenuItems() const override { return {}; }
  Result<ActionOutcome> HandleAction(db::Database&, const std::string& a, const std::string&) const override {
    return fail(ErrorKind::not_found, "未知方法: " + a);
  }

 private:
  std::string type_;
};

class RegistryTest : public ::testing::Test {
 protected:
  // Clearing at both ends keeps registrations from leaking into the next test, whatever order the
  // tests run in.
  void SetUp() override { reset_registry_for_tests(); }
  void TearDown() override { reset_registry_for_tests(); }
};

TEST_F(RegistryTest, GetFallsBackToGeneral) {
  // Until the general module is registered, an unknown key has nothing to fall back to.
  EXPECT_EQ(Get("anything"), nullptr);
  general::register_module();
  Register(std::make_shared<Fake>("eyewear"));
  // Matching is exact and case-sensitive, so the empty key and keys in other letter cases all get
  // the general plugin.
  for (const char* key : {"", "nope", "General", "EYEWEAR"}) EXPECT_EQ(Get(key)->Type(), "general") << key;
  EXPECT_EQ(Get("eyewear")->Type(), "eyewear");
}

TEST_F(RegistryTest, ListLeavesOutHiddenTypes) {
  general::register_module();
  Register(std::make_shared<Fake>("batchexp"));
  MarkHidden("batchexp");
  Register(std::make_shared<Fake>("digital"));
  Register(std::make_shared<Fake>("digital"));  // replaced, still listed once
  std::vector<std::string> types;
  for (const auto& info : List()) types.push_back(info.type);
  std::ranges::sort(types);
  EXPECT_EQ(types, (std::vector<std::string>{"digital", "general"}));
}

// Registering key "a" a second time replaces its entry in its first position, including its whole
// action list, so "Shared" then maps only to "b" and "ListX" to nothing.
TEST_F(RegistryTest, AddonsKeepTheirFirstPlace) {
  RegisterAddon({"a", "A", "", "", "batchexp", {}, {"ListX", "Shared"}});
  RegisterAddon({"b", "B", "", "", "commission", {}, {"Shared", "ListY"}});
  RegisterAddon({"a", "A2", "", "", "batchexp", {}, {"ListZ"}});
  auto all = ListAddons();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "A2");
  EXPECT_EQ(all[1].key, "b");
  EXPECT_EQ(AddonForAction("Shared")->key, "b");  // "a" no longer lists it
  EXPECT_EQ(AddonForAction("ListZ")->key, "a");
  EXPECT_FALSE(AddonForAction("listz").has_value());
  EXPECT_FALSE(GetAddon("c").has_value());
}

// This test has no fixture, so it resets the registry itself at both ends.
TEST(GeneralModule, RefusesEveryAction) {
  reset_registry_for_tests();
  general::register_module();
  auto* g = Get("general");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ProductMode(), "flat");
  // The dummy database is enough because the refusal is answered without any query; the message
  // names the refused action.
  EXPECT_EQ(Json(module_action_answer(g->HandleAction(testing::no_database(), "ListCommissionRules", "{}"))).dump(),
            R"({"success":false,"message":"通用行业不支持方法: ListCommissionRules"})");
  // A ProductAttr with an empty options string serializes without an "options" key.
  Json attr = ProductAttr{"k", "L", "text", false, ""};
  EXPECT_FALSE(attr.contains("options"));
  reset_registry_for_tests();
}

}  // namespace
}  // namespace orlu::industry
