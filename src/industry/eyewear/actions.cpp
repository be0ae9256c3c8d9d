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

constexpr const char* kUnknownAction = "未知方法: ";

std::string skus_saved_text(const std::size_t& count) { return fmt::format("已保存 {} 个 SKU", count); }

}  // namespace

// Each entry gives its action's answer: a read's value as the data, a
// write's confirmation (for a save made from what it did), a refusal's text.
const std::map<std::string, Action, std::less<>>& action_table() {
  static const std::map<std::string, Action, std::less<>> table = {
      // Lens SKUs, contact lenses and stock alerts
      {"ListProductSkus", answered<ListProductSkus>},
      {"SaveProductSkus", told_by<SaveProductSkus, skus_saved_text>},
      {"GetLensMatrix", answered<GetLensMatrix>},
      {"GetLensRestockInfo", answered<GetLensRestockInfo>},
      {"ListContactLensStock", answered<ListContactLensStock>},
      {"ListExpiringContactLens", answered<ListExpiringContactLens>},
      {"MatchLensByRx", answered<MatchLensByRx>},
      {"ListStockAlertConfigs", answered<ListStockAlertConfigs>},
      {"SaveStockAlertConfig", answered<SaveStockAlertConfig, "已保存">},
      {"DeleteStockAlertConfig", answered<DeleteStockAlertConfig, "已删除">},
      {"GetStockAlerts", answered<GetStockAlerts>},
      // Prescriptions and eyewear profile
      {"ListPrescriptions", answered<listPrescriptions>},
      {"SavePrescription", told_by<savePrescription, saved_text<"处方已保存", "处方已更新">>},
      {"DeletePrescription", answered<deletePrescription, "已删除">},
      {"GetCustomerEyewear", answered<getCustomerEyewear>},
      {"SaveCustomerEyewear", answered<saveCustomerEyewear, "客户档案已保存">},
      // Vision function exams
      {"ListVisionExams", answered<listVisionExams>},
      {"SaveVisionExam", told_by<saveVisionExam, saved_text<"视功能检查已保存", "视功能检查已更新">>},
      {"DeleteVisionExam", answered<deleteVisionExam, "已删除">},
      // Member visits and reminders
      {"ListMemberVisits", answered<listMemberVisits>},
      {"SaveMemberVisit", told_by<saveMemberVisit, saved_text<"回访记录已保存", "回访记录已更新">>},
      {"DeleteMemberVisit", answered<deleteMemberVisit, "已删除">},
      {"GetReviewReminders", answered<getReviewReminders>},
      {"SetReviewStatus", answered<setReviewStatus, "状态已更新">},
      {"GetVisitDueReminders", answered<getVisitDueReminders>},
      {"GetBirthdayReminders", answered<getBirthdayReminders>},
      // Processing orders, outsourced processing and packages
      {"ListProcessingOrders", answered<ListProcessingOrders>},
      {"SaveProcessingOrder", told_by<SaveProcessingOrder, numbered_text<"加工单已创建: ", "加工单已更新">>},
      {"UpdateProcessingStatus", answered<UpdateProcessingStatus, "状态已更新">},
      {"DeliverProcessingOrder", answered<DeliverProcessingOrder, "已登记交付">},
      {"GetOverduePickups", answered<GetOverduePickups>},
      {"ListOutsourceTracking", answered<ListOutsourceTracking>},
      {"SaveOutsourceTracking", told_by<SaveOutsourceTracking, saved_text<"外发记录已创建", "外发记录已更新">>},
      {"ListPackages", answered<ListPackages>},
      {"SavePackage", answered<SavePackage, "套餐已保存">},
      {"DeletePackage", answered<DeletePackage, "已删除">},
      // Compliance records.
      {"ListSupplierCerts", answered<ListSupplierCerts>},
      {"SaveSupplierCert", answered<SaveSupplierCert, "资质记录已保存">},
      {"ListProductRegs", answered<ListProductRegs>},
      {"SaveProductReg", answered<SaveProductReg, "注册证已保存">},
      {"ListReceivingChecks", answered<ListReceivingChecks>},
      {"SaveReceivingCheck", answered<SaveReceivingCheck, "验收记录已保存">},
      {"ListMaintenanceRecords", answered<ListMaintenanceRecords>},
      {"SaveMaintenance", answered<SaveMaintenance, "养护记录已保存">},
      {"ListTempHumidity", answered<ListTempHumidity>},
      {"SaveTempHumidity", answered<SaveTempHumidity, "温湿度记录已保存">},
      {"ListAdverseEvents", answered<ListAdverseEvents>},
      {"SaveAdverseEvent", told_by<SaveAdverseEvent, numbered_text<"不良事件已记录: ", "不良事件已更新">>},
      // Traceability, report and analysis
      {"TraceForward", answered<TraceForward>},
      {"TraceBackward", answered<TraceBackward>},
      {"GetEyewearReport", answered<GetEyewearReport>},
      {"GetEyewearAnalysis", answered<GetEyewearAnalysis>},
  };
  return table;
}

Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params) {
  const auto& table = action_table();
  if (auto it = table.find(action); it != table.end()) return it->second(db, params);
  return fail(ErrorKind::not_found, kUnknownAction + action);
}

}  // namespace orlu::industry::eyewear
