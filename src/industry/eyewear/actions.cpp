/*
 * Maps the eyewear module's action names to their entries and runs an action by name. Each entry
 * is built from one module operation and the way its answer is given: a plain read, a fixed
 * confirmation, a confirmation made from the saved value, or its own parameter rule. handle_action
 * looks up the name and passes the database and the raw parameter text straight to the entry it
 * finds.
 */
#include "industry/eyewear/actions.h"

#include <fmt/format.h>

#include <cstddef>
#include <string>

#include "industry/action_answer.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/compliance.h"
#include "industry/eyewear/contact_lenses.h"
#include "industry/eyewear/lens_skus.h"
#include "industry/eyewear/outsourcing.h"
#include "industry/eyewear/packages.h"
#include "industry/eyewear/prescriptions.h"
#include "industry/eyewear/processing_orders.h"
#include "industry/eyewear/reminders.h"
#include "industry/eyewear/report.h"
#include "industry/eyewear/stock_alerts.h"
#include "industry/eyewear/trace.h"
#include "industry/eyewear/vision_exams.h"
#include "industry/eyewear/visits.h"

namespace orlu::industry::eyewear {

namespace {

// Prefix of the refusal for a name that is not in the table; the name as sent follows it.
constexpr const char* kUnknownAction = "未知方法: ";

// The confirmation for SaveProductSkus, built from the count its save returns, e.g. 3 gives "已保存 3
// 个 SKU".
std::string skus_saved_text(const std::size_t& count) { return fmt::format("已保存 {} 个 SKU", count); }

}  // namespace

// Each entry reads its action's parameters by the module's rule (the alert
// setting's save by its own) and gives its answer: a read's value as the
// data, a write's confirmation (for a save made from what it did), a
// refusal's text.
const std::map<std::string, Action, std::less<>>& action_table() {
  // A function-local static, built once on the first call in a thread-safe way; std::less<> lets
  // find take a string_view or a C string without building a std::string. If a name were listed
  // twice, only its first entry would be kept.
  static const std::map<std::string, Action, std::less<>> table = {
      // Lens SKUs, contact lenses and stock alerts
      {"ListProductSkus", entry<ListProductSkus>},
      {"SaveProductSkus", told<SaveProductSkus, skus_saved_text>},
      {"GetLensMatrix", entry<GetLensMatrix>},
      {"GetLensRestockInfo", entry<GetLensRestockInfo>},
      {"ListContactLensStock", entry<ListContactLensStock>},
      {"ListExpiringContactLens", entry<ListExpiringContactLens>},
      {"MatchLensByRx", entry<MatchLensByRx>},
      {"ListStockAlertConfigs", entry<ListStockAlertConfigs>},
      {"SaveStockAlertConfig", answered<SaveStockAlertConfig, "已保存", kAlertConfigRule>},
      {"DeleteStockAlertConfig", entry<DeleteStockAlertConfig, "已删除">},
      {"GetStockAlerts", entry<GetStockAlerts>},
      // Prescriptions and eyewear profile
      {"ListPrescriptions", entry<listPrescriptions>},
      {"SavePrescription", told<savePrescription, saved_text<"处方已保存", "处方已更新">>},
      {"DeletePrescription", entry<deletePrescription, "已删除">},
      {"GetCustomerEyewear", entry<getCustomerEyewear>},
      {"SaveCustomerEyewear", entry<saveCustomerEyewear, "客户档案已保存">},
      // Vision function exams
      {"ListVisionExams", entry<listVisionExams>},
      {"SaveVisionExam", told<saveVisionExam, saved_text<"视功能检查已保存", "视功能检查已更新">>},
      {"DeleteVisionExam", entry<deleteVisionExam, "已删除">},
      // Member visits and reminders
      {"ListMemberVisits", entry<listMemberVisits>},
      {"SaveMemberVisit", told<saveMemberVisit, saved_text<"回访记录已保存", "回访记录已更新">>},
      {"DeleteMemberVisit", entry<deleteMemberVisit, "已删除">},
      {"GetReviewReminders", entry<getReviewReminders>},
      {"SetReviewStatus", entry<setReviewStatus, "状态已更新">},
      {"GetVisitDueReminders", entry<getVisitDueReminders>},
      {"GetBirthdayReminders", entry<getBirthdayReminders>},
      // Processing orders, outsourced processing and packages
      {"ListProcessingOrders", entry<ListProcessingOrders>},
      {"SaveProcessingOrder", told<SaveProcessingOrder, numbered_text<"加工单已创建: ", "加工单已更新">>},
      {"UpdateProcessingStatus", entry<UpdateProcessingStatus, "状态已更新">},
      {"DeliverProcessingOrder", entry<DeliverProcessingOrder, "已登记交付">},
      {"GetOverduePickups", entry<GetOverduePickups>},
      {"ListOutsourceTracking", entry<ListOutsourceTracking>},
      {"SaveOutsourceTracking", told<SaveOutsourceTracking, saved_text<"外发记录已创建", "外发记录已更新">>},
      {"ListPackages", entry<ListPackages>},
      {"SavePackage", entry<SavePackage, "套餐已保存">},
      {"DeletePackage", entry<DeletePackage, "已删除">},
      // Compliance records.
      {"ListSupplierCerts", entry<ListSupplierCerts>},
      {"SaveSupplierCert", entry<SaveSupplierCert, "资质记录已保存">},
      {"ListProductRegs", entry<ListProductRegs>},
      {"SaveProductReg", entry<SaveProductReg, "注册证已保存">},
      {"ListReceivingChecks", entry<ListReceivingChecks>},
      {"SaveReceivingCheck", entry<SaveReceivingCheck, "验收记录已保存">},
      {"ListMaintenanceRecords", entry<ListMaintenanceRecords>},
      {"SaveMaintenance", entry<SaveMaintenance, "养护记录已保存">},
      {"ListTempHumidity", entry<ListTempHumidity>},
      {"SaveTempHumidity", entry<SaveTempHumidity, "温湿度记录已保存">},
      {"ListAdverseEvents", entry<ListAdverseEvents>},
      {"SaveAdverseEvent", told<SaveAdverseEvent, numbered_text<"不良事件已记录: ", "不良事件已更新">>},
      // Traceability, report and analysis
      {"TraceForward", entry<TraceForward>},
      {"TraceBackward", entry<TraceBackward>},
      {"GetEyewearReport", entry<GetEyewearReport>},
      {"GetEyewearAnalysis", entry<GetEyewearAnalysis>},
  };
  // Every call returns the same map, so the reference stays valid for the life of the program.
  return table;
}

Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params) {
  const auto& table = action_table();
  // The lookup is exact, and the entry gets the parameter text unchanged.
  if (auto it = table.find(action); it != table.end()) return it->second(db, params);
  // Refused as not_found, with no data.
  return fail(ErrorKind::not_found, kUnknownAction + action);
}

}  // namespace orlu::industry::eyewear
