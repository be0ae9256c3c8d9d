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
#include "industry/digital/actions.h"
#include "industry/digital/documents.h"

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

// Every order, newest first, without lines.
Result<std::vector<DisOrder>> list_disassembly_orders(const ActionCall& call);

// Writes a new order with a "CJ" number and its lines in one transaction;
// answers {id, order_no}.
Result<SavedDocument> save_disassembly_order(const ActionCall& call);

// {id} → completes a draft.
Status complete_disassembly(const ActionCall& call);

}  // namespace orlu::industry::digital
