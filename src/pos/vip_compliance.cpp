/*
 * Answers and records the shop's acceptance of the stored-value compliance notice. The status
 * reads the accepted version from the book's vip_setting table first and asks the cloud service
 * only when none is stored. A version the service reports as accepted is written back, so later
 * calls stay local. The acceptance posts the program's notice version and the operator's name, and
 * it writes the book only after the service agrees.
 */
#include "pos/vip_compliance.h"

#include <string>

#include "base/json.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "cloud/permissions.h"
#include "cloud/session.h"
#include "db/queryer.h"
#include "pos/vip_book.h"

namespace orlu::pos {

namespace {

// The status read and remember must use this same key, or an accepted notice is asked for again.
constexpr const char* kAcceptedKey = "compliance_accepted";

struct ComplianceReply {
  bool accepted = false;
  std::string doc_version;
};
ORLU_CLOUD_FIELDS(ComplianceReply, accepted, doc_version)

// Remembers the accepted version; a book that cannot be written asks again next time.
void remember(db::Queryer& db, const std::string& version) {
  (void)db.Exec(
      "INSERT INTO vip_setting (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      {kAcceptedKey, version});
}

// to_json sends only accepted false and offline true for this state.
PsiVipComplianceState offline() { return {false, "", true}; }

}  // namespace

void to_json(Json& j, const PsiVipComplianceState& state) {
  if (state.offline) {
    j = Json{{"accepted", false}, {"offline", true}};
  } else {
    j = Json{{"accepted", state.accepted}, {"doc_version", state.doc_version}};
  }
}

Result<PsiVipComplianceState> vip_compliance_status() {
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  auto row = (*db)->QueryRow("SELECT value FROM vip_setting WHERE key = ?", {kAcceptedKey});
  // A failed query or a missing row falls through to the service, as an empty version does.
  if (row && *row) {
    const std::string version = (*row)->get_text(0);
    if (!version.empty()) return PsiVipComplianceState{true, version, false};
  }
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return offline();
  auto reply = cloud::authGet(cloud::cloud_url("/api/vip/compliance"), token);
  // No session, a network failure and a refusal all answer offline rather than an error.
  if (!reply || !reply->success) return offline();
  auto status = cloud::read_lenient<ComplianceReply>(reply->data);
  // A state that is not accepted is not stored, so the next call asks the service again.
  if (status.accepted) remember(**db, status.doc_version);
  return PsiVipComplianceState{status.accepted, status.doc_version, false};
}

Status vip_compliance_accept() {
  ORLU_RETURN_IF_ERROR(vip_require(kVipEdit));
  auto db = psiVipDB();
  if (!db) return std::unexpected(db.error());
  const std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(ErrorKind::refused, "同意合规协议需联网留痕，请先登录云端账号");
  auto reply = cloud::authPost(
      cloud::cloud_url("/api/vip/compliance/accept"),
      {{"doc_version", kVipComplianceVersion}, {"accepted_by", cloud::psiCurrentOperator().name}}, token);
  if (!reply) return fail(ErrorKind::remote, reply.error());
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  // If this write fails, the next status call finds the acceptance on the service and stores it
  // then.
  remember(**db, kVipComplianceVersion);
  return {};
}

}  // namespace orlu::pos
