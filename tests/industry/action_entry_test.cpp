// The module-action entry as the interface reaches it: routing, permission
// codes, "self" narrowing, operator stamping and the current industry.
#include "industry/action_entry.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "app/bindings.h"
#include "books/current_book.h"
#include "industry/module_base.h"
#include "industry/registry.h"
#include "support/book_cloud_fixture.h"
#include "support/book_fixture.h"

namespace orlu::industry {
namespace {

// A module that answers every action with its type, the action's name and
// the parameters it received.
class Recorder final : public ModuleBase {
 public:
  // Reports flat product mode; HandleAction answers with the message "type:action" and the
  // parameters parsed as data, with empty text read as null, so tests see which module ran and
  // what it received.
  explicit Recorder(std::string type) : ModuleBase({.type = std::move(type), .product_mode = "flat"}) {}
  Result<ActionOutcome> HandleAction(db::Database&, const std::string& action,
                                     const std::string& params) const override {
    return ActionOutcome{Type() + ":" + action, Json::parse(params.empty() ? "null" : params)};
  }
};

class ActionEntryTest : public orlu::testing::OpenBookCloudTest {
 protected:
  // Bindings are registered after the base fixture has opened the book, so tests call through the
  // same table the interface uses.
  void SetUp() override {
    OpenBookCloudTest::SetUp();
    app_.register_bindings(table_);
  }
  // Puts the builtin modules back so that Recorder replacements do not carry over into other
  // tests.
  void TearDown() override {
    OpenBookCloudTest::TearDown();
    reset_registry_for_tests();
    register_builtin_modules();
  }

  // Puts recording modules in place of the registered ones.
  void record(std::initializer_list<const char*> types) {
    for (const char* type : types) Register(std::make_shared<Recorder>(type));
  }

  // Calls a binding by name; a failed call fails the test, and its value is returned anyway.
  Json call(const std::string& op, Json args = Json::array()) {
    auto out = table_.call(op, args);
    EXPECT_TRUE(out.ok) << op << ": " << out.error;
    return out.value;
  }
  // PsiIndustryCall takes the action name and its parameter text as a two-element array.
  Json industry_call(const std::string& action, const std::string& params = "{}") {
    return call("PsiIndustryCall", Json::array({action, params}));
  }
  // The module and action that answered, or the refusal's message.
  std::string reached(const std::string& action) { return industry_call(action)["message"].get<std::string>(); }
  // The shape of every refusal: success false and a message, with no data key.
  static Json refusal(const std::string& message) { return {{"success", false}, {"message", message}}; }

