/*
 * Brings another merchant's shared order into the open book. The preview and the import first need
 * an open book and a saved login token, then ask the cloud service through fetchSharedDoc. The
 * preview sends dry_run and only reshapes the answer. The import checks that the document is a
 * sales order with valid named lines, then resolves the warehouse, supplier and products and saves
 * through the ordinary purchase save. Only a successful save spawns the background
 * acknowledgement. Listing shares needs the token alone, not a book.
 */
#include "network/share_import.h"

#include <utility>

#include "base/tasks.h"
#include "base/text.h"
#include "books/current_book.h"
#include "cloud/cloud_client.h"
#include "cloud/session.h"
#include "core/master_data/master_data.h"
#include "core/master_data/partners.h"
#include "core/master_data/quick_create.h"
#include "core/orders/order_records.h"
#include "core/orders/purchase_orders.h"
#include "network/share_ack.h"

namespace orlu {

namespace {

constexpr const char* kOpenBookFirst = "请先打开账套";
constexpr const char* kSignInFirst = "请先登录账号";
constexpr const char* kNetworkFailed = "网络连接失败：";

// The token of the saved login, or the refusal of an import without an open
// book or a login.
Result<std::string> import_token() {
  // The book is checked before the login, so with neither one the answer is "请先打开账套".
  if (!books::psiGetDB()) return fail(kOpenBookFirst);
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(kSignInFirst);
  return token;
}

// The default warehouse, else the one with the lowest id; 0 when there is none.
Result<std::int64_t> import_warehouse(db::Queryer& db) {
  auto row = db.QueryRow("SELECT id FROM warehouse WHERE is_default = 1 LIMIT 1");
  if (!row) return std::unexpected(row.error());
  // The first column of the row is the id.
  if (*row) return (*row)->get_int(0);
  row = db.QueryRow("SELECT id FROM warehouse ORDER BY id LIMIT 1");
  if (!row) return std::unexpected(row.error());
  // 0 stands for "no warehouse at all", which the import turns into a refusal rather than saving
  // an order without one.
  return *row ? (*row)->get_int(0) : 0;
}

std::string import_remark(const sharedOrderPayload& order) {
  // Example: order_no "S001" and remark " rush " give "由分享导入（对方单号 S001） · rush"; with both empty
  // the remark is just "由分享导入".
  std::string remark = order.order_no.empty() ? "由分享导入" : "由分享导入（对方单号 " + order.order_no + "）";
  std::string own = trim_space(order.remark);
  if (!own.empty()) remark += " · " + own;
  return remark;
}

}  // namespace

Result<SharedDoc> fetchSharedDoc(const std::string& token, const std::string& code_or_link, const std::string& passcode,
                                 bool dry_run) {
  // The code or link goes to the service trimmed but otherwise as typed, so the service is left to
  // pick the code out of a link.
  Json body = {{"code", trim_space(code_or_link)}, {"passcode", passcode}, {"dry_run", dry_run}};
  auto reply = cloud::authPost(cloud::cloud_url("/api/share/import"), body, token);
  // A transport failure gets the network prefix; a refusal by the service is passed on with its
  // own message unchanged.
  if (!reply) return fail(kNetworkFailed + reply.error().message);
  if (!reply->success) return fail(reply->message);
  auto doc = cloud::read_strict<sharedDocResp>(reply->data);
  if (!doc) return fail("解析分享数据失败");
  SharedDoc out{std::move(*doc), {}};
  // A null payload leaves the order at its defaults (no items, zero totals); any other payload
  // must parse as an order or the whole fetch fails.
  if (!out.doc.payload.is_null()) {
    auto order = cloud::read_strict<sharedOrderPayload>(out.doc.payload);
    if (!order) return fail("解析单据明细失败");
    out.order = std::move(*order);
  }
  return out;
}

std::int64_t findOrCreateSupplier(db::Queryer& db, const std::string& merchant_name) {
  std::string name = trim_space(merchant_name);
  // A blank merchant name still yields a named partner, under the placeholder, so every seller
  // without a name lands on the same supplier.
  if (name.empty()) name = "（未填写）";
  return core::findOrCreatePartner(db, name, "supplier");
}

Result<SharePreview> preview_share_import(const std::string& code_or_link, const std::string& passcode) {
  auto token = import_token();
  if (!token) return std::unexpected(token.error());
  auto shared = fetchSharedDoc(*token, code_or_link, passcode, true);
  if (!shared) return std::unexpected(shared.error());
  sharedDocResp& doc = shared->doc;
  sharedOrderPayload& order = shared->order;
  // The preview passes every order field except paid_amount and payment_status.
  return SharePreview{std::move(doc.doc_type),          std::move(doc.title),      std::move(doc.merchant_name),
                      std::move(doc.counterparty_name), std::move(doc.created_at), std::move(order.order_no),
                      std::move(order.order_date),      order.total_amount,        order.total_qty,
                      std::move(order.remark),          std::move(order.items)};
}

Result<core::Saved<core::PsiPurchaseOrder>> import_share_as_purchase(const std::string& code_or_link,
                                                                     const std::string& passcode) {
  auto token = import_token();
  if (!token) return std::unexpected(token.error());
  auto shared = fetchSharedDoc(*token, code_or_link, passcode, false);
  if (!shared) return std::unexpected(shared.error());
  // The type is checked only after the real, non-dry-run request has already gone to the service.
  if (shared->doc.doc_type != "sales_order") return fail(ErrorKind::invalid_input, "仅支持把对方的销售单导入为采购单");
  const sharedOrderPayload& payload = shared->order;
  if (payload.items.empty()) return fail(ErrorKind::invalid_input, "分享单据没有商品明细");
  auto db = books::psiGetDB();
  if (!db) return std::unexpected(db.error());
  auto warehouse_id = import_warehouse(**db);
  if (!warehouse_id) return std::unexpected(warehouse_id.error());
  if (*warehouse_id == 0) return fail(ErrorKind::refused, "未找到任何仓库，请先在系统中创建仓库");

  // Lines with a blank name are skipped here and again when building items. Every named line needs
  // a quantity above 0 and a price of at least 0, and at least one such line must exist. All of
  // this is checked before the supplier or any product is looked up or created.
  bool any_named = false;
  for (const auto& line : payload.items) {
    if (trim_space(line.product_name).empty()) continue;
    if (line.quantity <= 0) return fail(ErrorKind::invalid_input, "商品「" + line.product_name + "」数量必须大于 0");
    if (line.price < 0) return fail(ErrorKind::invalid_input, "商品「" + line.product_name + "」单价不能为负数");
    any_named = true;
  }
  if (!any_named) return fail(ErrorKind::invalid_input, "明细为空，无法导入");

  core::PsiPurchaseOrder order;
  order.supplier_id = findOrCreateSupplier(**db, shared->doc.merchant_name);
  order.warehouse_id = *warehouse_id;
  order.order_date = payload.order_date;
  order.remark = import_remark(payload);
  // The item list is engaged as empty before filling, and lines keep the payload's order.
  order.items.emplace();
  for (const auto& line : payload.items) {
    std::string name = trim_space(line.product_name);
    if (name.empty()) continue;
    core::PsiPurchaseOrderItem item;
    // Each product is found or created from the sharer's code, name, unit and price.
    item.product_id = core::findOrCreateProduct(**db, line.product_code, name, line.unit, line.price);
    item.product_name = name;
    item.quantity = line.quantity;
    item.price = line.price;
    // The amount is the sharer's own and is not recomputed from quantity × price.
    item.amount = line.amount;
    item.remark = line.remark;
    order.items->push_back(std::move(item));
  }
  auto saved = core::save_purchase_order(**db, std::move(order));
  if (!saved) return std::unexpected(saved.error());
  std::string order_no = saved->row.order_no;
  // The acknowledgement runs in the background on its own copies of the token, code and order
  // number, so the import answers without waiting and a failed acknowledgement leaves the saved
  // order untouched.
  process_tasks().spawn([token = *token, code_or_link, order_no] { ackShareReceived(token, code_or_link, order_no); });
  return saved;
}

Result<cloud::ServiceReply> list_my_shares() {
  std::string token = cloud::loadSessionLocal();
  if (token.empty()) return fail(kSignInFirst);
  auto reply = cloud::authGet(cloud::cloud_url("/api/share/list"), token);
  // Unlike the import path, the transport error keeps its own kind here.
  if (!reply) return fail(reply.error().kind, kNetworkFailed + reply.error().message);
  if (!reply->success) return fail(ErrorKind::remote, reply->message);
  Json& data = reply->data;
  // Anything but an object holding an "items" array counts as a malformed answer.
  if (!data.is_object() || !data.contains("items") || !data["items"].is_array()) {
    return fail(ErrorKind::remote, "解析分享列表失败");
  }
  // The reply handed back carries only the items array as its data.
  return cloud::ServiceReply{std::move(reply->message), std::move(data["items"])};
}

}  // namespace orlu
