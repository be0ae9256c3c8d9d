#pragma once
// The fund-flow ledger: every movement of money of the book in one list, the
// payments of purchase and sales orders and the partner fund records, with
// filters and the totals of money in and money out.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "db/database.h"

namespace orlu::core {

struct PsiFundFlowQuery {
  std::string search;     // partner name, order number or purpose contains it
  std::string direction;  // "in", "out", anything else for both
  std::string start_date;
  std::string end_date;
  std::int64_t partner_id = 0;  // 0 for all
};
ORLU_JSON_FIELDS(PsiFundFlowQuery, search, direction, start_date, end_date, partner_id)

// One movement of money. Payment ids and fund-record ids overlap; `source`
// tells them apart.
struct PsiFundFlow {
  std::int64_t id = 0;
  std::string source;    // "order" or "partner"
  std::string biz_type;  // "purchase", "sales" or "fund"
  std::int64_t order_id = 0;
  std::string order_no;
  std::int64_t partner_id = 0;
  std::string partner_name;
  std::string direction;  // "in" or "out"; the amount keeps its stored sign
  double amount = 0;
  std::string pay_method;
  std::string purpose;
  std::string flow_date;
  std::string remark;
  std::string operator_name;
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiFundFlow, id, source, biz_type, order_id, order_no, partner_id, partner_name, direction, amount,
                 pay_method, purpose, flow_date, remark, operator_name, created_at)

struct PsiFundFlowResult {
  std::vector<PsiFundFlow> list;
  double total_in = 0;   // rounded half away from zero to 2 decimals
  double total_out = 0;  // likewise
};
ORLU_JSON_FIELDS(PsiFundFlowResult, list, total_in, total_out)

// The matching movements, newest flow date first, then newest row stamp.
Result<PsiFundFlowResult> list_fund_flows(db::Database& db, const PsiFundFlowQuery& query);

}  // namespace orlu::core
