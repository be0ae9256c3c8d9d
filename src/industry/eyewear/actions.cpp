#include "industry/eyewear/actions.h"

#include "industry/eyewear/compliance.h"

namespace orlu::industry::eyewear {

namespace {

constexpr const char* kUnknownAction = "未知方法: ";

}  // namespace

const std::map<std::string, Action, std::less<>>& action_table() {
  static const std::map<std::string, Action, std::less<>> table = {
      // Compliance records.
      {"ListSupplierCerts", ListSupplierCerts},
      {"SaveSupplierCert", SaveSupplierCert},
      {"ListProductRegs", ListProductRegs},
      {"SaveProductReg", SaveProductReg},
      {"ListReceivingChecks", ListReceivingChecks},
      {"SaveReceivingCheck", SaveReceivingCheck},
      {"ListMaintenanceRecords", ListMaintenanceRecords},
      {"SaveMaintenance", SaveMaintenance},
      {"ListTempHumidity", ListTempHumidity},
      {"SaveTempHumidity", SaveTempHumidity},
      {"ListAdverseEvents", ListAdverseEvents},
      {"SaveAdverseEvent", SaveAdverseEvent},
  };
  return table;
}

ActionResult handle_action(db::Database& db, const std::string& action, const std::string& params) {
  const auto& table = action_table();
  if (auto it = table.find(action); it != table.end()) return it->second(db, params);
  return ActionResult::failure(kUnknownAction + action);
}

}  // namespace orlu::industry::eyewear
