#include "industry/eyewear/actions.h"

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

}  // namespace

const std::map<std::string, Action, std::less<>>& action_table() {
  static const std::map<std::string, Action, std::less<>> table = {
      // Lens SKUs, contact lenses and stock alerts
      {"ListProductSkus", &ListProductSkus},
      {"SaveProductSkus", &SaveProductSkus},
      {"GetLensMatrix", &GetLensMatrix},
      {"GetLensRestockInfo", &GetLensRestockInfo},
      {"ListContactLensStock", &ListContactLensStock},
      {"ListExpiringContactLens", &ListExpiringContactLens},
      {"MatchLensByRx", &MatchLensByRx},
      {"ListStockAlertConfigs", &ListStockAlertConfigs},
      {"SaveStockAlertConfig", &SaveStockAlertConfig},
      {"DeleteStockAlertConfig", &DeleteStockAlertConfig},
      {"GetStockAlerts", &GetStockAlerts},
      // Prescriptions and eyewear profile
      {"ListPrescriptions", listPrescriptions},
      {"SavePrescription", savePrescription},
      {"DeletePrescription", deletePrescription},
      {"GetCustomerEyewear", getCustomerEyewear},
      {"SaveCustomerEyewear", saveCustomerEyewear},
      // Vision function exams
      {"ListVisionExams", listVisionExams},
      {"SaveVisionExam", saveVisionExam},
      {"DeleteVisionExam", deleteVisionExam},
      // Member visits and reminders
      {"ListMemberVisits", listMemberVisits},
      {"SaveMemberVisit", saveMemberVisit},
      {"DeleteMemberVisit", deleteMemberVisit},
      {"GetReviewReminders", getReviewReminders},
      {"SetReviewStatus", setReviewStatus},
      {"GetVisitDueReminders", getVisitDueReminders},
      {"GetBirthdayReminders", getBirthdayReminders},
      // Processing orders, outsourced processing and packages
      {"ListProcessingOrders", ListProcessingOrders},
      {"SaveProcessingOrder", SaveProcessingOrder},
      {"UpdateProcessingStatus", UpdateProcessingStatus},
      {"DeliverProcessingOrder", DeliverProcessingOrder},
      {"GetOverduePickups", GetOverduePickups},
      {"ListOutsourceTracking", ListOutsourceTracking},
      {"SaveOutsourceTracking", SaveOutsourceTracking},
      {"ListPackages", ListPackages},
      {"SavePackage", SavePackage},
      {"DeletePackage", DeletePackage},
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
      // Traceability, report and analysis
      {"TraceForward", TraceForward},
      {"TraceBackward", TraceBackward},
      {"GetEyewearReport", GetEyewearReport},
      {"GetEyewearAnalysis", GetEyewearAnalysis},
  };
  return table;
}

ActionResult handle_action(db::Database& db, const std::string& action, const std::string& params) {
  const auto& table = action_table();
  if (auto it = table.find(action); it != table.end()) return it->second(db, params);
  return ActionResult::failure(kUnknownAction + action);
}

}  // namespace orlu::industry::eyewear
