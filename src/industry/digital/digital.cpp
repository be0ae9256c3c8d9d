/*
 * Defines the digital industry module: a ModuleBase subclass that supplies its identity, schema,
 * migrations, seed data, product attributes and menu entries, and passes each action on to
 * handle_action. The overrides hold no state of their own; each one either builds its answer
 * afresh or delegates to a free function. register_module hands one shared instance to the
 * registry.
 */
#include "industry/digital/digital.h"

#include <algorithm>
#include <memory>

#include "db/database.h"
#include "industry/digital/actions.h"
#include "industry/digital/schema.h"
#include "industry/digital/seeds.h"
#include "industry/registry.h"

namespace orlu::industry::digital {

DigitalPlugin::DigitalPlugin()
    : ModuleBase({
          .type = "digital",
          .name = "3C数码",
          .description = "电脑组装、手机IMEI、序列号追踪、同行调货、维修换货",
          .icon = "Monitor",
          .product_mode = "flat",
          .unknown_action_prefix = "未知方法: ",
      }) {}

std::string DigitalPlugin::ExtraSchema() const { return schema_script(); }
std::vector<std::string> DigitalPlugin::ExtraMigrations() const { return schema_migrations(); }
Status DigitalPlugin::ExtraSeeds(db::Database& db) const { return seed_book(db); }

Result<ActionOutcome> DigitalPlugin::HandleAction(db::Database& db, const std::string& action,
                                                  const std::string& params) const {
  // Both the action name and its raw parameter text are passed through unchanged; this class adds
  // no checks of its own.
  return handle_action(db, action, params);
}

std::vector<std::string> DigitalPlugin::ActionNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : action_table()) names.emplace_back(name);
  // Sorting gives a stable, alphabetical list whatever order action_table yields its entries in.
  std::ranges::sort(names);
  return names;
}

std::vector<ProductAttr> DigitalPlugin::ProductAttrs() const {
  // For the select kinds, the last text is a JSON array of the allowed values; form_factor and
  // memory_type include an empty value among their choices.
  return {
      {"brand", "品牌", "text", false, ""},
      {"model", "型号", "text", false, ""},
      {"component_type", "配件类型", "select", false,
       R"(["cpu","motherboard","memory","gpu","ssd","hdd","psu","case","cooler","monitor","keyboard","mouse","whole_pc","phone","tablet","wearable","network","other"])"},
      {"interface_type", "接口类型", "text", false, ""},
      {"form_factor", "板型规格", "select", false, R"(["ATX","mATX","ITX","E-ATX",""])"},
      {"memory_type", "内存类型", "select", false, R"(["DDR5","DDR4","DDR3",""])"},
      {"storage_capacity", "存储容量", "text", false, ""},
      {"color", "颜色", "text", false, ""},
      {"power_tdp", "功耗(W)", "number", false, ""},
      {"warranty_months", "质保月数", "number", false, ""},
      {"track_sn", "追踪序列号", "boolean", false, ""},
      {"enable_assembly", "可组装", "boolean", false, ""},
      {"tax_rate", "税率", "number", false, ""},
      {"price_with_tax", "含税价", "number", false, ""},
      {"price_without_tax", "不含税价", "number", false, ""},
  };
}

std::vector<MenuItem> DigitalPlugin::MenuItems() const {
  // The first nine text entries belong to the 3C industry group, numbered 30 to 37, and the rest
  // to the statistics group, numbered 79 to 81.
  return {
      {"assembly", "组装单", "Cpu", "3C行业", 30},
      {"disassembly", "拆机单", "Unplug", "3C行业", 31},
      {"peer_transfer", "调货单", "ArrowRightLeft", "3C行业", 32},
      {"repair", "维修工单", "Wrench", "3C行业", 33},
      {"exchange", "换货单", "RefreshCw", "3C行业", 34},
      {"trade_in", "以旧换新", "Repeat", "3C行业", 35},
      {"sn_tracking", "SN/IMEI 查询", "ScanBarcode", "3C行业", 36},
      {"warranty_reminder", "保修提醒", "BellRing", "3C行业", 37},
      {"peer_statement", "调货对账", "FileSpreadsheet", "统计分析", 79},
      {"digital_report", "经营报表", "BarChart3", "统计分析", 80},
      {"price_trend", "价格走势", "TrendingUp", "统计分析", 81},
  };
}

// Each call registers a new instance, so this is meant to run once.
void register_module() { Register(std::make_shared<DigitalPlugin>()); }

}  // namespace orlu::industry::digital
