#pragma once
// The purchase and sales order records exchanged with the interface and with
// the other callers of the order operations (marketplace, share import, SDK
// endpoint, eyewear dispensing, point of sale). Keys are the JSON keys.
//
// `items`, `salesmen` and `batches` are null on the headers of a list and
// lists when one order is read; an absent or null list reads as none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/orders/order_allocation.h"

namespace orlu::core {

struct PsiPurchaseOrderItem {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  std::int64_t product_id = 0;  // 0: resolved from product_name when saved
  std::int64_t sku_id = 0;      // SKU in modules that keep them, 0 = none
  std::string product_name;
  std::string product_code;
  std::string unit;
  double unit_factor = 0;  // base units in one line unit; 0 or less counts as 1
  double quantity = 0;
  double price = 0;
  double amount = 0;
  std::string remark;
};
ORLU_JSON_FIELDS(PsiPurchaseOrderItem, id, order_id, product_id, sku_id, product_name, product_code, unit, unit_factor,
                 quantity, price, amount, remark)

struct PsiPurchaseOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t supplier_id = 0;  // partner row, 0 = none
  std::string supplier_name;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  std::string order_date;
  double total_amount = 0;
  double total_qty = 0;
  double paid_amount = 0;
  std::int64_t payment_status = 0;  // 0 unpaid, 1 partly paid, 2 paid
  std::int64_t audit_status = 0;    // 0 not approved, 1 approved
  std::int64_t status = 0;
  std::string remark;
  std::int64_t operator_id = 0;
  std::string operator_name;
  std::string created_at;
  std::optional<std::vector<PsiPurchaseOrderItem>> items;
  std::optional<std::vector<OrderAllocation>> batches;
};
ORLU_JSON_FIELDS(PsiPurchaseOrder, id, order_no, supplier_id, supplier_name, warehouse_id, warehouse_name, order_date,
                 total_amount, total_qty, paid_amount, payment_status, audit_status, status, remark, operator_id,
                 operator_name, created_at, items, batches)

struct PsiSalesOrderItem {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  std::int64_t product_id = 0;  // 0: resolved from product_name when saved
  std::int64_t sku_id = 0;      // SKU in modules that keep them, 0 = none
  std::string product_name;
  std::string product_code;
  std::string unit;
  double unit_factor = 0;  // base units in one line unit; 0 or less counts as 1
  double quantity = 0;     // below 0: a return line
  double price = 0;
  double amount = 0;
  std::string remark;
};
ORLU_JSON_FIELDS(PsiSalesOrderItem, id, order_id, product_id, sku_id, product_name, product_code, unit, unit_factor,
                 quantity, price, amount, remark)

// A salesman sharing the order's commission.
struct PsiSalesSalesman {
  std::int64_t member_id = 0;
  std::string member_name;
  double share_percent = 0;  // percent of the order; the shares sum to 100
};
ORLU_JSON_FIELDS(PsiSalesSalesman, member_id, member_name, share_percent)

struct PsiSalesOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t customer_id = 0;  // partner row, 0 = none
  std::string customer_name;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;
  std::string order_date;
  double total_amount = 0;
  double total_qty = 0;
  double paid_amount = 0;
  std::int64_t payment_status = 0;  // 0 unpaid, 1 partly paid, 2 paid
  std::int64_t audit_status = 0;    // 0 not approved, 1 approved
  std::int64_t status = 0;
  std::string remark;
  std::int64_t operator_id = 0;
  std::string operator_name;
  std::int64_t vip_member_id = 0;  // stored in the column member_id
  std::string vip_member_name;
  std::string created_at;
  std::optional<std::vector<PsiSalesOrderItem>> items;
  std::optional<std::vector<PsiSalesSalesman>> salesmen;
  std::optional<std::vector<OrderAllocation>> batches;
};
ORLU_JSON_FIELDS(PsiSalesOrder, id, order_no, customer_id, customer_name, warehouse_id, warehouse_name, order_date,
                 total_amount, total_qty, paid_amount, payment_status, audit_status, status, remark, operator_id,
                 operator_name, vip_member_id, vip_member_name, created_at, items, salesmen, batches)

}  // namespace orlu::core
