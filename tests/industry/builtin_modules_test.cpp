// The built-in modules as start-up registers them: the industry list, the
// add-on catalogue, action routing to add-ons, metadata and the answers to
// actions a module does not handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <tuple>

#include "app/module_action_answer.h"
#include "industry/no_database.h"
#include "industry/registry.h"

namespace orlu::industry {
namespace {

// Clears the registry before and after each test so registrations from one test never carry into
// another.
class BuiltinModules : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_registry_for_tests();
    register_builtin_modules();
  }
  void TearDown() override { reset_registry_for_tests(); }
};

// Collects menu keys in their original order, so comparisons also check ordering.
std::vector<std::string> keys_of(const std::vector<MenuItem>& menus) {
  std::vector<std::string> out;
  for (const auto& m : menus) out.push_back(m.key);
  return out;
}

TEST_F(BuiltinModules, IndustryListOffersFourModulesOnce) {
  struct Want {
    std::string type, name, description, icon;
  };
  const std::vector<Want> want = {
      {"digital", "3C数码", "电脑组装、手机IMEI、序列号追踪、同行调货、维修换货", "Monitor"},
      {"eyewear", "眼镜光学", "镜片度数矩阵、验光处方、配镜加工、GSP合规、储值卡", "Glasses"},
      {"general", "通用", "标准进销存，适用于一般批发零售", "Package"},
      {"warehousing", "仓储/冷链", "多级仓位树形管理、批次效期、温湿度监控、库内移库、仓库租赁", "Warehouse"},
  };
  auto list = List();
  // Sorting by type makes the comparison independent of the order `List` returns.
  std::ranges::sort(list, {}, &IndustryInfo::type);
  ASSERT_EQ(list.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(list[i].type, want[i].type);
    EXPECT_EQ(list[i].name, want[i].name);
    EXPECT_EQ(list[i].description, want[i].description);
    EXPECT_EQ(list[i].icon, want[i].icon);
  }
  // The hidden add-on modules stay reachable by type.
  EXPECT_EQ(Get("batchexp")->Name(), "批次与保质期");
  EXPECT_EQ(Get("batchexp")->Description(), "商品按批次入库出库,支持 FEFO 先到期先出、临期与过期预警、批次追溯");
  EXPECT_EQ(Get("commission")->Name(), "员工提成");
  EXPECT_EQ(Get("commission")->Description(), "按销售员自动计提销售提成,支持多基数、阶梯比例与周期结算");
  for (const char* type : {"general", "batchexp", "commission", "digital", "eyewear", "warehousing"}) {
    EXPECT_EQ(Get(type)->Type(), type);
  }
  // Type lookup is case-sensitive; an unknown type falls back to the general module.
  EXPECT_EQ(Get("Eyewear")->Type(), "general");
}

TEST_F(BuiltinModules, CatalogueHoldsFourAddonsInRegistrationOrder) {
  auto addons = ListAddons();
  // Unlike the industry list, the catalogue is compared in registration order without sorting.
  ASSERT_EQ(addons.size(), 4u);
  struct Want {
    std::string key, name, icon, backing;
    std::size_t actions;
    std::vector<std::string> menus;
  };
  const std::vector<Want> want = {
      {"batch_expiry",
       "批次与保质期",
       "CalendarClock",
       "batchexp",
       10,
       {"batch_stock", "batch_alert", "batch_setting"}},
      {"staff_commission", "员工提成", "HandCoins", "commission", 14, {"comm_rule", "comm_record", "comm_settle"}},
      {"wh_location", "货位管理", "Network", "warehousing", 15, {"wh_tree", "wh_location_stock"}},
      {"wh_pick_putaway", "拣货/上架任务", "ListChecks", "warehousing", 14, {"wh_pick", "wh_putaway_task"}},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].key);
    EXPECT_EQ(addons[i].key, want[i].key);
    EXPECT_EQ(addons[i].name, want[i].name);
    EXPECT_EQ(addons[i].icon, want[i].icon);
    EXPECT_EQ(addons[i].backing_type, want[i].backing);
    EXPECT_EQ(addons[i].actions.size(), want[i].actions);
    EXPECT_EQ(keys_of(addons[i].menus), want[i].menus);
    // Every backing type is a registered module, never the general fallback.
    EXPECT_EQ(Get(addons[i].backing_type)->Type(), addons[i].backing_type);
    // No add-on lists an action twice.
    EXPECT_EQ(std::set(addons[i].actions.begin(), addons[i].actions.end()).size(), addons[i].actions.size());
  }
  EXPECT_EQ(addons[0].description,
            "商品按批次入库出库,支持生产/到期日期登记、FEFO 先到期先出、临期与过期多级预警、批次追溯。");
  EXPECT_EQ(addons[3].description,
            "销售/加工单按货位动线生成拣货单、扫码逐行确认;采购入库生成上架任务、空盒推荐一键绑定、盒位标签打印。"
            "建议配合「货位管理」使用。");
  EXPECT_EQ(addons[0].actions.front(), "GetBatchConfig");
  EXPECT_EQ(addons[0].actions.back(), "GetOrderBatchPlan");
  EXPECT_EQ(addons[1].actions.back(), "CommissionSummary");
  EXPECT_EQ(addons[2].actions.back(), "GetLocationSku");
  EXPECT_EQ(addons[3].actions.back(), "GetBoxLabels");

  // A second start-up call registers nothing more; after a reset it fills again.
  register_builtin_modules();
  EXPECT_EQ(ListAddons().size(), 4u);
  reset_registry_for_tests();
  EXPECT_TRUE(ListAddons().empty());
  register_builtin_modules();
  EXPECT_EQ(ListAddons().size(), 4u);
}

