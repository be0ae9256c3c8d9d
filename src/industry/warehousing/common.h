#pragma once
// What every warehousing action shares: its answers, the parameters of the
// actions that name one row, the local times and document numbers it writes,
// and the texts of numbers and keywords it builds.
//
// Actions take their parameter record, read by their entry in the module's
// action table, and return their typed value (`Result<T>`, `Status` for a
// write that gives nothing back); the entry names the sentence of a write
// (given with the written record where the action gives it back); a read
// gives "" with the record or list, an empty list as []. A failure is its
// text and nothing else.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "base/numbers.h"
#include "base/text.h"
#include "db/queryer.h"
#include "industry/action_params.h"
#include "industry/plugin.h"

namespace orlu::industry::warehousing {

// ---- answers ----

// What a bulk generation made: {"created": n}.
struct Created {
  std::int64_t created = 0;
};
ORLU_JSON_FIELDS(Created, created)

// Every element of `records` as a JSON list; [] when there is none.
template <class Records>
Json json_list(const Records& records) {
  Json list = Json::array();
  for (const auto& r : records) list.push_back(r);
  return list;
}

// ---- parameters ----

// The parameters of the actions that name one row.
struct IdParams {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(IdParams, id)

// ---- list filters ----

// The conditions of a list query, each added only when its filter is given,
// joined by " AND " after " WHERE ", with their bound values in order.
class SqlConditions {
 public:
  void add(std::string_view condition) {
    sql_ += sql_.empty() ? " WHERE " : " AND ";
    sql_ += condition;
  }
  template <class V>
  void add(std::string_view condition, V value) {
    add(condition);
    args_.emplace_back(std::move(value));
  }
  // A condition with one placeholder per pattern, all bound to the LIKE
  // pattern of `keyword` (wildcards in it match themselves).
  void add_like(std::string_view condition, std::string_view keyword, int placeholders) {
    add(condition);
    const auto pattern = like_pattern(keyword);
    for (int i = 0; i < placeholders; ++i) args_.emplace_back(pattern);
  }
  const std::string& sql() const { return sql_; }
  const db::Params& args() const { return args_; }

 private:
  std::string sql_;
  db::Params args_;
};

// ---- times and numbers ----

// Today's local date, "YYYY-MM-DD".
std::string local_today();
// The local date and time, "YYYY-MM-DD HH:MM:SS".
std::string local_stamp();
// A document number: `prefix` followed by the local date and time as
// fourteen digits (yyyyMMddHHmmss), without a sequence; a second document of
// one kind in the same second is refused by the number's unique index, except
// a lease: its save adds "-2", "-3", ... to a number already taken.
std::string document_no(std::string_view prefix);

inline constexpr std::string_view kPickListPrefix = "PL";
inline constexpr std::string_view kPickMovePrefix = "PK";
inline constexpr std::string_view kPutawayPrefix = "PA";
inline constexpr std::string_view kRelocationPrefix = "RL";
inline constexpr std::string_view kMovePrefix = "MV";
inline constexpr std::string_view kLeasePrefix = "LS";

// The "%g" text of a number in messages.
inline std::string g_text(double x) { return format_g(x); }

}  // namespace orlu::industry::warehousing
