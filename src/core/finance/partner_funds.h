#pragma once
// Money passing between the business and a partner without an order (an
// advance, a deposit, a refund, a fee): partner fund records, added and
// deleted, never edited. They touch no order, payment status or stock.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "db/database.h"

namespace orlu::core {

struct PsiPartnerFundRecord {
  std::int64_t id = 0;
  std::int64_t partner_id = 0;
  std::string direction;  // "in": received from the partner; "out": paid to it
  double amount = 0;
  std::string pay_method;
  std::string purpose;
  std::string fund_date;  // YYYY-MM-DD; today when empty
  std::string remark;
  std::string operator_name;  // ignored on add
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiPartnerFundRecord, id, partner_id, direction, amount, pay_method, purpose, fund_date, remark,
                 operator_name, created_at)

// Checks and stores one record with the operator; the record as stored.
Result<PsiPartnerFundRecord> add_partner_fund(db::Database& db, PsiPartnerFundRecord record);
// Every record of the partner, newest fund date first, then newest id.
Result<std::vector<PsiPartnerFundRecord>> list_partner_funds(db::Database& db, std::int64_t partner_id);
// Also when no row had the id.
Status delete_partner_fund(db::Database& db, std::int64_t id);

// The message of a recorded movement.
inline constexpr const char* kFundRecorded = "已记录";

}  // namespace orlu::core
