#pragma once
// Assembly orders: one machine built from parts. A draft (1) may be saved any
// number of times; completing it (2) takes the parts out of the order's
// warehouse, marks their serial numbers assembled and, in mode "stock", puts
// the finished machine into stock at the order's cost. A completed order is
// no longer changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct AssemblyOrderItem {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;  // the product's, not stored
  std::string component_type;
  double quantity = 0;
  double cost_price = 0;
  double amount = 0;
  std::string sn;
  std::string remark;
};
ORLU_ACTION_PARAMS(AssemblyOrderItem, id, order_id, product_id, product_name, component_type, quantity, cost_price,
                   amount, sn, remark)
ORLU_JSON_FIELDS(AssemblyOrderItem, id, order_id, product_id, product_name, component_type, quantity, cost_price,
                 amount, sn, remark)

struct AssemblyOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t template_id = 0;
  std::int64_t customer_id = 0;
  std::string customer_name;  // the partner's, not stored
  std::int64_t warehouse_id = 0;
  std::string assembly_date;
  double total_cost = 0;
  double sale_price = 0;
  double profit = 0;
  std::string mode;
  std::int64_t result_product_id = 0;
  std::string result_sn;
  std::int64_t sales_order_id = 0;
  std::string tax_mode;
  double tax_rate = 0;
  double tax_amount = 0;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
  std::optional<std::vector<AssemblyOrderItem>> items;
};
ORLU_ACTION_PARAMS(AssemblyOrder, id, order_no, template_id, customer_id, customer_name, warehouse_id, assembly_date,
                   total_cost, sale_price, profit, mode, result_product_id, result_sn, sales_order_id, tax_mode,
                   tax_rate, tax_amount, remark, status, created_at, items)
ORLU_JSON_FIELDS(AssemblyOrder, id, order_no, template_id, customer_id, customer_name, warehouse_id, assembly_date,
                 total_cost, sale_price, profit, mode, result_product_id, result_sn, sales_order_id, tax_mode, tax_rate,
                 tax_amount, remark, status, created_at, items)

// {search} → the orders, newest first, each with its customer's name and its
// lines; a search keeps the orders whose number or customer name contains it.
Result<std::vector<AssemblyOrder>> list_assembly_orders(db::Database& db, const SearchText& p);

// Writes a new order (a "ZZ" number, today when no date) or rewrites a draft,
// replacing its lines, in one transaction; `profit` is always the selling
// price less the total cost. Answers the order as saved.
Result<AssemblyOrder> save_assembly_order(db::Database& db, const AssemblyOrder& p);

// {id} → completes a draft.
Status complete_assembly(db::Database& db, const RecordId& p);

}  // namespace orlu::industry::digital
