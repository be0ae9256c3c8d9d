#include "industry/digital/actions.h"

#include <algorithm>
#include <array>

#include "industry/digital/compatibility.h"
#include "industry/digital/price_history.h"
#include "industry/digital/serials.h"

namespace orlu::industry::digital {

namespace {

using enum ParamDecoding;

struct RecordId {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(RecordId, id)

// Each action joins with its function when it is built.
constexpr std::array<DigitalAction, 36> kActions = {{
    {"CheckCompatibility", kStrictShort, false, check_compatibility},
    {"ListCompatRules", kNone, false, list_compat_rules},
    {"ListBomTemplates", kNone},
    {"GetBomTemplateDetail", kLenient, true},
    {"SaveBomTemplate", kStrict},
    {"DeleteBomTemplate", kLenient, true},
    {"ListAssemblyOrders", kLenient},
    {"SaveAssemblyOrder", kStrict},
    {"CompleteAssembly", kLenient, true},
    {"ListDisassemblyOrders", kNone},
    {"SaveDisassemblyOrder", kStrictShort},
    {"CompleteDisassembly", kLenient, true},
    {"SearchSN", kLenient, false, search_sn},
    {"BatchCreateSN", kStrictShort, false, batch_create_sn},
    {"ListWarrantyExpiring", kLenient, false, list_warranty_expiring},
    {"RecordPrice", kStrict, false, record_price},
    {"GetPriceHistory", kLenient, false, get_price_history},
    {"GetPriceAlerts", kLenient, false, get_price_alerts},
    {"ListPeerTransfers", kLenient},
    {"SavePeerTransfer", kStrictShort},
    {"CompletePeerTransfer", kLenient, true},
    {"ReturnPeerTransfer", kLenient, true},
    {"ListPeerStatements", kLenient},
    {"GeneratePeerStatement", kLenient},
    {"ConfirmPeerStatement", kLenient, true},
    {"DisputePeerStatement", kLenient, true},
    {"ListRepairOrders", kLenient},
    {"SaveRepairOrder", kStrictShort},
    {"CompleteRepair", kLenient, true},
    {"ListExchangeOrders", kNone},
    {"SaveExchangeOrder", kStrictShort},
    {"CompleteExchange", kLenient, true},
    {"ListTradeInOrders", kLenient},
    {"SaveTradeInOrder", kStrictShort},
    {"CompleteTradeIn", kLenient, true},
    {"GetDigitalReport", kLenient},
}};

}  // namespace

std::span<const DigitalAction> action_table() { return kActions; }

ActionResult dispatch(std::span<const DigitalAction> table, db::Database& db, const std::string& action,
                      const std::string& params) {
  auto it = std::ranges::find(table, std::string_view(action), &DigitalAction::name);
  if (it == table.end() || it->run == nullptr) return ActionResult::failure(kUnknownAction + action);
  ActionCall call{db, params, it->decoding};
  if (it->needs_id) {
    call.id = read_params_lenient<RecordId>(params).id;
    if (call.id == 0) return ActionResult::failure(kInvalidId);
  }
  return it->run(call);
}

}  // namespace orlu::industry::digital
