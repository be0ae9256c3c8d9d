#pragma once
// The trade records of one partner: its purchase orders (as supplier) and
// sales orders (as customer) in one list, newest business date first.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPartnerTradeRecord {
  std::string kind;  // "purchase" or "sale"
  std::int64_t order_id = 0;
  std::string order_no;
  std::string order_date;
  double total_amount = 0;
  double paid_amount = 0;
  std::int64_t audit_status = 0;
  std::int64_t payment_status = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiPartnerTradeRecord, kind, order_id, order_no, order_date, total_amount, paid_amount, audit_status,
                 payment_status, created_at)

// The 500 purchase and the 500 sales orders of the partner with the highest
// ids, in every state, merged: later date first, then higher order id.
Result<std::vector<PsiPartnerTradeRecord>> partner_trade_records(db::Database& db, std::int64_t partner_id);

}  // namespace orlu::core
