#pragma once
// Sharing local documents as cloud links: sales and purchase orders, a quote
// from a bill-of-materials template, an assembly confirmation and a statement
// of the open receivables and payables with one party. The service keeps
// each snapshot for 168 hours, optionally behind a pass code, and answers
// the link, the share's code and an owner link (see ShareLink). Nothing is
// kept locally: sharing one document twice makes two shares.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace orlu {

inline constexpr int kShareTtlHours = 168;

// A share request body: {doc_type, title, merchant_name, counterparty_name
// (left out when absent), payload, ttl_hours 168, passcode (only when not
// empty)}.
struct ShareRequest {
  std::string doc_type;
  std::string title;
  std::string merchant_name;
  std::optional<std::string> counterparty_name;
  Json payload;
  std::string passcode;
};
Json share_request_body(const ShareRequest& request);

// The link fields of a created share.
struct ShareLink {
  std::string url;
  std::string code;
  std::string owner_url;
};

// Sends the request to "/api/share/create". "请先登录" without a saved login
// (nothing is sent), "网络连接失败：" + the error on a failed exchange, the
// service's message on a refusal; else the link fields.
[[nodiscard]] Result<ShareLink> share_document(const ShareRequest& request);

// The shared order payload of a sales or purchase order, from the order as
// the get operation answers it.
Json shared_order_payload(const Json& order);

// Orders: "订单不存在" (not found) when the order cannot be read (or no book
// is open).
[[nodiscard]] Result<ShareLink> share_sales_order(std::int64_t order_id, const std::string& passcode);
[[nodiscard]] Result<ShareLink> share_purchase_order(std::int64_t order_id, const std::string& passcode);
// A quote from a bill-of-materials template ("模板不存在"). A book without
// the digital-products module has none to share:
// "当前账套未启用3C数码行业插件，无法分享装机单据". A failed read answers
// the database's own text, without the lead user_text gives it.
[[nodiscard]] Result<ShareLink> share_bom_quote(std::int64_t template_id, const std::string& passcode);
// The confirmation of an assembly order ("组装单不存在"); refused and failed
// as a quote is.
[[nodiscard]] Result<ShareLink> share_assembly_confirm(std::int64_t assembly_id, const std::string& passcode);
// Every open receivable and payable of the party of exactly that name
// ("往来单位不能为空" for none).
[[nodiscard]] Result<ShareLink> share_statement(const std::string& party_name, const std::string& passcode);
// Revokes a share by its id: "请先登录" without a saved login (nothing is
// sent), "网络连接失败：" + the error on a failed exchange, the service's
// message on a refusal.
[[nodiscard]] Status revoke_share(std::int64_t share_id);

// One line of a document on a statement.
struct statementShareItem {
  std::string product_name;
  std::string product_code;
  std::string unit;
  double quantity = 0;
  double price = 0;
  double amount = 0;
};
ORLU_JSON_FIELDS(statementShareItem, product_name, product_code, unit, quantity, price, amount)

// The lines of a purchase order ("purchase") or a sales order (any other
// kind), by line id; none without a book or when the query fails.
std::vector<statementShareItem> loadStatementOrderItems(const std::string& biz_type, std::int64_t order_id);

// The open book's company name, else getMerchantName.
std::string statementMerchantName();

// The statement payload of `party_name` at the local time `generated_at`.
Json statement_share_payload(const std::string& party_name, const std::string& generated_at);

}  // namespace orlu
