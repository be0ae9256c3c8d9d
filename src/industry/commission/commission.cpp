/*
 * Wires the commission module into the host. It supplies the schema script, the three menu
 * entries, the add-on description and a table that maps fourteen action names to their handlers.
 * Plugin::HandleAction and the free handle_action both dispatch through that one static table, and
 * ActionNames lists the table's keys. register_module registers the plugin, hides the type
 * "commission" and registers the add-on, whose menus come from the same menu_items. A name absent
 * from the table reaches run_named with the same prefix text the module gives as its
 * unknown_action_prefix.
 */
#include "industry/commission/commission.h"

#include <map>
#include <memory>

#include "industry/action_answer.h"
#include "industry/commission/actions.h"
#include "industry/commission/calc.h"
#include "industry/commission/config.h"
#include "industry/commission/records.h"
#include "industry/commission/rules.h"
#include "industry/commission/settle.h"
#include "industry/commission/staff.h"
#include "industry/registry.h"

namespace orlu::industry::commission {

namespace {

// Every statement carries IF NOT EXISTS: the script runs on every opening of
// every book. Comments stand on lines of their own and hold no ";".
constexpr const char* kSchema = R"SQL(
-- 提成方案
CREATE TABLE IF NOT EXISTS commission_rule (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    base_type TEXT NOT NULL DEFAULT 'amount',
    calc_type TEXT NOT NULL DEFAULT 'percent',
    scope_type TEXT NOT NULL DEFAULT 'all',
    scope_id INTEGER DEFAULT 0,
    staff_scope TEXT NOT NULL DEFAULT 'all',
    staff_member_id INTEGER DEFAULT 0,
    rate REAL DEFAULT 0,
    tiers TEXT DEFAULT '',
    priority INTEGER DEFAULT 0,
    status INTEGER DEFAULT 1,
    effective_from TEXT DEFAULT '',
    effective_to TEXT DEFAULT '',
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);

-- 提成明细（每个销售单行、每位销售员一条）
CREATE TABLE IF NOT EXISTS commission_record (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    biz_type TEXT NOT NULL DEFAULT 'sales',
    order_id INTEGER NOT NULL,
    order_no TEXT NOT NULL,
    item_id INTEGER DEFAULT 0,
    product_id INTEGER DEFAULT 0,
    member_id INTEGER NOT NULL,
    member_name TEXT DEFAULT '',
    share_percent REAL DEFAULT 100,
    rule_id INTEGER DEFAULT 0,
    base_type TEXT DEFAULT '',
    base_amount REAL DEFAULT 0,
    rate REAL DEFAULT 0,
    amount REAL DEFAULT 0,
    status INTEGER DEFAULT 0,
    settle_id INTEGER DEFAULT 0,
    biz_date TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_comm_record_member ON commission_record(member_id, biz_date);
CREATE INDEX IF NOT EXISTS idx_comm_record_order ON commission_record(order_id);

-- 提成结算单
CREATE TABLE IF NOT EXISTS commission_settle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    settle_no TEXT NOT NULL,
    member_id INTEGER NOT NULL,
    member_name TEXT DEFAULT '',
    period_from TEXT NOT NULL,
    period_to TEXT NOT NULL,
    total_base REAL DEFAULT 0,
    total_amount REAL DEFAULT 0,
    record_count INTEGER DEFAULT 0,
    status INTEGER DEFAULT 0,
    remark TEXT DEFAULT '',
    operator_id INTEGER DEFAULT 0,
    operator_name TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_comm_settle_no ON commission_settle(settle_no);

-- 提成设置
CREATE TABLE IF NOT EXISTS commission_config (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

-- 参与提成的员工
CREATE TABLE IF NOT EXISTS commission_staff (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL UNIQUE,
    member_name TEXT DEFAULT '',
    status INTEGER DEFAULT 1,
    remark TEXT DEFAULT '',
    created_at TEXT DEFAULT (datetime('now','localtime'))
);
)SQL";

// The module's own menu and the add-on's menu are the same three entries.
std::vector<MenuItem> menu_items() {
  // Both the module and the add-on call this function, so any change here shows in both menus at
  // once.
  return {
      {"comm_rule", "提成方案", "HandCoins", "员工提成", 70},
      {"comm_record", "提成明细", "ClipboardCheck", "员工提成", 71},
      {"comm_settle", "提成结算", "Calculator", "员工提成", 72},
  };
}

// This action list is written out by hand, while ActionNames derives its list from the table in
// actions(). A new action therefore has to be added in both places, and the names must match the
// table's keys exactly.
AddonModule addon() {
  return {
      .key = "staff_commission",
      .name = "员工提成",
      .description =
          "按销售员自动计提销售提成,支持销售额/毛利/实收多种基数、阶梯比例与周期结算,一单多销售员分成,退货自动扣回。",
      .icon = "HandCoins",
      .backing_type = "commission",
      .menus = menu_items(),
      .actions = {"ListCommissionRules", "SaveCommissionRule", "DeleteCommissionRule", "GetCommissionConfig",
                  "SaveCommissionConfig", "ListCommissionStaff", "SaveCommissionStaff", "ListCommissionRecords",
                  "RecalcOrderCommission", "ListCommissionSettles", "CreateCommissionSettle", "ConfirmCommissionSettle",
                  "DeleteCommissionSettle", "CommissionSummary"},
  };
}

// The saving actions read their parameters strictly ("参数解析失败: " and the
// decoder's text); the lists, the recomputation, the confirmation and the
// deletion go on with what they can read.
const std::map<std::string, ActionEntry, std::less<>>& actions() {
  // The function-local static is built once, on the first call, and the language makes that
  // initialisation thread-safe. The transparent std::less<> lets run_named look up a name by
  // string_view or char pointer without building a std::string.
  static const std::map<std::string, ActionEntry, std::less<>> table = {
      {"ListCommissionRules", answered<list_rules>},
      {"SaveCommissionRule", answered<save_rule, "保存成功", kStrict>},
      {"DeleteCommissionRule", answered<delete_rule, "已删除">},
      {"GetCommissionConfig", answered<get_config>},
      {"SaveCommissionConfig", answered<save_config, "保存成功", kStrict>},
      {"ListCommissionStaff", answered<list_staff>},
      {"SaveCommissionStaff", answered<save_staff, "保存成功", kStrict>},
      {"ListCommissionRecords", answered<list_records>},
      {"RecalcOrderCommission", answered<recalc_order, "重算完成">},
      {"ListCommissionSettles", answered<list_settles>},
      {"CreateCommissionSettle", answered<create_settle, "结算单已生成(草稿)", kStrict>},
      {"ConfirmCommissionSettle", answered<confirm_settle, "结算单已确认,流水已锁定">},
      {"DeleteCommissionSettle", answered<delete_settle, "已删除">},
      {"CommissionSummary", answered<summary>},
  };
  return table;
}

}  // namespace

// This entry needs no Plugin instance. It shares the table with Plugin::HandleAction, so both give
// the same answer for a given name.
Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params) {
  return run_named(actions(), db, action, params, "功能开发中: ");
}

// The type "commission" matches the one register_module hides and the add-on's backing_type.
Plugin::Plugin()
    : ModuleBase({
          .type = "commission",
          .name = "员工提成",
          .description = "按销售员自动计提销售提成,支持多基数、阶梯比例与周期结算",
          .icon = "HandCoins",
          .product_mode = "flat",
          .unknown_action_prefix = "功能开发中: ",
      }) {}

// The whole script is returned on each call. Its IF NOT EXISTS statements leave the tables and
// data of an existing book alone when it runs again.
std::string Plugin::ExtraSchema() const { return kSchema; }
std::vector<MenuItem> Plugin::MenuItems() const { return menu_items(); }

Result<ActionOutcome> Plugin::HandleAction(db::Database& db, const std::string& action,
                                           const std::string& params) const {
  return handle_action(db, action, params);
}

// The names are derived from the table's keys, in the map's sorted order, so this list cannot
// drift from what HandleAction dispatches.
std::vector<std::string> Plugin::ActionNames() const { return names_of(actions()); }

// The plugin is registered first, then hidden by its type, and the add-on is registered last.
void register_module() {
  Register(std::make_shared<Plugin>());
  MarkHidden("commission");
  RegisterAddon(addon());
}

}  // namespace orlu::industry::commission
