#pragma once
// The compliance notice for stored value: accepted once per shop on the
// cloud service and remembered in the book's membership settings under
// "compliance_accepted" (the accepted version), after which the status is
// answered from the book alone, also offline. The acceptance needs
// "vip.edit"; the status is open.
#include "base/psi_result.h"

namespace orlu::pos {

// The only version of the notice the program offers.
inline constexpr const char* kVipComplianceVersion = "v1.0";

// data {accepted, doc_version}, or {accepted false, offline true} when the
// service cannot be asked. Always a success once the book is open.
PsiResult PsiVipComplianceStatus();
// Records the acceptance on the service, then in the book: "已记录同意".
PsiResult PsiVipComplianceAccept();

}  // namespace orlu::pos
