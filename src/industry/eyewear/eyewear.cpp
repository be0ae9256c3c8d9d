/*
 * Plugs the eyewear industry into the module framework. The constructor hands ModuleBase the
 * module's identity, and each override answers one question the framework asks: schema and
 * migrations come from the schema helpers, seed rows from the seed helpers, action dispatch and
 * action names from the action table, and product attributes and menu entries from fixed lists.
 * register_module creates a plugin instance and registers it. It then installs the SKU stock
 * hooks, so that approving an order, and reversing that approval, books lens stock per SKU.
 */
#include "industry/eyewear/eyewear.h"

#include <memory>

#include "core/documents/document_hooks.h"
#include "industry/eyewear/actions.h"
#include "industry/eyewear/schema.h"
#include "industry/eyewear/sku_stock.h"
#include "industry/registry.h"

namespace orlu::industry::eyewear {

// The identity is passed to ModuleBase as designated initialisers; this file does not read any of
// these fields again.
EyewearPlugin::EyewearPlugin()
    : ModuleBase({
          .type = "eyewear",
          .name = "眼镜光学",
          .description = "镜片度数矩阵、验光处方、配镜加工、GSP合规、储值卡",
          .icon = "Glasses",
          .product_mode = "matrix",
          .unknown_action_prefix = "未知方法: ",
      }) {}

// Both lists come from the schema helpers unchanged; the plugin adds nothing of its own to them.
std::string EyewearPlugin::ExtraSchema() const { return schema_script(); }
std::vector<std::string> EyewearPlugin::ExtraMigrations() const { return schema_migrations(); }

// Categories first: the presets look theirs up by name. Every failure is
// passed over, so a new book is never refused for its first rows.
Status EyewearPlugin::ExtraSeeds(db::Database& db) const {
  seedDefaultCategories(db);
  seedBrandPresets(db);
  // Always returns success, because neither seed call returns anything that this method checks.
  return {};
}

Result<ActionOutcome> EyewearPlugin::HandleAction(db::Database& db, const std::string& action,
                                                  const std::string& params) const {
  // Dispatch is handed over whole to handle_action, with the database and the raw params text
  // passed through untouched.
  return handle_action(db, action, params);
}

// The names are built from action_table(), so a new table entry shows up here without any change
// to this file.
std::vector<std::string> EyewearPlugin::ActionNames() const { return names_of(action_table()); }

// Each entry gives a key, a label, an input kind, a false flag and a fourth text. For "select"
// entries that text is a JSON array of the allowed values; other kinds pass an empty string.
std::vector<ProductAttr> EyewearPlugin::ProductAttrs() const {
  return {
      {"product_type", "商品类型", "select", false, R"(["lens","frame","contact_lens","accessory"])"},
      {"brand", "品牌", "text", false, ""},
      {"series", "系列", "text", false, ""},
      {"refractive_index", "折射率", "select", false, R"(["1.50","1.56","1.60","1.67","1.71","1.74"])"},
      {"lens_function", "镜片功能", "select", false, R"(["非球面","防蓝光","变色","渐进多焦点","双光","偏光","染色"])"},
      {"lens_material", "镜片材质", "select", false, R"(["树脂","玻璃","PC"])"},
      {"coating", "镀膜", "text", false, ""},
      {"is_progressive", "渐进片", "boolean", false, ""},
      {"sph_range_min", "SPH最小值", "number", false, ""},
      {"sph_range_max", "SPH最大值", "number", false, ""},
      {"sph_step", "SPH步长", "number", false, ""},
      {"cyl_range_min", "CYL最小值", "number", false, ""},
      {"cyl_range_max", "CYL最大值", "number", false, ""},
      {"cyl_step", "CYL步长", "number", false, ""},
      {"frame_material", "镜架材质", "select", false, R"(["钛合金","纯钛","TR90","板材","不锈钢","合金","木质"])"},
      {"frame_type", "框型", "select", false, R"(["全框","半框","无框"])"},
      {"frame_shape", "形状", "select", false, R"(["方形","圆形","椭圆","飞行员","猫眼","多边形"])"},
      {"temple_length", "镜腿长(mm)", "number", false, ""},
      {"bridge_width", "鼻梁宽(mm)", "number", false, ""},
      {"lens_width", "镜片宽(mm)", "number", false, ""},
      {"gender", "适用性别", "select", false, R"(["unisex","male","female","kids"])"},
      {"wear_cycle", "佩戴周期", "select", false, R"(["daily","biweekly","monthly","quarterly","yearly"])"},
      {"pack_count", "每盒片数", "number", false, ""},
      {"base_curve", "基弧", "number", false, ""},
      {"diameter", "直径(mm)", "number", false, ""},
      {"water_content", "含水量", "number", false, ""},
      {"has_color", "彩色隐形", "boolean", false, ""},
      {"shelf_life_months", "保质期(月)", "number", false, ""},
      {"medical_device_class", "器械分类", "select", false, R"(["I","II","III"])"},
      {"registration_no", "注册证号", "text", false, ""},
      {"manufacturer", "生产企业", "text", false, ""},
  };
}

// Each item gives a key, a label, an icon name, a group label and a number. The numbers run 29–34,
// 40–43, 51, 60–66 and 70, so they rise both within a group and from one group to the next.
std::vector<MenuItem> EyewearPlugin::MenuItems() const {
  return {
      {"dispense", "配镜开单", "ClipboardList", "验光配镜", 29},
      {"prescription", "验光处方", "FileText", "验光配镜", 30},
      {"processing_order", "配镜加工单", "Wrench", "验光配镜", 31},
      {"processing_kanban", "加工看板", "Columns", "验光配镜", 32},
      {"outsource", "外发管理", "Truck", "验光配镜", 33},
      {"eyewear_package", "套餐管理", "Gift", "验光配镜", 34},
      {"lens_matrix", "度数矩阵", "Grid3x3", "镜片库存", 40},
      {"batch_purchase", "批量采购", "PackagePlus", "镜片库存", 41},
      {"contact_lens_stock", "隐形眼镜库存", "Eye", "镜片库存", 42},
      {"stock_alert", "库存预警", "AlertTriangle", "镜片库存", 43},
      {"review_reminder", "复查提醒", "Bell", "档案", 51},
      {"gsp_cert", "首营审核", "ShieldCheck", "GSP质量管理", 60},
      {"gsp_receiving", "验收记录", "PackageCheck", "GSP质量管理", 61},
      {"gsp_maintenance", "养护记录", "Thermometer", "GSP质量管理", 62},
      {"gsp_temp_humidity", "温湿度记录", "Droplets", "GSP质量管理", 63},
      {"gsp_adverse", "不良事件", "AlertOctagon", "GSP质量管理", 64},
      {"gsp_trace", "追溯查询", "Search", "GSP质量管理", 65},
      {"udi_query", "UDI查询", "Barcode", "GSP质量管理", 66},
      {"eyewear_report", "行业报表", "PieChart", "统计分析", 70},
  };
}

void register_module() {
  // Each call creates and registers a new plugin instance before the stock hooks are installed.
  Register(std::make_shared<EyewearPlugin>());
  // Lens stock per SKU follows purchase and sales approval in every book
  // that has the SKU stock table.
  core::install_sku_stock_hooks({.OnApprove = book_order_sku_stock, .Reverse = reverse_order_sku_stock});
}

}  // namespace orlu::industry::eyewear
