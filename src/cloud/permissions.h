#pragma once
// What the signed-in user may do and who stamps new documents, decided from
// the login record alone (read afresh on every call).
//
//   auto op = psiCurrentOperator();            // operator_id, operator_name of new rows
//   auto scope = psiScopeFilter("o");          // " AND o.operator_id = ?" for a "self" member
//   sql += scope.sql; params.insert(params.end(), scope.args.begin(), scope.args.end());
//   if (!psiHasPerm("batch.view")) ...         // "没有操作权限: batch.view"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/session.h"

namespace orlu::cloud {

// The dotted permission codes roles hold at the cloud service ("*" stands for all).
const std::vector<std::string>& permission_codes();

struct Operator {
  std::int64_t member_id = 0;  // 0 for the owner and when nobody is signed in
  std::string name;            // the member's name, else the account's nick name or phone
  std::string data_scope;      // "all" or "self" (another stored value is kept as it is)
};

// The operator a record stands for: nobody signed in gives (0, "", "all");
// the owner (also a record without member data) has scope "all".
Operator operator_of(const savedSession& s);
// The operator of the saved login record.
Operator psiCurrentOperator();

// A condition to append to a list query's WHERE clause and its arguments.
struct ScopeFilter {
  std::string sql;
  std::vector<std::int64_t> args;
};

// " AND <alias>.operator_id = ?" with the member id when the scope is exactly
// "self"; else empty. `alias` is a fixed table alias of the caller's query.
ScopeFilter scope_filter_of(const Operator& op, std::string_view alias);
ScopeFilter psiScopeFilter(std::string_view alias);

// Whether a record grants `code`: nobody signed in, a record without member
// data (member id 0 and no codes), the owner, "*" or the exact code.
bool session_grants(const savedSession& s, std::string_view code);
// The same for the saved login record.
bool psiHasPerm(std::string_view code);

}  // namespace orlu::cloud
