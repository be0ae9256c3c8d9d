#pragma once
// Settlements: one employee's open commission of a period gathered into a
// draft, then confirmed (the records locked as settled) or deleted (the
// records released).
#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/commission/actions.h"

namespace orlu::industry::commission {

struct Settle {
  std::int64_t id = 0;
  std::string settle_no;
  std::int64_t member_id = 0;
  std::string member_name;
  std::string period_from;
  std::string period_to;
  double total_base = 0;
  double total_amount = 0;
  std::int64_t record_count = 0;
  std::int64_t status = 0;  // 0 draft, 1 confirmed
  std::string remark;
  std::int64_t operator_id = 0;
  std::string operator_name;
  std::string created_at;
};
ORLU_JSON_FIELDS(Settle, id, settle_no, member_id, member_name, period_from, period_to, total_base, total_amount,
                 record_count, status, remark, operator_id, operator_name, created_at)

// "CS", the local date and time as fourteen digits and the member id modulo
// 1000 as three digits.
std::string settle_number(SystemTime at, std::int64_t member_id);

// What a new draft settlement holds.
struct CreatedSettle {
  std::int64_t id = 0;
  std::string settle_no;
  double total_amount = 0;
  std::int64_t record_count = 0;
};
ORLU_JSON_FIELDS(CreatedSettle, id, settle_no, total_amount, record_count)

struct MemberParams {
  std::int64_t member_id = 0;
};
ORLU_ACTION_PARAMS(MemberParams, member_id)

// A draft settlement to make.
struct CreateParams {
  std::int64_t member_id = 0;
  std::string period_from;
  std::string period_to;
  std::string remark;
  // Sent by older screens; the settlement records the signed-in operator instead.
  std::int64_t operator_id = 0;
  std::string operator_name;
};
ORLU_ACTION_PARAMS(CreateParams, member_id, period_from, period_to, remark, operator_id, operator_name)

// The newest settlements, of one member when `member_id` is above 0.
Result<std::vector<Settle>> list_settles(db::Database& db, const MemberParams& p);
Result<CreatedSettle> create_settle(db::Database& db, const CreateParams& p);
Status confirm_settle(db::Database& db, const IdParams& p);
Status delete_settle(db::Database& db, const IdParams& p);

}  // namespace orlu::industry::commission
