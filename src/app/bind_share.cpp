// Sharing documents as cloud links, importing shared documents and the
// queue of acknowledgements.
#include <cstdint>
#include <string>

#include "app/bindings.h"
#include "app/change_answers.h"
#include "app/cloud_answers.h"
#include "app/message_binding.h"
#include "core/master_data/master_data.h"
#include "network/share.h"
#include "network/share_ack.h"
#include "network/share_import.h"

namespace orlu {

void register_share_bindings(App&, BindingTable& t) {
  using std::int64_t;
  using std::string;
  t.bind("PsiShareSalesOrder", [](int64_t id, string passcode) { return PsiShareSalesOrder(id, passcode); });
  t.bind("PsiSharePurchaseOrder", [](int64_t id, string passcode) { return PsiSharePurchaseOrder(id, passcode); });
  t.bind("PsiShareBomQuote", [](int64_t id, string passcode) { return PsiShareBomQuote(id, passcode); });
  t.bind("PsiShareAssemblyConfirm", [](int64_t id, string passcode) { return PsiShareAssemblyConfirm(id, passcode); });
  t.bind("PsiShareStatement", [](string party, string passcode) { return PsiShareStatement(party, passcode); });
  t.bind("PsiRevokeShare", [](int64_t id) { return PsiRevokeShare(id); });
  t.bind("PsiPreviewShareImport", [](string code, string passcode) { return preview_share_import(code, passcode); });
  t.bind("PsiImportShareAsPurchase", [](string code, string passcode) {
    return saved_answer(import_share_as_purchase(code, passcode), core::kSaved);
  });
  bind_with_message(t, "PsiRetryPendingShareAck", &retry_pending_share_acks, &share_ack_retry_message);
  t.bind("PsiListMyShares", [] { return service_reply_answer(list_my_shares()); });
}

}  // namespace orlu
