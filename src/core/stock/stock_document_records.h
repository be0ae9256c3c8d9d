#pragma once
// The stocktake and stock transfer records exchanged with the interface.
// Keys are the JSON keys. Quantities count in the product's base unit.
//
// `items` and `batches` are null on the headers of a list and lists when one
// document is read; an absent or null list reads as none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/orders/order_allocation.h"

namespace orlu::core {

// One counted product of a stocktake.
struct PsiStockAdjustItem {
  std::int64_t id = 0;
  std::int64_t adjust_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // read only
  std::string product_code;  // read only
  std::string unit;          // read only: the product's base unit
  double system_qty = 0;     // the stock the counter was shown
  double actual_qty = 0;     // the stock counted
  double diff_qty = 0;       // actual_qty − system_qty, recomputed by every save
  double cost_price = 0;     // unit cost at which the difference moves stock
  std::string remark;
};
ORLU_JSON_FIELDS(PsiStockAdjustItem, id, adjust_id, product_id, product_name, product_code, unit, system_qty,
                 actual_qty, diff_qty, cost_price, remark)

// A stocktake of one warehouse; in effect from its first save until deleted.
struct PsiStockAdjust {
  std::int64_t id = 0;  // 0 for a new stocktake
  std::string order_no;
  std::int64_t warehouse_id = 0;
  std::string warehouse_name;  // read only; empty when the warehouse is gone
  std::string adjust_date;
  std::string remark;
  std::int64_t status = 0;
  std::int64_t operator_id = 0;
  std::string operator_name;
  std::string created_at;
  std::optional<std::vector<PsiStockAdjustItem>> items;
  std::optional<std::vector<OrderAllocation>> batches;
};
ORLU_JSON_FIELDS(PsiStockAdjust, id, order_no, warehouse_id, warehouse_name, adjust_date, remark, status, operator_id,
                 operator_name, created_at, items, batches)

// One product moved by a transfer.
struct PsiStockTransferItem {
  std::int64_t id = 0;
  std::int64_t transfer_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // read on get; names the line in a shortage message
  std::string product_code;  // read only
  std::string unit;          // read only: the product's base unit
  double quantity = 0;
  double cost_price = 0;  // unit cost of the movement on both sides
  std::string remark;
};
ORLU_JSON_FIELDS(PsiStockTransferItem, id, transfer_id, product_id, product_name, product_code, unit, quantity,
                 cost_price, remark)

// Goods moved from one warehouse to another; in effect from its first save
// until deleted.
struct PsiStockTransfer {
  std::int64_t id = 0;  // 0 for a new transfer
  std::string order_no;
  std::int64_t from_warehouse_id = 0;
  std::string from_warehouse_name;  // read only
  std::int64_t to_warehouse_id = 0;
  std::string to_warehouse_name;  // read only
  std::string transfer_date;
  std::string remark;
  std::int64_t status = 0;
  std::int64_t operator_id = 0;
  std::string operator_name;
  std::string created_at;
  std::optional<std::vector<PsiStockTransferItem>> items;
  std::optional<std::vector<OrderAllocation>> batches;
};
ORLU_JSON_FIELDS(PsiStockTransfer, id, order_no, from_warehouse_id, from_warehouse_name, to_warehouse_id,
                 to_warehouse_name, transfer_date, remark, status, operator_id, operator_name, created_at, items,
                 batches)

}  // namespace orlu::core
