#pragma once
// The commission records as the pages list them, and the totals per employee.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"

namespace orlu::industry::commission {

struct Record {
  std::int64_t id = 0;
  std::string biz_type;
  std::int64_t order_id = 0;
  std::string order_no;
  std::int64_t item_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::int64_t member_id = 0;
  std::string member_name;
  double share_percent = 0;
  std::int64_t rule_id = 0;
  std::string rule_name;
  std::string base_type;
  double base_amount = 0;
  double rate = 0;
  double amount = 0;
  std::int64_t status = 0;
  std::int64_t settle_id = 0;
  std::string biz_date;
  std::string created_at;
};
ORLU_JSON_FIELDS(Record, id, biz_type, order_id, order_no, item_id, product_id, product_name, member_id, member_name,
                 share_percent, rule_id, rule_name, base_type, base_amount, rate, amount, status, settle_id, biz_date,
                 created_at)

struct SummaryRow {
  std::int64_t member_id = 0;
  std::string member_name;
  double total_base = 0;
  double total_amount = 0;
  std::int64_t record_count = 0;
};
ORLU_JSON_FIELDS(SummaryRow, member_id, member_name, total_base, total_amount, record_count)

// The newest records that match the filter, with the totals of their base
// and amount.
struct RecordList {
  std::vector<Record> list;
  double total_base = 0;
  double total_amount = 0;
};
ORLU_JSON_FIELDS(RecordList, list, total_base, total_amount)

// The filter of the record list and the totals.
struct RecordFilter {
  std::int64_t member_id = 0;
  std::string order_no;
  std::string date_from;
  std::string date_to;
  std::int64_t status = -1;  // 0 or 1 selects that status; anything else all
};
ORLU_ACTION_PARAMS(RecordFilter, member_id, order_no, date_from, date_to, status)

Result<RecordList> list_records(db::Database& db, const RecordFilter& f);
// The totals per employee, the largest commission first.
Result<std::vector<SummaryRow>> summary(db::Database& db, const RecordFilter& f);

}  // namespace orlu::industry::commission
