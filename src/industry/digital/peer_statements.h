#pragma once
// Peer statements: for one peer and one period, the completed transfers that
// no statement has taken in yet, summed up as what went out, what came in and
// the difference. Each transfer enters one statement at most, ever.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct PeerStatement {
  std::int64_t id = 0;
  std::string statement_no;
  std::string peer_name;
  std::string period_start;
  std::string period_end;
  double total_out_amount = 0;
  double total_in_amount = 0;
  double balance = 0;
  std::int64_t item_count = 0;
  std::string status;
  std::string remark;
  std::string created_at;
};
ORLU_JSON_FIELDS(PeerStatement, id, statement_no, peer_name, period_start, period_end, total_out_amount,
                 total_in_amount, balance, item_count, status, remark, created_at)

// The statements to make: one peer (every peer when empty) and a period.
struct StatementRequest {
  std::string peer_name;
  std::string period_start;
  std::string period_end;
};
ORLU_ACTION_PARAMS(StatementRequest, peer_name, period_start, period_end)

struct DisputeParams {
  std::int64_t id = 0;
  std::string reason;
};
ORLU_ACTION_PARAMS(DisputeParams, id, reason)

// {search} → every statement, newest first, with its status as text and the
// number of transfers it covers; a search keeps the peer names containing it.
Result<std::vector<PeerStatement>> list_peer_statements(db::Database& db, const SearchText& p);

// {peer_name, period_start, period_end} → one pending statement per peer
// (exact name) of the completed transfers of the period not yet covered;
// the period defaults to the first of this month up to today. Answers how
// many statements were made.
Result<int> generate_peer_statement(db::Database& db, const StatementRequest& p);
// "已生成 2 张对账单".
std::string statements_made_text(const int& made);

// {id} → confirmed, whatever the statement's state.
Status confirm_peer_statement(db::Database& db, const RecordId& p);

// {id, reason} → disputed, the reason kept as the remark.
Status dispute_peer_statement(db::Database& db, const DisputeParams& p);

}  // namespace orlu::industry::digital