// Returns the add-on whose action list holds the exact name, and null when none does. Module
// actions listed by no add-on, such as eyewear's prescriptions or warehousing moves and leases,
// give null.
TEST_F(BuiltinModules, AddonForActionPicksTheListingAddon) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ListCommissionRules", "staff_commission"},
      {"CommissionSummary", "staff_commission"},
      {"ListStockBatches", "batch_expiry"},
      {"GetOrderBatchPlan", "batch_expiry"},
      {"ListLocationTree", "wh_location"},
      {"BindLocationSku", "wh_location"},
      {"RecommendBox", "wh_pick_putaway"},
      {"ListPrescriptions", ""},  // eyewear's own
      {"ListMoves", ""},          // warehousing, but in no add-on
      {"ListLeases", ""},
      {"listStockBatches", ""},  // names match case and all
      {"", ""},
  };
  for (const auto& [action, key] : cases) {
    auto addon = AddonForAction(action);
    EXPECT_EQ(addon ? addon->key : "", key) << action;
  }
}

// The unhandled-action prefix depends on the module. General names itself in the message,
// batchexp, digital and eyewear answer "未知方法", and commission and warehousing answer "功能开发中".
// Empty action names take the same prefix with nothing after it.
TEST_F(BuiltinModules, UnhandledActionsAnswerTheModulesPrefix) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"general", "ListCommissionRules", "通用行业不支持方法: ListCommissionRules"},
      {"batchexp", "NoSuchAction", "未知方法: NoSuchAction"},
      {"batchexp", "listStockBatches", "未知方法: listStockBatches"},
      {"commission", "listCommissionRules", "功能开发中: listCommissionRules"},
      {"commission", "NoSuchAction", "功能开发中: NoSuchAction"},
      {"digital", "listBomTemplates", "未知方法: listBomTemplates"},
      {"digital", "", "未知方法: "},
      {"eyewear", "getLensMatrix", "未知方法: getLensMatrix"},
      {"warehousing", "listLocationTree", "功能开发中: listLocationTree"},
      {"warehousing", "", "功能开发中: "},
  };
  for (const auto& [type, action, message] : cases) {
    // `module_action_answer` turns the module's result into the JSON reply, which for an unhandled
    // action is a failure with the prefixed message.
    Json answer = module_action_answer(Get(type)->HandleAction(testing::no_database(), action, "{}"));
    EXPECT_EQ(answer, (Json{{"success", false}, {"message", message}})) << type << " " << action;
  }
}

