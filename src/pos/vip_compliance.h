#pragma once
// The compliance notice for stored value: accepted once per shop on the
// cloud service and remembered in the book's membership settings under
// "compliance_accepted" (the accepted version), after which the status is
// answered from the book alone, also offline. The acceptance needs
// "vip.edit"; the status is open.
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace orlu::pos {

// The only version of the notice the program offers.
inline constexpr const char* kVipComplianceVersion = "v1.0";

// Whether the notice is accepted, and which version; `offline` when the
// service could not be asked (then nothing is accepted).
struct PsiVipComplianceState {
  bool accepted = false;
  std::string doc_version;
  bool offline = false;
};
// {accepted, doc_version}, or {accepted false, offline true}.
void to_json(Json& j, const PsiVipComplianceState& state);

// Always a value once the book is open.
[[nodiscard]] Result<PsiVipComplianceState> vip_compliance_status();
// Records the acceptance on the service, then in the book.
[[nodiscard]] Status vip_compliance_accept();

}  // namespace orlu::pos
