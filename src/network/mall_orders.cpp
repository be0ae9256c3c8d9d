/*
 * Places and drives marketplace orders and ties each one to a local sales or purchase order
 * through the mall_order_link table. Plain calls only shape a request. The confirm, ship and
 * receive steps run under MallOrderGuard, a per-order mutex; each reads the order afresh, creates
 * or approves the local document, reports to the service and then records the link's new status. A
 * newly made local document is linked before the report, so a repeat after a failed report reuses
 * it. A local document belongs to an order through its link or, for sales orders, its remark.
 */
#include "network/mall_orders.h"

#include <fmt/format.h>

#include <map>
#include <utility>
#include <vector>

#include "books/current_book.h"
#include "cloud/http_client.h"
#include "core/master_data/partners.h"
#include "core/master_data/quick_create.h"
#include "core/orders/order_records.h"
#include "core/orders/purchase_orders.h"
#include "core/orders/sales_orders.h"
#include "network/mall_listings.h"
#include "network/mall_request.h"
#include "network/share.h"
#include "network/share_import.h"

namespace orlu {

namespace {

constexpr std::string_view kSalesOrder = "sales_order";
constexpr std::string_view kPurchaseOrder = "purchase_order";

// An approval refused because the order is approved already counts as done;
// any other refusal is the answer's text behind `lead`.
Status approved_or_already(Result<core::Committed> approved, std::string_view lead) {
  // Conflict is taken as already approved, so a repeated ship or receive after an earlier approval
  // goes on to the report. Any other refusal keeps its kind and gets the lead text.
  if (approved || approved.error().kind == ErrorKind::conflict) return {};
  return fail(approved.error().kind, std::string(lead) + user_text(approved.error()));
}

bool row_exists(db::Queryer& db, std::string_view local_order_type, std::int64_t id) {
  // Ids of 0 or below never exist. The type picks between two fixed queries, so any type other
  // than the sales one checks purchase_order.
  if (id <= 0) return false;
  const char* sql = local_order_type == kSalesOrder ? "SELECT 1 FROM sales_order WHERE id = ?"
                                                    : "SELECT 1 FROM purchase_order WHERE id = ?";
  auto row = db.QueryRow(sql, {id});
  return row && *row;
}

// Whether the remark is that of an acceptance of this order: the prefix and
// the number, followed by nothing, a blank or an opening bracket.
bool remark_names_order(const std::string& remark, const std::string& order_no) {
  // With prefix P and order M1, the remarks "PM1", "PM1 x" and "PM1（…" match, while "PM12" does
  // not, since the character after the number must end it. An empty order number never matches.
  std::string head = std::string(kMallOrderRemarkPrefix) + order_no;
  if (order_no.empty() || !remark.starts_with(head)) return false;
  std::string_view rest = std::string_view(remark).substr(head.size());
  return rest.empty() || rest.starts_with(" ") || rest.starts_with("(") || rest.starts_with("（");
}

std::mutex& guard_registry_mutex() {
  // One process-wide mutex guards only the registry map; each order's own mutex is separate, so
  // waiting on one order does not block the others.
  static std::mutex mu;
  return mu;
}

struct GuardEntry {
  // The mutex is shared so that every guard keeps it alive on its own. holders counts registered
  // guards, waiting ones included, and the entry is erased when it returns to 0.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  int holders = 0;
};

std::map<std::string, GuardEntry>& guard_registry() {
  static std::map<std::string, GuardEntry> entries;
  return entries;
}

}  // namespace

std::string mall_order_path(std::string_view order_no, std::string_view action) {
  // The order number goes through mall_path_segment before it enters the path. An empty action
  // gives the order's own path, and e.g. action "ship" appends "/ship" after the segment.
  std::string path = "/api/mall/orders/" + mall_path_segment(order_no);
  if (!action.empty()) {
    path += '/';
    path += action;
  }
  return path;
}

Result<mallOrder> mallGetOrder(const std::string& order_no) {
  auto resp = mallReq("GET", mall_order_path(order_no));
  if (!resp) return std::unexpected(resp.error());
  // A reply without success becomes an error with the service's message. Data that does not read
  // strictly as mallOrder gives the fixed unreadable message.
  if (!resp->success) return fail(resp->message);
  auto order = cloud::read_strict<mallOrder>(resp->data);
  if (!order) return fail(std::string(kMallOrderUnreadable));
  return std::move(*order);
}

void upsertOrderLink(db::Queryer& db, const std::string& order_no, std::string_view role, std::int64_t local_order_id,
                     std::string_view local_order_type, std::string_view status) {
  (void)db.Exec(
      "CREATE TABLE IF NOT EXISTS mall_order_link ("
      "cloud_order_no TEXT PRIMARY KEY, role TEXT, local_order_id INTEGER, local_order_type TEXT, status TEXT, "
      "synced_at TEXT DEFAULT (datetime('now','localtime')))");
  (void)db.Exec(
      "INSERT INTO mall_order_link (cloud_order_no, role, local_order_id, local_order_type, status, synced_at) "
      "VALUES (?, ?, ?, ?, ?, datetime('now','localtime')) "
      "ON CONFLICT(cloud_order_no) DO UPDATE SET role = excluded.role, local_order_id = excluded.local_order_id, "
      "local_order_type = excluded.local_order_type, status = excluded.status, synced_at = excluded.synced_at",
      {order_no, std::string(role), local_order_id, std::string(local_order_type), std::string(status)});
}

std::optional<MallOrderLink> find_order_link(db::Queryer& db, const std::string& order_no) {
  auto row =
      db.QueryRow("SELECT role, local_order_id, local_order_type, status FROM mall_order_link WHERE cloud_order_no = ?",
                  {order_no});
  // No row and a failed query both mean no link.
  if (!row || !*row) return std::nullopt;
  const db::Row& r = **row;
  return MallOrderLink{r.get_text(0), r.get_int(1), r.get_text(2), r.get_text(3)};
}

std::int64_t linked_local_order(db::Queryer& db, const std::string& order_no, std::string_view local_order_type) {
  auto link = find_order_link(db, order_no);
  // A link of the other type, or one whose local order no longer exists, counts as none (0).
  if (!link || link->local_order_type != local_order_type) return 0;
  return row_exists(db, local_order_type, link->local_order_id) ? link->local_order_id : 0;
}

bool local_order_belongs(db::Queryer& db, const std::string& order_no, std::string_view local_order_type,
                         std::int64_t id) {
  // Either the link names exactly this type and id, or, for sales orders only, that order's remark
  // names this order number; the remark check covers a sales order whose link row is missing.
  if (id <= 0) return false;
  auto link = find_order_link(db, order_no);
  if (link && link->local_order_type == local_order_type && link->local_order_id == id) return true;
  if (local_order_type != kSalesOrder) return false;
  auto row = db.QueryRow("SELECT COALESCE(remark, '') FROM sales_order WHERE id = ?", {id});
  return row && *row && remark_names_order((*row)->get_text(0), order_no);
}

namespace {

// The local document of a step: the one the service reports, when this book
// pairs it with the order ("本地单据与商城订单不匹配" otherwise); without one,
// the document an earlier attempt made before its report failed; 0 when
// there is none yet.
Result<std::int64_t> known_local_order(db::Queryer& db, const std::string& order_no, std::string_view local_order_type,
                                       std::int64_t reported) {
  // e.g. reported 0 with a linked sales order 7 still present gives 7. Reported 7 that is neither
  // linked nor named in its remark gives the mismatch conflict.
  if (reported == 0) return linked_local_order(db, order_no, local_order_type);
  if (!local_order_belongs(db, order_no, local_order_type, reported))
    return fail(ErrorKind::conflict, std::string(kMallLocalMismatch));
  return reported;
}

// The open book and the order as the service has it, read at the start of
// a step (under the order's guard).
struct OrderStep {
  std::shared_ptr<db::Database> db;
  mallOrder order;
};

// The book is opened before the order is fetched; either failure ends the step before anything
// local changes.
Result<OrderStep> begin_step(const std::string& order_no) {
  auto handle = books::psiGetDB();
  if (!handle) return std::unexpected(handle.error());
  auto order = mallGetOrder(order_no);
  if (!order) return std::unexpected(order.error());
  return OrderStep{std::move(*handle), std::move(*order)};
}

}  // namespace

MallOrderGuard::MallOrderGuard(const std::string& order_no) : order_no_(order_no) {
  {
    std::lock_guard lock(guard_registry_mutex());
    GuardEntry& entry = guard_registry()[order_no_];
    ++entry.holders;
    mutex_ = entry.mutex;
  }
  mutex_->lock();
}

MallOrderGuard::~MallOrderGuard() {
  // The order's mutex is unlocked first, then this holder is dropped under the registry lock; the
  // last holder erases the entry, and the shared pointer keeps the mutex valid for any guard still
  // holding a copy.
  mutex_->unlock();
  std::lock_guard lock(guard_registry_mutex());
  auto it = guard_registry().find(order_no_);
  if (it != guard_registry().end() && --it->second.holders == 0) guard_registry().erase(it);
}

Result<cloud::ServiceReply> mall_place_order(const std::string& shop_no, const std::vector<MallPlaceItem>& items,
                                             const std::string& remark) {
  // An empty item list is refused before any request is made.
  if (items.empty()) return fail(ErrorKind::invalid_input, "请选择至少一项商品");
  Json body = {{"shop_no", shop_no}, {"remark", remark}, {"items", items}};
  auto placed = mall_request("POST", "/api/mall/orders", &body);
  // A reply without a non-empty order number is returned as it is, with no link. Otherwise, if a
  // book is open, a pending buyer link with local id 0 is recorded; receive treats that id as no
  // document yet.
  if (!placed || !placed->data.is_object()) return placed;
  auto no = placed->data.find("order_no");
  if (no == placed->data.end() || !no->is_string() || no->get<std::string>().empty()) return placed;
  if (auto db = books::psiGetDB()) {
    upsertOrderLink(**db, no->get<std::string>(), "buyer", 0, kPurchaseOrder, "pending");
  }
  return placed;
}

Result<cloud::ServiceReply> mall_orders(const std::string& role, const std::string& status) {
  std::vector<std::string> query;
  if (!role.empty()) query.push_back(fmt::format("role={}", cloud::query_escape(role)));
  if (!status.empty()) query.push_back(fmt::format("status={}", cloud::query_escape(status)));
  // e.g. role buyer and status pending give /api/mall/orders?role=buyer&status=pending, each value
  // escaped.
  if (query.empty()) return mall_request("GET", "/api/mall/orders");
  return mall_request("GET", fmt::format("/api/mall/orders?{}", fmt::join(query, "&")));
}

// Same request as mall_orders with no filters.
Result<cloud::ServiceReply> mall_sync_orders() { return mall_request("GET", "/api/mall/orders"); }

Result<cloud::ServiceReply> mall_order_detail(const std::string& order_no) {
  return mall_request("GET", mall_order_path(order_no));
}

Result<cloud::ServiceReply> mall_cancel_order(const std::string& order_no) {
  return mall_request("POST", mall_order_path(order_no, "cancel"));
}

Result<cloud::ServiceReply> mall_reject_order(const std::string& order_no, const std::string& reason) {
  Json body = {{"reason", reason}};
  return mall_request("POST", mall_order_path(order_no, "reject"), &body);
}

Result<cloud::ServiceReply> mall_close_order(const std::string& order_no) {
  return mall_request("POST", mall_order_path(order_no, "close"));
}

Result<cloud::ServiceReply> mall_confirm_order(const std::string& order_no) {
  MallOrderGuard guard(order_no);
  auto step = begin_step(order_no);
  if (!step) return std::unexpected(step.error());
  db::Database& db = *step->db;
  const mallOrder* order = &step->order;
  // An order that is no longer pending goes straight to the confirm request, with no body and no
  // local document.
  if (order->status != "pending") return mall_request("POST", mall_order_path(order_no, "confirm"));

  auto known = known_local_order(db, order_no, kSalesOrder, order->seller_local_so_id);
  if (!known) return std::unexpected(known.error());
  std::int64_t so_id = *known;
  if (so_id == 0) {
    core::PsiSalesOrder sales;
    // The buyer's name finds or creates the customer. Each line uses its selected local product,
    // or one found or created from its sku code, title, unit and price.
    sales.customer_id = core::findOrCreatePartner(db, order->buyer_name, "customer");
    sales.remark = std::string(kMallOrderRemarkPrefix) + order_no + "（友商 " + order->buyer_name + "）";
    // The items list is set to empty before lines are added.
    sales.items.emplace();
    for (const auto& line : order->items) {
      core::PsiSalesOrderItem item;
      item.product_id = line.product_local_sel != 0
                            ? line.product_local_sel
                            : core::findOrCreateProduct(db, line.sku_code, line.title, line.unit, line.price);
      item.product_name = line.title;
      item.quantity = line.qty;
      item.price = line.price;
      sales.items->push_back(std::move(item));
    }
    auto saved = core::save_sales_order(db, std::move(sales));
    if (!saved) return fail(saved.error().kind, "生成本地销售单失败：" + user_text(saved.error()));
    so_id = saved->row.id;
    // Written before the service is told, so that a repeat after a failed
    // report takes this order instead of saving another.
    upsertOrderLink(db, order_no, "seller", so_id, kSalesOrder, "pending");
  }

  Json body = {{"seller_local_so_id", so_id}};
  auto reply = mall_request("POST", mall_order_path(order_no, "confirm"), &body);
  // The link turns confirmed only after the service accepts; a failure leaves the pending link and
  // its order id for the next attempt.
  if (reply) upsertOrderLink(db, order_no, "seller", so_id, kSalesOrder, "confirmed");
  return reply;
}

Result<cloud::ServiceReply> mall_ship_order(const std::string& order_no) {
  MallOrderGuard guard(order_no);
  auto step = begin_step(order_no);
  if (!step) return std::unexpected(step.error());
  db::Database& db = *step->db;
  const mallOrder* order = &step->order;
  const std::int64_t so_id = order->seller_local_so_id;
  // Shipping needs the sales order the service recorded at confirm, and that order must still
  // belong to this marketplace order.
  if (so_id == 0) return fail(ErrorKind::refused, "未找到本地销售单，请先接单");
  if (!local_order_belongs(db, order_no, kSalesOrder, so_id)) {
    return fail(ErrorKind::conflict, std::string(kMallLocalMismatch));
  }

  auto approved = approved_or_already(core::approve_sales_order(db, so_id), "出库失败：");
  if (!approved) return std::unexpected(approved.error());

  std::string share_code = order->share_code;
  // A share code the service already holds is reused; a new share of the sales order is made only
  // when there is none.
  if (share_code.empty()) {
    auto shared = share_sales_order(so_id, "");
    if (!shared) return fail(shared.error().kind, "生成分享单失败：" + user_text(shared.error()));
    share_code = shared->code;
  }

  Json body = {{"share_code", share_code}, {"seller_local_so_id", so_id}};
  auto reply = mall_request("POST", mall_order_path(order_no, "ship"), &body);
  if (!reply) return reply;
  upsertOrderLink(db, order_no, "seller", so_id, kSalesOrder, "shipped");
  // After a successful report, each line with a listing and a local product gets a fresh stock
  // push. Their results are ignored and do not change the reply.
  for (const auto& line : order->items) {
    if (line.listing_id != 0 && line.product_local_sel > 0) {
      (void)mall_push_stock(line.listing_id, line.product_local_sel);
    }
  }
  return reply;
}

Result<cloud::ServiceReply> mall_receive_order(const std::string& order_no, const std::vector<MallReceiveItem>& items) {
  MallOrderGuard guard(order_no);
  auto step = begin_step(order_no);
  if (!step) return std::unexpected(step.error());
  db::Database& db = *step->db;
  const mallOrder* order = &step->order;
  // Without the seller's share code there is nothing to import, so receiving is refused.
  if (order->share_code.empty()) return fail(ErrorKind::refused, "对方尚未发货，无法验收");

  auto known = known_local_order(db, order_no, kPurchaseOrder, order->buyer_local_po_id);
  if (!known) return std::unexpected(known.error());
  std::int64_t po_id = *known;
  if (po_id == 0) {
    // The shared sales order is imported as a purchase order; an id of 0 is refused so that no
    // empty link is recorded.
    auto imported = import_share_as_purchase(order->share_code, "");
    if (!imported) return fail(imported.error().kind, "导入收货单失败：" + user_text(imported.error()));
    po_id = imported->row.id;
    if (po_id == 0) return fail(ErrorKind::storage, "导入收货单失败：未取得本地单号");
    // Written before the approval and the report, so that a repeat takes
    // this order instead of importing the share again.
    upsertOrderLink(db, order_no, "buyer", po_id, kPurchaseOrder, "pending");
  }

  auto approved = approved_or_already(core::approve_purchase_order(db, po_id), "入库失败：");
  if (!approved) return std::unexpected(approved.error());

  // The items are sent as given together with the purchase order id; the link becomes received
  // only when the service accepts.
  Json body = {{"buyer_local_po_id", po_id}, {"items", items}};
  auto reply = mall_request("POST", mall_order_path(order_no, "receive"), &body);
  if (reply) upsertOrderLink(db, order_no, "buyer", po_id, kPurchaseOrder, "received");
  return reply;
}

}  // namespace orlu