TEST_F(BuiltinModules, MetadataShapes) {
  struct Want {
    std::string type, mode;
    std::size_t attrs, menus;
    std::string first_menu, last_menu;
    std::int64_t last_sort;
  };
  const std::vector<Want> want = {
      {"general", "flat", 0, 0, "", "", 0},
      {"batchexp", "flat", 0, 3, "batch_stock", "batch_setting", 77},
      {"commission", "flat", 0, 3, "comm_rule", "comm_settle", 72},
      {"digital", "flat", 15, 11, "assembly", "price_trend", 81},
      {"eyewear", "matrix", 31, 19, "dispense", "eyewear_report", 70},
      {"warehousing", "flat", 9, 12, "wh_tree", "wh_report", 80},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.type);
    const auto* m = Get(w.type);
    EXPECT_EQ(m->ProductMode(), w.mode);
    auto attrs = m->ProductAttrs();
    auto menus = m->MenuItems();
    EXPECT_EQ(attrs.size(), w.attrs);
    ASSERT_EQ(menus.size(), w.menus);
    // Modules without menus, like general, skip the first/last checks.
    if (!menus.empty()) {
      EXPECT_EQ(menus.front().key, w.first_menu);
      EXPECT_EQ(menus.back().key, w.last_menu);
      EXPECT_EQ(menus.back().sort, w.last_sort);
    }
    auto keys = keys_of(menus);
    EXPECT_EQ(std::set(keys.begin(), keys.end()).size(), keys.size()) << "menu keys repeat";
    std::set<std::string> attr_keys;
    for (const auto& a : attrs) {
      SCOPED_TRACE(a.key);
      attr_keys.insert(a.key);
      EXPECT_FALSE(a.required);
      EXPECT_TRUE(a.type == "text" || a.type == "select" || a.type == "number" || a.type == "boolean");
      // Options are present exactly when the attribute is a select.
      EXPECT_EQ(a.type == "select", !a.options.empty());
      if (a.options.empty()) continue;
      // The choices travel as the compact text of a JSON array of strings.
      auto parsed = Json::parse(a.options, nullptr, false);
      ASSERT_TRUE(parsed.is_array());
      for (const auto& choice : parsed) EXPECT_TRUE(choice.is_string());
      // Re-serialising must reproduce the stored text byte for byte, so the options have to be
      // stored in compact form.
      EXPECT_EQ(to_text(parsed), a.options);
    }
    EXPECT_EQ(attr_keys.size(), attrs.size()) << "attribute keys repeat";
  }

  // Select choices that carry meaning elsewhere, and the JSON form of an attribute.
  EXPECT_EQ(Json(Get("eyewear")->ProductAttrs()[0]).dump(),
            R"({"key":"product_type","label":"商品类型","type":"select","required":false,)"
            R"("options":"[\"lens\",\"frame\",\"contact_lens\",\"accessory\"]"})");
  EXPECT_EQ(Json(Get("eyewear")->ProductAttrs()[1]).dump(),
            R"({"key":"brand","label":"品牌","type":"text","required":false})");
  // The empty final choice is kept as a selectable value.
  EXPECT_EQ(Get("digital")->ProductAttrs()[4].options, R"(["ATX","mATX","ITX","E-ATX",""])");
  EXPECT_EQ(Get("warehousing")->ProductAttrs()[0].options, R"(["normal","chilled","frozen","deep_frozen"])");
}

TEST_F(BuiltinModules, AddonMenusAgreeWithTheirModules) {
  // The hidden modules' own menus are exactly their add-on's.
  for (const char* key : {"batch_expiry", "staff_commission"}) {
    auto addon = GetAddon(key);
    ASSERT_TRUE(addon);
    EXPECT_EQ(Json(addon->menus), Json(Get(addon->backing_type)->MenuItems())) << key;
  }
  // The warehousing add-ons reuse the module's keys; the pick and putaway
  // entries move to group "仓储管理" in other books.
  auto own = Get("warehousing")->MenuItems();
  // Looks up a module menu entry by key, for comparing label and icon with the add-on copy.
  auto find = [&](const std::string& k) { return *std::ranges::find(own, k, &MenuItem::key); };
  EXPECT_EQ(
      Json(find("wh_pick")),
      (Json{{"key", "wh_pick"}, {"label", "拣货单"}, {"icon", "ListChecks"}, {"group", "出入移库"}, {"sort", 42}}));
  for (const char* key : {"wh_location", "wh_pick_putaway"}) {
    auto addon = GetAddon(key);
    ASSERT_TRUE(addon);
    for (const auto& m : addon->menus) {
      SCOPED_TRACE(m.key);
      const auto& mine = find(m.key);
      EXPECT_EQ(m.label, mine.label);
      EXPECT_EQ(m.icon, mine.icon);
      EXPECT_EQ(m.group, "仓储管理");
    }
  }
  // The add-on sorts differ from the module's own, where `wh_pick` sorts at 42.
  EXPECT_EQ(GetAddon("wh_pick_putaway")->menus[0].sort, 32);
  EXPECT_EQ(GetAddon("wh_pick_putaway")->menus[1].sort, 33);
}

}  // namespace
}  // namespace orlu::industry
