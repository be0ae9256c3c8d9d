#include "industry/digital/actions.h"

#include <algorithm>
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

using enum ParamDecoding;

struct RecordId {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(RecordId, id)

// The entries of actions that take the call.
template <auto Op, FixedText Words = "">
Result<ActionOutcome> call_answered(const ActionCall& call) {
  return answer_detail::outcome(Op(call), std::string(Words.view()));
}
template <auto Op, auto WordsOf>
Result<ActionOutcome> call_told_by(const ActionCall& call) {
  auto r = Op(call);
  if (!r) return std::unexpected(std::move(r.error()));
  return ActionOutcome{WordsOf(*r), nullptr};
}

// Each action's typed function and the message its success answers.
constexpr std::array<DigitalAction, 36> kActions = {{
    {"CheckCompatibility", kStrictShort, false, call_answered<check_compatibility>},
    {"ListCompatRules", kNone, false, call_answered<list_compat_rules>},
    {"ListBomTemplates", kNone, false, call_answered<list_bom_templates>},
    {"GetBomTemplateDetail", kLenient, true, call_answered<get_bom_template_detail>},
    {"SaveBomTemplate", kStrict, false, call_answered<save_bom_template, "保存成功">},
    {"DeleteBomTemplate", kLenient, true, call_answered<delete_bom_template, "已删除">},
    {"ListAssemblyOrders", kLenient, false, call_answered<list_assembly_orders>},
    {"SaveAssemblyOrder", kStrict, false, call_answered<save_assembly_order, "保存成功">},
    {"CompleteAssembly", kLenient, true, call_answered<complete_assembly, "组装完成，库存已更新">},
    {"ListDisassemblyOrders", kNone, false, call_answered<list_disassembly_orders>},
    {"SaveDisassemblyOrder", kStrictShort, false, call_answered<save_disassembly_order, "保存成功">},
    {"CompleteDisassembly", kLenient, true, call_answered<complete_disassembly, "拆机完成，库存已更新">},
    {"SearchSN", kLenient, false, call_answered<search_sn>},
    {"BatchCreateSN", kStrictShort, false, call_told_by<batch_create_sn, serial_batch_text>},
    {"ListWarrantyExpiring", kLenient, false, call_answered<list_warranty_expiring>},
    {"RecordPrice", kStrict, false, call_answered<record_price, "已记录">},
    {"GetPriceHistory", kLenient, false, call_answered<get_price_history>},
    {"GetPriceAlerts", kLenient, false, call_answered<get_price_alerts>},
    {"ListPeerTransfers", kLenient, false, call_answered<list_peer_transfers>},
    {"SavePeerTransfer", kStrictShort, false, call_answered<save_peer_transfer, "保存成功">},
    {"CompletePeerTransfer", kLenient, true, call_answered<complete_peer_transfer, "调货完成，库存已更新">},
    {"ReturnPeerTransfer", kLenient, true, call_answered<return_peer_transfer, "借调已归还，库存已更新">},
    {"ListPeerStatements", kLenient, false, call_answered<list_peer_statements>},
    {"GeneratePeerStatement", kLenient, false, call_told_by<generate_peer_statement, statements_made_text>},
    {"ConfirmPeerStatement", kLenient, true, call_answered<confirm_peer_statement, "已确认">},
    {"DisputePeerStatement", kLenient, true, call_answered<dispute_peer_statement, "已标记争议">},
    {"ListRepairOrders", kLenient, false, call_answered<list_repair_orders>},
    {"SaveRepairOrder", kStrictShort, false, call_answered<save_repair_order, "保存成功">},
    {"CompleteRepair", kLenient, true, call_answered<complete_repair, "状态已更新">},
    {"ListExchangeOrders", kNone, false, call_answered<list_exchange_orders>},
    {"SaveExchangeOrder", kStrictShort, false, call_answered<save_exchange_order, "保存成功">},
    {"CompleteExchange", kLenient, true, call_answered<complete_exchange, "换货完成，库存已更新">},
    {"ListTradeInOrders", kLenient, false, call_answered<list_trade_in_orders>},
    {"SaveTradeInOrder", kStrictShort, false, call_answered<save_trade_in_order, "保存成功">},
    {"CompleteTradeIn", kLenient, true, call_answered<complete_trade_in, "以旧换新完成，库存已更新">},
    {"GetDigitalReport", kLenient, false, call_answered<get_digital_report>},
}};

}  // namespace

std::span<const DigitalAction> action_table() { return kActions; }

Result<ActionOutcome> dispatch(std::span<const DigitalAction> table, db::Database& db, const std::string& action,
                               const std::string& params) {
  auto it = std::ranges::find(table, std::string_view(action), &DigitalAction::name);
  if (it == table.end() || it->run == nullptr) return fail(ErrorKind::not_found, kUnknownAction + action);
  ActionCall call{db, params, it->decoding};
  if (it->needs_id) {
    call.id = read_params_lenient<RecordId>(params).id;
    if (call.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  }
  return it->run(call);
}

}  // namespace orlu::industry::digital
