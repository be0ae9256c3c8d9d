/*
 * Binds each of the digital module's action names to its function through the answered or told_by
 * wrappers. An answered entry carries the words its success answers and, when given, the rule its
 * parameters are read by. Every Save entry and RecordPrice use kStrict or kStrictShort, as do
 * CheckCompatibility and BatchCreateSN; every other entry reads leniently. The two told_by entries
 * pass serial_batch_text and statements_made_text in place of fixed words. handle_action looks a
 * name up in this table through action_table.
 */
#include "industry/digital/actions.h"

#include <array>

#include "industry/action_answer.h"
#include "industry/digital/assembly.h"
#include "industry/digital/bom_templates.h"
#include "industry/digital/business_report.h"
#include "industry/digital/compatibility.h"
#include "industry/digital/disassembly.h"
#include "industry/digital/exchanges.h"
#include "industry/digital/peer_statements.h"
#include "industry/digital/peer_transfers.h"
#include "industry/digital/price_history.h"
#include "industry/digital/repairs.h"
#include "industry/digital/serials.h"
#include "industry/digital/trade_ins.h"

namespace orlu::industry::digital {

namespace {

// Each action's typed function, the words its success answers and the rule
// its parameters are read by (lenient unless named). The actions on one
// record read their id leniently and refuse an id of 0 first of all.
constexpr std::array<NamedAction, 36> kActions = {{
    {"CheckCompatibility", answered<check_compatibility, "", kStrictShort>},
    {"ListCompatRules", answered<list_compat_rules>},
    {"ListBomTemplates", answered<list_bom_templates>},
    {"GetBomTemplateDetail", answered<get_bom_template_detail>},
    {"SaveBomTemplate", answered<save_bom_template, "保存成功", kStrict>},
    {"DeleteBomTemplate", answered<delete_bom_template, "已删除">},
    {"ListAssemblyOrders", answered<list_assembly_orders>},
    {"SaveAssemblyOrder", answered<save_assembly_order, "保存成功", kStrict>},
    {"CompleteAssembly", answered<complete_assembly, "组装完成，库存已更新">},
    {"ListDisassemblyOrders", answered<list_disassembly_orders>},
    {"SaveDisassemblyOrder", answered<save_disassembly_order, "保存成功", kStrictShort>},
    {"CompleteDisassembly", answered<complete_disassembly, "拆机完成，库存已更新">},
    {"SearchSN", answered<search_sn>},
    {"BatchCreateSN", told_by<batch_create_sn, serial_batch_text, kStrictShort>},
    {"ListWarrantyExpiring", answered<list_warranty_expiring>},
    {"RecordPrice", answered<record_price, "已记录", kStrict>},
    {"GetPriceHistory", answered<get_price_history>},
    {"GetPriceAlerts", answered<get_price_alerts>},
    {"ListPeerTransfers", answered<list_peer_transfers>},
    {"SavePeerTransfer", answered<save_peer_transfer, "保存成功", kStrictShort>},
    {"CompletePeerTransfer", answered<complete_peer_transfer, "调货完成，库存已更新">},
    {"ReturnPeerTransfer", answered<return_peer_transfer, "借调已归还，库存已更新">},
    {"ListPeerStatements", answered<list_peer_statements>},
    {"GeneratePeerStatement", told_by<generate_peer_statement, statements_made_text>},
    {"ConfirmPeerStatement", answered<confirm_peer_statement, "已确认">},
    {"DisputePeerStatement", answered<dispute_peer_statement, "已标记争议">},
    {"ListRepairOrders", answered<list_repair_orders>},
    {"SaveRepairOrder", answered<save_repair_order, "保存成功", kStrictShort>},
    {"CompleteRepair", answered<complete_repair, "状态已更新">},
    {"ListExchangeOrders", answered<list_exchange_orders>},
    {"SaveExchangeOrder", answered<save_exchange_order, "保存成功", kStrictShort>},
    {"CompleteExchange", answered<complete_exchange, "换货完成，库存已更新">},
    {"ListTradeInOrders", answered<list_trade_in_orders>},
    {"SaveTradeInOrder", answered<save_trade_in_order, "保存成功", kStrictShort>},
    {"CompleteTradeIn", answered<complete_trade_in, "以旧换新完成，库存已更新">},
    {"GetDigitalReport", answered<get_digital_report>},
}};

}  // namespace

// The span views the static constexpr array, so it stays valid for the whole program; the array's
// size is fixed at 36, and a 37th entry will not compile until that count is raised.
std::span<const NamedAction> action_table() { return kActions; }

}  // namespace orlu::industry::digital