  App app_{AppOptions{}};
  BindingTable table_;
};

// The industry is set for each case, and the answer's message names the module type and action
// that ran.
TEST_F(ActionEntryTest, PicksTheModuleOfAnAction) {
  record({"general", "commission", "eyewear", "batchexp"});
  struct Case {
    const char* industry;
    const char* action;
    const char* answer;
  };
  // A dotted name splits at its first dot: the prefix names the module, with an unknown or empty
  // prefix falling back to general, and the rest is the action with its own dots, so "a.b.c" runs
  // "b.c" on general even in an eyewear book.
  const Case cases[] = {
      // A bare name goes to the add-on that lists it, whatever the industry.
      {"general", "ListCommissionRules", "commission:ListCommissionRules"},
      {"warehousing", "ListCommissionRules", "commission:ListCommissionRules"},
      {"eyewear", "GetBatchConfig", "batchexp:GetBatchConfig"},
      // Else to the book's industry module; an unregistered type runs as general.
      {"general", "NoSuchAction", "general:NoSuchAction"},
      {"eyewear", "NoSuchAction", "eyewear:NoSuchAction"},
      {"nosuch", "NoSuchAction", "general:NoSuchAction"},
      // A written type is never redirected to an add-on.
      {"general", "general.ListCommissionRules", "general:ListCommissionRules"},
      {"general", "nosuch.ListCommissionRules", "general:ListCommissionRules"},
      {"general", ".ListCommissionRules", "general:ListCommissionRules"},
      {"general", "commission.ListCommissionRules", "commission:ListCommissionRules"},
      {"general", "eyewear.NoSuchAction", "eyewear:NoSuchAction"},
      {"eyewear", "a.b.c", "general:b.c"},
      // Names match exactly.
      {"general", "listcommissionrules", "general:listcommissionrules"},
  };
  for (const auto& c : cases) {
    books::set_current_industry(c.industry);
    EXPECT_EQ(reached(c.action), c.answer) << c.industry << " " << c.action;
  }
}

// Without record the real commission module answers, and an action it does not know gets its own
// refusal naming that action.
TEST_F(ActionEntryTest, BareCommissionActionsReachTheCommissionModule) {
  // The module's own answer: the rules of the open book, none yet.
  EXPECT_EQ(industry_call("ListCommissionRules"), Json({{"success", true}, {"message", ""}, {"data", Json::array()}}));
  EXPECT_EQ(industry_call("commission.NoSuchAction"), refusal("功能开发中: NoSuchAction"));
}

TEST_F(ActionEntryTest, WrittenTypeIsNotRedirected) {
  // The real general module refuses every action.
  EXPECT_EQ(industry_call("general.ListCommissionRules"), refusal("通用行业不支持方法: ListCommissionRules"));
  EXPECT_EQ(industry_call("bakery.ListCommissionRules"), refusal("通用行业不支持方法: ListCommissionRules"));
}

// The real batch module with a member who holds only batch.view: reading calls pass, and
// AdjustStockBatch is refused for lacking batch.manage.
TEST_F(ActionEntryTest, BareBatchActionsReachTheBatchModule) {
  sign_in_member({"batch.view"}, "all");
  Json out = industry_call("GetBatchConfig");
  EXPECT_EQ(out["data"]["outbound_strategy"], "fefo");
  EXPECT_EQ(industry_call("ListStockBatches"), Json({{"success", true}, {"message", ""}, {"data", Json::array()}}));
  EXPECT_EQ(industry_call("AdjustStockBatch"), refusal("没有操作权限: batch.manage"));
}

// The module's message and data reach the interface just as the module returned them.
TEST_F(ActionEntryTest, ModuleAnswersPassThroughUnchanged) {
  record({"commission"});
  Json out = industry_call("ListCommissionRules", R"({"page":2})");
  EXPECT_EQ(out, Json({{"success", true}, {"message", "commission:ListCommissionRules"}, {"data", {{"page", 2}}}}));
}

// With no open book, bare and dotted actions are both refused before any module is chosen.
TEST_F(ActionEntryTest, NeedsAnOpenBook) {
  orlu::testing::close_published_book();
  EXPECT_EQ(industry_call("ListCommissionRules"), refusal("未打开账套，请先选择账套"));
  EXPECT_EQ(industry_call("general.Anything"), refusal("未打开账套，请先选择账套"));
}

// Permission codes are looked up by the bare action name, so naming another module does not change
// the code needed; actions with no listed code pass for any member.
TEST_F(ActionEntryTest, RefusesAMemberWithoutTheActionsCode) {
  record({"commission", "batchexp"});
  sign_in_member({"commission.record", "batch.view"}, "all");
  EXPECT_EQ(industry_call("ListCommissionRules"), refusal("没有操作权限: commission.rule"));
  // The tables are read with the bare name, whichever module is named.
  EXPECT_EQ(industry_call("commission.ListCommissionRules"), refusal("没有操作权限: commission.rule"));
  EXPECT_EQ(industry_call("general.SaveBatchConfig"), refusal("没有操作权限: batch.manage"));
  EXPECT_EQ(reached("CreateCommissionSettle"), "没有操作权限: commission.settle");
  // Codes held, or no code needed.
  EXPECT_EQ(reached("ListCommissionRecords"), "commission:ListCommissionRecords");
  EXPECT_EQ(reached("ListBatchLogs"), "batchexp:ListBatchLogs");
  EXPECT_EQ(reached("GetCommissionConfig"), "commission:GetCommissionConfig");
  EXPECT_EQ(reached("GetOrderBatchPlan"), "batchexp:GetOrderBatchPlan");
}

// A member holding "*" passes every check, and so does the owner.
TEST_F(ActionEntryTest, OwnersAndStarHoldersMayDoEverything) {
  record({"commission"});
  sign_in_member({"*"}, "all");
  EXPECT_EQ(reached("ListCommissionRules"), "commission:ListCommissionRules");
  sign_in_owner("13700000000");
  EXPECT_EQ(reached("DeleteCommissionSettle"), "commission:DeleteCommissionSettle");
}

// With nobody signed in, no permission check refuses anything.
TEST_F(ActionEntryTest, NobodySignedInMayDoEverything) {
  record({"commission", "batchexp"});
  EXPECT_EQ(reached("ListCommissionRules"), "commission:ListCommissionRules");
  EXPECT_EQ(reached("AdjustStockBatch"), "batchexp:AdjustStockBatch");
}

// With scope self, the listed commission actions get member_id set to the signed-in member's id,
// overwriting any sent value, and empty text becomes an object holding only that key.
TEST_F(ActionEntryTest, SelfScopedMemberSeesOnlyTheirOwnCommission) {
  record({"commission"});
  auto member = sign_in_member({"commission.record", "commission.settle"}, "self");
  ASSERT_GT(member, 0);
  Json out = industry_call("ListCommissionRecords", R"({"member_id":7,"date_from":"2024-05-01"})");
  EXPECT_EQ(out["data"], Json({{"member_id", member}, {"date_from", "2024-05-01"}}));
  out = industry_call("commission.CommissionSummary", "");
  EXPECT_EQ(out["data"], Json({{"member_id", member}}));
  out = industry_call("ListCommissionSettles", "[1,2]");
  EXPECT_EQ(out["data"], Json({{"member_id", member}})) << "a text that is not an object loses its keys";
  // Actions outside the set keep what was sent.
  out = industry_call("RecalcOrderCommission", R"({"member_id":7})");
  // RecalcOrderCommission is not in the narrowed set, so member_id 7 goes through unchanged.
  EXPECT_EQ(out["data"], Json({{"member_id", 7}}));
}

// With scope all, member_id stays as sent.
TEST_F(ActionEntryTest, AllScopedMemberKeepsTheFilter) {
  record({"commission"});
  sign_in_member({"commission.record"}, "all");
  Json out = industry_call("ListCommissionRecords", R"({"member_id":7})");
  EXPECT_EQ(out["data"], Json({{"member_id", 7}}));
}

// Listed actions get operator set to the signed-in name, while SaveOther is not listed and goes
// through unchanged.
TEST_F(ActionEntryTest, StampsTheOperatorOnListedActions) {
  record({"eyewear"});
  books::set_current_industry("eyewear");
  const std::string sent = R"({"operator":"someone","id":3})";
  // Nobody signed in: the name is empty and the text goes through as sent.
  EXPECT_EQ(industry_call("SaveMemberVisit", sent)["data"], Json::parse(sent));
  // The member holds no codes, and these eyewear actions need none.
  sign_in_member({}, "all", "店员甲");
  EXPECT_EQ(industry_call("SaveMemberVisit", sent)["data"], Json({{"operator", "店员甲"}, {"id", 3}}));
  // The dotted eyewear name is stamped too, since the list is read by bare name, and empty text
  // becomes an object holding only operator.
  EXPECT_EQ(industry_call("eyewear.DeliverProcessingOrder", "")["data"], Json({{"operator", "店员甲"}}));
  EXPECT_EQ(industry_call("SaveOther", sent)["data"], Json::parse(sent));
}

// Text that is not a JSON object (empty, unparsable, an array or null) becomes an object with only
// the forced key; an object keeps its other keys and values, and the forced key is replaced
// whatever its old type was.
TEST(ForceKey, SetsOneKeyAndKeepsTheRest) {
  struct Case {
    const char* params;
    const char* member_id;
    const char* op;
  };
  const Case cases[] = {
      {"", R"({"member_id":5})", R"({"operator":"甲"})"},
      {"not json", R"({"member_id":5})", R"({"operator":"甲"})"},
      {"[1]", R"({"member_id":5})", R"({"operator":"甲"})"},
      {"null", R"({"member_id":5})", R"({"operator":"甲"})"},
      {R"({"a":1.5,"member_id":"x","operator":9})", R"({"a":1.5,"member_id":5,"operator":9})",
       R"({"a":1.5,"member_id":"x","operator":"甲"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json::parse(forceMemberID(c.params, 5)), Json::parse(c.member_id)) << c.params;
    EXPECT_EQ(Json::parse(forceOperator(c.params, "甲")), Json::parse(c.op)) << c.params;
  }
}

// Collects the key of each entry in data.menus, in order.
std::vector<std::string> menu_keys(const Json& data) {
  std::vector<std::string> keys;
  for (const auto& item : data["menus"]) keys.push_back(item["key"].get<std::string>());
  return keys;
}

// An open general book reports the general module's fields followed by the add-on menus; general
// adds no entries of its own, which leaves the ten listed keys in this order.
TEST_F(ActionEntryTest, CurrentIndustryOfAGeneralBookMergesTheAddonMenus) {
  Json out = call("PsiGetCurrentIndustry");
  ASSERT_TRUE(out["success"].get<bool>()) << out;
  const Json& data = out["data"];
  EXPECT_EQ(data["industry_type"], "general");
  EXPECT_EQ(data["industry_name"], "通用");
  EXPECT_EQ(data["industry_icon"], "Package");
  EXPECT_EQ(data["product_mode"], "flat");
  EXPECT_TRUE(data["product_attrs"].is_null());
  EXPECT_EQ(menu_keys(data),
            (std::vector<std::string>{"batch_stock", "batch_alert", "batch_setting", "comm_rule", "comm_record",
                                      "comm_settle", "wh_tree", "wh_location_stock", "wh_pick", "wh_putaway_task"}));
  // Each menu entry carries key, label, icon, group and sort.
  EXPECT_EQ(
      data["menus"][0],
      Json({{"key", "batch_stock"}, {"label", "批次库存"}, {"icon", "Boxes"}, {"group", "批次效期"}, {"sort", 75}}));
}

// Warehousing has 12 keys of its own, from wh_tree to wh_report; of the ten add-on keys, the four
// wh_ keys it already has are skipped, so 12 + 6 = 18 rather than 22.
TEST_F(ActionEntryTest, CurrentIndustryRepeatsNoKey) {
  books::set_current_industry("warehousing");
  Json data = call("PsiGetCurrentIndustry")["data"];
  auto keys = menu_keys(data);
  ASSERT_EQ(keys.size(), 18u);
  EXPECT_EQ(keys.front(), "wh_tree");
  EXPECT_EQ(keys[11], "wh_report");
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 12, keys.end()),
            (std::vector<std::string>{"batch_stock", "batch_alert", "batch_setting", "comm_rule", "comm_record",
                                      "comm_settle"}));
  // Warehousing also reports product attributes as an array, where general reports null.
  EXPECT_TRUE(data["product_attrs"].is_array());
  EXPECT_EQ(data["product_attrs"][1],
            Json({{"key", "requires_cold"}, {"label", "需冷藏"}, {"type", "boolean"}, {"required", false}}));
}

// An unregistered stored type keeps its own name in industry_type but takes general's name and the
// same ten menu entries as a general book.
TEST_F(ActionEntryTest, CurrentIndustryReportsAnUnregisteredTypeAsStored) {
  books::set_current_industry("bakery");
  Json data = call("PsiGetCurrentIndustry")["data"];
  EXPECT_EQ(data["industry_type"], "bakery");
  EXPECT_EQ(data["industry_name"], "通用");
  EXPECT_EQ(menu_keys(data).size(), 10u);
}

// After the book is closed the industry can still be read, but no add-on menus are merged: general
// gives none, and warehousing gives only its own 12.
TEST_F(ActionEntryTest, CurrentIndustryAfterClosingKeepsTheModulesOwnMenu) {
  orlu::testing::close_published_book();
  Json out = call("PsiGetCurrentIndustry");
  ASSERT_TRUE(out["success"].get<bool>());
  EXPECT_EQ(out["data"]["industry_type"], "general");
  EXPECT_EQ(out["data"]["menus"], Json::array());
  books::set_current_industry("warehousing");
  EXPECT_EQ(menu_keys(call("PsiGetCurrentIndustry")["data"]).size(), 12u);
}

// The call refuses only when no industry has been set at all; setting general at the end puts the
// state back for later tests.
TEST_F(ActionEntryTest, CurrentIndustryBeforeAnyBookWasOpened) {
  orlu::testing::close_published_book();
  books::reset_current_industry_for_tests();
  EXPECT_EQ(call("PsiGetCurrentIndustry"), refusal("未打开账套"));
  books::set_current_industry("general");
}

// Listing works without an open book, and with an emptied registry it still succeeds with an empty
// list; TearDown registers the builtins again.
TEST_F(ActionEntryTest, IndustryListAlwaysSucceeds) {
  orlu::testing::close_published_book();
  Json out = call("PsiListIndustries");
  ASSERT_TRUE(out["success"].get<bool>());
  std::vector<std::string> types;
  for (const auto& info : out["data"]) types.push_back(info["type"].get<std::string>());
  // Sorted so the check does not depend on the registry's order.
  std::ranges::sort(types);
  EXPECT_EQ(types, (std::vector<std::string>{"digital", "eyewear", "general", "warehousing"}));
  reset_registry_for_tests();
  EXPECT_EQ(call("PsiListIndustries"), Json({{"success", true}, {"message", ""}, {"data", Json::array()}}));
}

}  // namespace
}  // namespace orlu::industry
