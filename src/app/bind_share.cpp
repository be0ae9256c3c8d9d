// Sharing documents as cloud links, importing shared documents and the
// queue of acknowledgements.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/bindings.h"
#include "app/change_answers.h"
#include "app/cloud_answers.h"
#include "app/message_binding.h"
#include "core/master_data/master_data.h"
#include "network/share.h"
#include "network/share_ack.h"
#include "network/share_import.h"

namespace orlu {

namespace {

// The answer of every share operation: {success, message, url, code,
// owner_url}, each link field left out when empty. A record of its own, so
// that arguments it cannot take fail the call.
struct ShareResult {
  bool success = false;
  std::string message;
  std::string url;
  std::string code;
  std::string owner_url;
};

void to_json(Json& j, const ShareResult& r) {
  j = Json::object();
  j["success"] = r.success;
  j["message"] = r.message;
  if (!r.url.empty()) j["url"] = r.url;
  if (!r.code.empty()) j["code"] = r.code;
  if (!r.owner_url.empty()) j["owner_url"] = r.owner_url;
}

// "分享链接已生成" with the link fields, or the failure's text.
ShareResult share_answer(Result<ShareLink> shared) {
  if (!shared) return {false, user_text(shared.error()), {}, {}, {}};
  return {true, "分享链接已生成", std::move(shared->url), std::move(shared->code), std::move(shared->owner_url)};
}

// "已撤销", or the failure's text.
ShareResult revoke_answer(const Status& revoked) {
  if (!revoked) return {false, user_text(revoked.error()), {}, {}, {}};
  return {true, "已撤销", {}, {}, {}};
}

// "未登录，跳过重试" for a retry skipped without a login, else nothing.
std::string share_ack_retry_message(const std::optional<ShareAckRetry>& retried) {
  return retried ? std::string() : std::string("未登录，跳过重试");
}

}  // namespace

void register_share_bindings(App&, BindingTable& t) {
  using std::int64_t;
  using std::string;
  t.bind("PsiShareSalesOrder",
         [](int64_t id, string passcode) { return share_answer(share_sales_order(id, passcode)); });
  t.bind("PsiSharePurchaseOrder",
         [](int64_t id, string passcode) { return share_answer(share_purchase_order(id, passcode)); });
  t.bind("PsiShareBomQuote", [](int64_t id, string passcode) { return share_answer(share_bom_quote(id, passcode)); });
  t.bind("PsiShareAssemblyConfirm",
         [](int64_t id, string passcode) { return share_answer(share_assembly_confirm(id, passcode)); });
  t.bind("PsiShareStatement",
         [](string party, string passcode) { return share_answer(share_statement(party, passcode)); });
  t.bind("PsiRevokeShare", [](int64_t id) { return revoke_answer(revoke_share(id)); });
  t.bind("PsiPreviewShareImport", [](string code, string passcode) { return preview_share_import(code, passcode); });
  t.bind("PsiImportShareAsPurchase", [](string code, string passcode) {
    return saved_answer(import_share_as_purchase(code, passcode), core::kSaved);
  });
  bind_with_message(t, "PsiRetryPendingShareAck", &retry_pending_share_acks, &share_ack_retry_message);
  t.bind("PsiListMyShares", [] { return service_reply_answer(list_my_shares()); });
}

}  // namespace orlu
