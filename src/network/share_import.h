#pragma once
// Import of another merchant's shared sales order as a local purchase order:
// the seller becomes the supplier, the seller's products are found or
// created, and the order is saved unapproved in the default warehouse
// through the ordinary purchase save; the service is then told, in the
// background, which order received the share. Also the merchant's own
// shares as the service lists them.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "core/orders/order_outcome.h"
#include "core/orders/order_records.h"
#include "db/queryer.h"

namespace orlu {

// One line of a shared order, as an importer reads it.
struct sharedOrderPayloadItem {
  std::string product_name;
  std::string product_code;
  std::string unit;
  double quantity = 0;
  double price = 0;
  double amount = 0;
  std::string remark;
};
ORLU_CLOUD_FIELDS(sharedOrderPayloadItem, product_name, product_code, unit, quantity, price, amount, remark)

struct sharedOrderPayload {
  std::string order_no;
  std::string order_date;
  double total_amount = 0;
  double total_qty = 0;
  double paid_amount = 0;
  std::int64_t payment_status = 0;
  std::string remark;
  std::vector<sharedOrderPayloadItem> items;
};
ORLU_CLOUD_FIELDS(sharedOrderPayload, order_no, order_date, total_amount, total_qty, paid_amount, payment_status,
                  remark, items)

// The shared document the service answers to an import request.
struct sharedDocResp {
  std::string doc_type;
  std::string title;
  std::string merchant_name;
  std::string counterparty_name;
  Json payload;
  std::string created_at;
};
ORLU_CLOUD_FIELDS(sharedDocResp, doc_type, title, merchant_name, counterparty_name, payload, created_at)

struct SharedDoc {
  sharedDocResp doc;
  sharedOrderPayload order;
};

// Asks the service for the shared document of `code_or_link` (sent trimmed)
// with the pass code, as a preview (`dry_run`) or as the import. Errors:
// "网络连接失败：" + the error, the service's message, "解析分享数据失败",
// "解析单据明细失败".
[[nodiscard]] Result<SharedDoc> fetchSharedDoc(const std::string& token, const std::string& code_or_link,
                                               const std::string& passcode, bool dry_run);

// The partner named `merchant_name` (trimmed; "（未填写）" when blank), else
// a new one, linked to the supplier type; 0 when it can be neither found
// nor created.
std::int64_t findOrCreateSupplier(db::Queryer& db, const std::string& merchant_name);

// The shared document for display.
struct SharePreview {
  std::string doc_type;
  std::string title;
  std::string merchant_name;
  std::string counterparty_name;
  std::string created_at;
  std::string order_no;
  std::string order_date;
  double total_amount = 0;
  double total_qty = 0;
  std::string remark;
  std::vector<sharedOrderPayloadItem> items;
};
ORLU_JSON_FIELDS(SharePreview, doc_type, title, merchant_name, counterparty_name, created_at, order_no, order_date,
                 total_amount, total_qty, remark, items)
[[nodiscard]] Result<SharePreview> preview_share_import(const std::string& code_or_link, const std::string& passcode);
// Imports a shared sales order as an unapproved purchase order: the order as
// the purchase save saved it.
Result<core::Saved<core::PsiPurchaseOrder>> import_share_as_purchase(const std::string& code_or_link,
                                                                     const std::string& passcode);
// The merchant's shares as the service lists them, with its message.
[[nodiscard]] Result<cloud::ServiceReply> list_my_shares();

}  // namespace orlu
