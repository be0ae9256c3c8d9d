#pragma once
// Marketplace orders and the local documents they meet: placing, listing,
// reading, cancelling, rejecting and closing are plain service calls;
// accepting saves a local sales order, shipping approves and shares it,
// receiving imports the share as a local purchase order and approves it.
// Each of the three steps does its local work before it tells the service,
// and the pairing of order number and local document is kept in the book's
// table `mall_order_link`, one row per order number.
//
//   auto order = mallGetOrder("MO1");          // the order as the service has it
//   MallOrderGuard guard("MO1");               // one step on MO1 at a time
//   upsertOrderLink(db, "MO1", "seller", so_id, "sales_order", "confirmed");
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_json.h"
#include "db/queryer.h"

namespace orlu {

// One line of a marketplace order.
struct mallOrderItem {
  std::int64_t id = 0;          // the line id, used when receiving
  std::int64_t listing_id = 0;  // the seller's listing
  std::int64_t product_cloud_id = 0;
  std::int64_t product_local_sel = 0;  // the seller's local product; 0 when unknown
  std::string sku_code;                // the seller's product code
  std::string barcode;
  std::string title;  // the product name
  std::string spec;
  std::string unit;
  double qty = 0;
  double price = 0;
  double amount = 0;
  double received_qty = 0;
};
ORLU_CLOUD_FIELDS(mallOrderItem, id, listing_id, product_cloud_id, product_local_sel, sku_code, barcode, title, spec,
                  unit, qty, price, amount, received_qty)

// A marketplace order as the service returns it.
struct mallOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t buyer_id = 0;   // the buyer's cloud account
  std::int64_t seller_id = 0;  // the seller's cloud account
  std::string shop_no;
  std::string buyer_name;
  std::string seller_name;
  std::string shop_name;
  std::string status;
  std::string share_code;               // of the shipped sales order; empty until shipment
  std::int64_t seller_local_so_id = 0;  // as the seller reported it
  std::int64_t buyer_local_po_id = 0;   // as the buyer reported it
  std::vector<mallOrderItem> items;
  std::string role;  // "buyer" or "seller": the signed-in side
};
ORLU_CLOUD_FIELDS(mallOrder, id, order_no, buyer_id, seller_id, shop_no, buyer_name, seller_name, shop_name, status,
                  share_code, seller_local_so_id, buyer_local_po_id, items, role)

// A line of a new order and a line reported as received.
struct MallPlaceItem {
  std::int64_t listing_id = 0;
  double qty = 0;
};
ORLU_JSON_FIELDS(MallPlaceItem, listing_id, qty)

struct MallReceiveItem {
  std::int64_t item_id = 0;  // a line id of the order
  double received_qty = 0;
};
ORLU_JSON_FIELDS(MallReceiveItem, item_id, received_qty)

inline constexpr std::string_view kMallOrderUnreadable = "解析订单失败";
// A local id that the service reports but this book does not pair with the order.
inline constexpr std::string_view kMallLocalMismatch = "本地单据与商城订单不匹配";
// The remark of the sales order an acceptance saves begins with this and the order number.
inline constexpr std::string_view kMallOrderRemarkPrefix = "商城订单 ";

// The path of an order, the number escaped as one segment, with `action`
// ("cancel", "confirm", ...) appended when not empty.
std::string mall_order_path(std::string_view order_no, std::string_view action = {});

// GET /api/mall/orders/{no}. Errors: those of the request; the service's
// message on refusal; "解析订单失败" when the data is not an order.
[[nodiscard]] Result<mallOrder> mallGetOrder(const std::string& order_no);

// Creates `mall_order_link` when missing and writes the order's row: a new
// one, or role, local id, local type, status and time replaced. Silent on
// failure.
void upsertOrderLink(db::Queryer& db, const std::string& order_no, std::string_view role, std::int64_t local_order_id,
                     std::string_view local_order_type, std::string_view status);

// The book's row for an order number.
struct MallOrderLink {
  std::string role;
  std::int64_t local_order_id = 0;
  std::string local_order_type;  // "sales_order" or "purchase_order"
  std::string status;
};
// Nothing when there is no row (or no table, or the read fails).
std::optional<MallOrderLink> find_order_link(db::Queryer& db, const std::string& order_no);

// The local document that this book pairs with an order: the linked sales
// order (type "sales_order") or purchase order ("purchase_order") while it
// still exists; 0 otherwise.
std::int64_t linked_local_order(db::Queryer& db, const std::string& order_no, std::string_view local_order_type);

// Whether the local document `id` that the service reports for the order
// belongs to it in this book: the link names it, or, for a sales order,
// its remark begins with "商城订单 " + the order number.
bool local_order_belongs(db::Queryer& db, const std::string& order_no, std::string_view local_order_type,
                         std::int64_t id);

// Serialises the steps on one order number within the process: while a
// guard lives, another guard of the same number waits.
class MallOrderGuard {
 public:
  explicit MallOrderGuard(const std::string& order_no);
  ~MallOrderGuard();
  MallOrderGuard(const MallOrderGuard&) = delete;
  MallOrderGuard& operator=(const MallOrderGuard&) = delete;

 private:
  std::string order_no_;
  std::shared_ptr<std::mutex> mutex_;
};

// POST /api/mall/orders {shop_no, remark, items}; "请选择至少一项商品" for
// no items. A placed order with a number gets its buyer link row.
[[nodiscard]] Result<cloud::ServiceReply> mall_place_order(const std::string& shop_no,
                                                           const std::vector<MallPlaceItem>& items,
                                                           const std::string& remark);
// GET /api/mall/orders with `role` and `status` as query values when not empty.
[[nodiscard]] Result<cloud::ServiceReply> mall_orders(const std::string& role, const std::string& status);
// GET /api/mall/orders.
[[nodiscard]] Result<cloud::ServiceReply> mall_sync_orders();
// GET /api/mall/orders/{no}.
[[nodiscard]] Result<cloud::ServiceReply> mall_order_detail(const std::string& order_no);
// POST /api/mall/orders/{no}/cancel.
[[nodiscard]] Result<cloud::ServiceReply> mall_cancel_order(const std::string& order_no);
// POST /api/mall/orders/{no}/reject {reason}.
[[nodiscard]] Result<cloud::ServiceReply> mall_reject_order(const std::string& order_no, const std::string& reason);
// The seller accepts a pending order: saves the local sales order (or reuses
// the one already saved for it) and reports its id; the service's reply.
[[nodiscard]] Result<cloud::ServiceReply> mall_confirm_order(const std::string& order_no);
// The seller ships: approves the sales order, shares it when the order has
// no share code, reports the shipment and refreshes the listings' stock.
[[nodiscard]] Result<cloud::ServiceReply> mall_ship_order(const std::string& order_no);
// The buyer receives: imports the shipped sales order as a purchase order
// (or reuses the one already imported for it), approves it and reports the
// received lines.
[[nodiscard]] Result<cloud::ServiceReply> mall_receive_order(const std::string& order_no,
                                                             const std::vector<MallReceiveItem>& items);
// POST /api/mall/orders/{no}/close.
[[nodiscard]] Result<cloud::ServiceReply> mall_close_order(const std::string& order_no);

}  // namespace orlu
