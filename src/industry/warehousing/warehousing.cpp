/*
 * Builds the warehousing module from fixed tables. A static table maps each action name to a
 * wrapped handler. HandleAction looks up the incoming name and runs that entry with the database
 * and the raw parameter text. The two add-ons reuse some of the table's action names and menu
 * keys, so books of other industries reach the same handlers. register_module prepares the
 * module's constants, then registers the plugin and the two add-ons. Schema, migrations, product
 * attributes and menus come from constant lists or schema.h functions.
 */
#include "industry/warehousing/warehousing.h"

#include <functional>
#include <map>
#include <memory>

#include "industry/action_answer.h"
#include "industry/lens_power_remark.h"
#include "industry/registry.h"
#include "industry/warehousing/box.h"
#include "industry/warehousing/lease.h"
#include "industry/warehousing/locations.h"
#include "industry/warehousing/move.h"
#include "industry/warehousing/pick.h"
#include "industry/warehousing/putaway.h"
#include "industry/warehousing/report.h"
#include "industry/warehousing/schema.h"
#include "industry/warehousing/temp.h"

namespace orlu::industry::warehousing {

namespace {

// Every one of the 15 action names listed here is a key of the action table below. The two menus
// carry the same keys, icons, group and order numbers (30, 31) as the plugin's own first two menu
// items.
AddonModule location_addon() {
  return {
      .key = "wh_location",
      .name = "货位管理",
      .description = "在普通仓库下细分 区域/库区/货架/货位 多级仓位,并按货位管理库存,方便取货与盘点。",
      .icon = "Network",
      .backing_type = "warehousing",
      .menus =
          {
              {"wh_tree", "仓位结构", "Network", "仓储管理", 30},
              {"wh_location_stock", "货位库存", "Boxes", "仓储管理", 31},
          },
      .actions = {"ListLocationTree", "SaveLocation", "DeleteLocation", "MoveLocationNode", "SaveLocationLayout",
                  "SetLocationStatus", "ListLayoutDecor", "SaveLayoutDecor", "DeleteLayoutDecor", "ListLocationStock",
                  "GenerateBoxes", "BindLocationSku", "UnbindLocationSku", "FindSkuLocations", "GetLocationSku"},
  };
}

// All 14 actions listed here exist in the action table. The menu keys "wh_pick" and
// "wh_putaway_task" match the plugin's own menu. Here they sit under "仓储管理" at 32 and 33; the
// plugin places them under "出入移库" at 42 and 43.
AddonModule pick_putaway_addon() {
  return {
      .key = "wh_pick_putaway",
      .name = "拣货/上架任务",
      .description =
          "销售/加工单按货位动线生成拣货单、扫码逐行确认;采购入库生成上架任务、空盒推荐一键绑定、盒位标签打印。"
          "建议配合「货位管理」使用。",
      .icon = "ListChecks",
      .backing_type = "warehousing",
      .menus =
          {
              {"wh_pick", "拣货单", "ListChecks", "仓储管理", 32},
              {"wh_putaway_task", "上架任务", "PackagePlus", "仓储管理", 33},
          },
      .actions = {"CreatePick", "ListPicks", "GetPick", "ConfirmPickItem", "CompletePick", "CancelPick",
                  "CreatePutaway", "ListPutaways", "GetPutaway", "ConfirmPutawayItem", "CompletePutaway",
                  "CancelPutaway", "RecommendBox", "GetBoxLabels"},
  };
}

// The module's actions by their exact names, each with the sentence its
// answer carries on success. The saving actions read their parameters
// strictly (kStrict: "参数解析失败: " and the decoder's text); the lists,
// lookups and the other changes go on with what they can read.
const std::map<std::string, ActionEntry, std::less<>>& action_table() {
  // The table is a function-local static, so it is built once, on first use, with initialisation
  // guarded by the language. Every key written here is distinct; a std::map built from a list
  // would keep only the first of duplicate keys. Iteration is sorted by name, not in the order
  // written. The transparent std::less<> allows lookups without building a std::string key.
  // answered_with entries take their success text from a function instead of a fixed string.
  static const std::map<std::string, ActionEntry, std::less<>> table = {
      // location tree and plan layout
      {"ListLocationTree", answered<listLocationTree>},
      {"SaveLocation", answered<saveLocation, "保存成功", kStrict>},
      {"DeleteLocation", answered<deleteLocation, "已删除">},
      {"MoveLocationNode", answered<moveLocationNode, "移动成功", kStrict>},
      {"SetLocationStatus", answered<setLocationStatus, "已更新", kStrict>},
      {"SaveLocationLayout", answered<saveLocationLayout, "布局已保存", kStrict>},
      {"ListLayoutDecor", answered<listLayoutDecor>},
      {"SaveLayoutDecor", answered<saveLayoutDecor, "已保存", kStrict>},
      {"DeleteLayoutDecor", answered<deleteLayoutDecor, "已删除">},
      // box cells and SKU binding, location stock and moves
      {"GenerateBoxes", answered_with<generateBoxes, generated_boxes_text, kStrict>},
      {"BindLocationSku", answered<bindLocationSku, "绑定成功", kStrict>},
      {"UnbindLocationSku", answered<unbindLocationSku, "已解绑">},
      {"FindSkuLocations", answered<findSkuLocations>},
      {"GetLocationSku", answered<getLocationSku>},
      {"ListLocationStock", answered<listLocationStock>},
      {"ListBatches", answered<listBatches>},
      {"ListExpiringSoon", answered<listExpiringSoon>},
      {"ListMoves", answered<listMoves>},
      {"GetMove", answered<getMove>},
      {"SaveMove", answered<saveMove, "保存成功", kStrict>},
      {"ConfirmMove", answered<confirmMove, "已确认,货位库存已更新">},
      {"DeleteMove", answered<deleteMove, "已删除">},
      // leases and their bills
      {"ListLeases", answered<listLeases>},
      {"GetLease", answered<getLease>},
      {"SaveLease", answered<saveLease, "保存成功", kStrict>},
      {"DeleteLease", answered<deleteLease, "已删除">},
      {"TerminateLease", answered<terminateLease, "租约已终止">},
      {"ListLeaseBills", answered<listLeaseBills>},
      {"GenerateLeaseBills", answered_with<generateLeaseBills, generated_bills_text>},
      {"SettleLeaseBill", answered<settleLeaseBill, "收款已登记", kStrict>},
      // temperature monitoring and the alert centre
      {"ListTempDevices", answered<listTempDevices>},
      {"SaveTempDevice", answered<saveTempDevice, "保存成功", kStrict>},
      {"DeleteTempDevice", answered<deleteTempDevice, "已删除">},
      {"IngestTempBatch", answered<ingestTempBatch, "已录入", kStrict>},
      {"ListTempLogs", answered<listTempLogs>},
      {"ListTempAlerts", answered<listTempAlerts>},
      {"ListAlertCenter", answered<listAlertCenter>},
      // pick lists
      {"CreatePick", answered_with<createPick, created_pick_text, kStrict>},
      {"ListPicks", answered<listPicks>},
      {"GetPick", answered<getPick>},
      {"ConfirmPickItem", answered<confirmPickItem, "已确认", kStrict>},
      {"CompletePick", answered<completePick, "拣货完成,已写入移库流水">},
      {"CancelPick", answered<cancelPick, "已取消">},
      // putaway tasks and empty-box recommendation
      {"CreatePutaway", answered_with<createPutaway, created_putaway_text, kStrict>},
      {"RecommendBox", answered<recommendBox>},
      {"ListPutaways", answered<listPutaways>},
      {"GetPutaway", answered<getPutaway>},
      {"ConfirmPutawayItem", answered<confirmPutawayItem, "已上架确认", kStrict>},
      {"CompletePutaway", answered<completePutaway, "上架完成,已写入移库流水">},
      {"CancelPutaway", answered<cancelPutaway, "已取消">},
      {"GetBoxLabels", answered<getBoxLabels>},
      // warehouse reports
      {"WarehouseOverview", answered<warehouseOverview>},
      {"StockTurnover", answered<stockTurnover>},
      {"TempCompliance", answered<tempCompliance>},
      {"LeaseRevenue", answered<leaseRevenue>},
  };
  // The reference is to the static, so it stays valid for the rest of the program.
  return table;
}

}  // namespace

// The unknown_action_prefix set here is the text the header describes, which is placed before a
// name that the action table lacks.
WarehousingPlugin::WarehousingPlugin()
    : ModuleBase({
          .type = "warehousing",
          .name = "仓储/冷链",
          .description = "多级仓位树形管理、批次效期、温湿度监控、库内移库、仓库租赁",
          .icon = "Warehouse",
          .product_mode = "flat",
          .unknown_action_prefix = "功能开发中: ",
      }) {}

// Both hooks forward to schema.h on every call and keep nothing.
std::string WarehousingPlugin::ExtraSchema() const { return schema_script(); }
std::vector<std::string> WarehousingPlugin::ExtraMigrations() const { return schema_migrations(); }

// Only the select attribute carries a choice list: a JSON array of four zone codes. Every other
// attribute passes empty text there.
std::vector<ProductAttr> WarehousingPlugin::ProductAttrs() const {
  return {
      {"storage_temp_zone", "存储温区", "select", false, R"(["normal","chilled","frozen","deep_frozen"])"},
      {"requires_cold", "需冷藏", "boolean", false, ""},
      {"batch_managed", "启用批次", "boolean", false, ""},
      {"expiry_managed", "启用效期", "boolean", false, ""},
      {"shelf_life_days", "保质期(天)", "number", false, ""},
      {"weight_kg", "单件重量(kg)", "number", false, ""},
      {"volume_m3", "单件体积(m³)", "number", false, ""},
      {"pallet_qty", "每托数量", "number", false, ""},
      {"package_spec", "包装规格", "text", false, ""},
  };
}

// Order numbers run in tens per group: 30s for locations, 40s for in/out moves, 50s for cold-chain
// monitoring, 60s for leases and 80 for reports.
std::vector<MenuItem> WarehousingPlugin::MenuItems() const {
  return {
      {"wh_tree", "仓位结构", "Network", "仓储管理", 30},
      {"wh_location_stock", "货位库存", "Boxes", "仓储管理", 31},
      {"wh_putaway", "上架/下架", "PackagePlus", "出入移库", 40},
      {"wh_move", "库内移库", "ArrowLeftRight", "出入移库", 41},
      {"wh_pick", "拣货单", "ListChecks", "出入移库", 42},
      {"wh_putaway_task", "上架任务", "PackagePlus", "出入移库", 43},
      {"wh_batch", "批次效期", "CalendarClock", "冷链监控", 50},
      {"wh_temp", "温湿度监控", "Thermometer", "冷链监控", 51},
      {"wh_alert", "临期/超温预警", "TriangleAlert", "冷链监控", 52},
      {"wh_lease", "仓租租约", "FileSignature", "仓租业务", 60},
      {"wh_lease_bill", "租金账单", "ReceiptText", "仓租业务", 61},
      {"wh_report", "仓储报表", "BarChart3", "统计分析", 80},
  };
}

// Lookup is exact and case-sensitive. The parameters go to the entry still as text, and the entry
// decides whether to parse strictly.
Result<ActionOutcome> WarehousingPlugin::HandleAction(db::Database& db, const std::string& action,
                                                      const std::string& params) const {
  auto it = action_table().find(action);
  // A name that is absent from the table ends here; no handler runs.
  if (it == action_table().end()) return unknown_action(action);
  return it->second(db, params);
}

// The names come from the same static map as HandleAction, so every listed name can be dispatched.
std::vector<std::string> WarehousingPlugin::ActionNames() const { return names_of(action_table()); }

void register_module() {
  // The module's constants are built before it serves any action: the lease fee modes and
  // the pattern of lens-power remarks on purchase lines.
  (void)leaseFeeModes();
  prepare_lens_power_pattern();
  // The plugin is handed over as a shared_ptr, so the registry can keep it beyond this call.
  Register(std::make_shared<WarehousingPlugin>());
  RegisterAddon(location_addon());
  RegisterAddon(pick_putaway_addon());
}

}  // namespace orlu::industry::warehousing
