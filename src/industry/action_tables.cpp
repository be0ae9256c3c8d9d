// The fixed tables of the module-action entry.
#include "industry/action_entry.h"

namespace orlu::industry {

// A function-local static built once on first call and looked up by bare action name in
// run_action. Several actions share one code, so one grant opens a whole group, such as the five
// rule actions under commission.rule.
const std::map<std::string, std::string, std::less<>>& industryActionPerms() {
  static const std::map<std::string, std::string, std::less<>> perms = {
      {"ListCommissionRules", "commission.rule"},
      {"SaveCommissionRule", "commission.rule"},
      {"DeleteCommissionRule", "commission.rule"},
      {"SaveCommissionConfig", "commission.rule"},
      {"SaveCommissionStaff", "commission.rule"},
      {"ListCommissionRecords", "commission.record"},
      {"RecalcOrderCommission", "commission.record"},
      {"CommissionSummary", "commission.record"},
      {"ListCommissionSettles", "commission.settle"},
      {"CreateCommissionSettle", "commission.settle"},
      {"ConfirmCommissionSettle", "commission.settle"},
      {"DeleteCommissionSettle", "commission.settle"},
      {"ListStockBatches", "batch.view"},
      {"ListBatchAlerts", "batch.view"},
      {"BatchAlertSummary", "batch.view"},
      {"ListBatchLogs", "batch.view"},
      {"SaveBatchConfig", "batch.manage"},
      {"SaveBatchProduct", "batch.manage"},
      {"AdjustStockBatch", "batch.manage"},
  };
  return perms;
}

// The three commission reads whose member_id is replaced for a member whose data scope is "self",
// keeping them to their own records.
const std::set<std::string, std::less<>>& selfScopedActions() {
  static const std::set<std::string, std::less<>> actions = {"ListCommissionRecords", "CommissionSummary",
                                                             "ListCommissionSettles"};
  return actions;
}

// Actions whose operator key is overwritten with the signed-in user's name when that name is not
// empty.
const std::set<std::string, std::less<>>& operatorStampedActions() {
  static const std::set<std::string, std::less<>> actions = {"SaveMemberVisit", "SetReviewStatus",
                                                             "DeliverProcessingOrder"};
  return actions;
}

}  // namespace orlu::industry
