#pragma once
// Disassembly orders: a machine taken apart into parts. Every save makes a
// new draft (1); completing it (2) takes the machine out of the order's
// warehouse, marks its serial number taken apart, and puts every recovered
// part into stock at its estimated value with its serial number back in
// stock there.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/documents.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct DisOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::int64_t source_product_id = 0;
  std::string source_sn;
  std::int64_t warehouse_id = 0;
  std::string disassembly_date;
  double original_cost = 0;
  double parts_value = 0;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(DisOrder, id, order_no, source_product_id, source_sn, warehouse_id, disassembly_date, original_cost,
                 parts_value, remark, status, created_at)

// A line of a new order as its form sends it.
struct DisOrderLine {
  std::int64_t product_id = 0;
  std::string component_type;
  double quantity = 0;
  double estimated_price = 0;
  std::string sn;
  std::string remark;
};
ORLU_ACTION_PARAMS(DisOrderLine, product_id, component_type, quantity, estimated_price, sn, remark)

// A new order as its form sends it.
struct DisassemblyRequest {
  std::int64_t id = 0;  // read, not used: every save makes a new order
  std::int64_t source_product_id = 0;
  std::string source_sn;
  std::int64_t warehouse_id = 0;
  std::string disassembly_date;
  double original_cost = 0;
  double parts_value = 0;
  std::string remark;
  std::vector<DisOrderLine> items;
};
ORLU_ACTION_PARAMS(DisassemblyRequest, id, source_product_id, source_sn, warehouse_id, disassembly_date, original_cost,
                   parts_value, remark, items)

// Every order, newest first, without lines.
Result<std::vector<DisOrder>> list_disassembly_orders(db::Database& db);

// Writes a new order with a "CJ" number and its lines in one transaction;
// answers {id, order_no}.
Result<SavedDocument> save_disassembly_order(db::Database& db, const DisassemblyRequest& p);

// {id} → completes a draft.
Status complete_disassembly(db::Database& db, const RecordId& p);

}  // namespace orlu::industry::digital
