#pragma once
// What every eyewear action shares: how its entry reads its parameters, how
// it refuses a missing one, how it reads rows, and how its save tells what it
// did.
//
//   struct SkuFilter {
//     std::int64_t product_id = 0;
//   };
//   ORLU_ACTION_PARAMS(SkuFilter, product_id)
//
//   Result<Rows> listSkus(db::Database& db, const SkuFilter& p) {
//     if (p.product_id <= 0) return missing("product_id");
//     return rows_of(db, "SELECT ... WHERE product_id = ?", {p.product_id});
//   }
//
//   {"ListSkus", entry<listSkus>},
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"
#include "industry/action_answer.h"
#include "industry/action_params.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// How the module's entries read an action's parameter text into its record:
// a key that is absent, null or of another type than its field keeps the
// field's value; an integer field takes only numbers written without a
// fraction or an exponent; a text that does not decode, or is not an object,
// reads as an empty object. Nothing is refused.
inline constexpr ParamRule kEyewearRule{IntegerRule::kWrittenWhole};

// The entry of an action read by the module's rule: `Words` on success (empty
// for a read) and the value, if any.
template <auto Op, FixedText Words = "">
inline constexpr ActionEntry entry = answered<Op, Words, kEyewearRule>;

// The entry of an action told by its confirmation alone, made from its value.
template <auto Op, auto WordsOf>
inline constexpr ActionEntry told = told_by<Op, WordsOf, kEyewearRule>;

// The parameters of an action on one record: `{id}`.
struct RecordId {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(RecordId, id)

// The refusal of a missing value, the caller's input: the key(s) followed by
// " 必填", e.g. missing("product_id") or missing("supplier_id 和 cert_type").
[[nodiscard]] std::unexpected<Error> missing(std::string_view keys);

// Rows read as the database holds them: each an object keyed by column name,
// in the query's column order, whose values keep the types the database
// gives them (integer, real, text, or null), so a list whose columns may mix
// types answers exactly what is stored. Written as the JSON array of those
// objects.
struct Rows {
  Json list = Json::array();
};
inline void to_json(Json& j, const Rows& rows) { j = rows.list; }

// Every row of the query, in order (none: an empty list); a failed query
// fails with the database's error.
[[nodiscard]] Result<Rows> rows_of(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// The same rows for reads that never fail: no rows when the query fails.
Rows rows_or_empty(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// What a save did: added a record (numbered ones carry their new number) or
// rewrote the one it was given.
struct Saved {
  bool added = false;
  std::string number;
};

// A save that added a record (with its new number, if it has one) or
// rewrote one, once its write `done` succeeded.
[[nodiscard]] Result<Saved> added(const Status& done, std::string number = {});
[[nodiscard]] Result<Saved> rewritten(const Status& done);

// The confirmation of a save: `Added` for a new record, `Rewritten` for an
// existing one.
template <FixedText Added, FixedText Rewritten>
std::string saved_text(const Saved& s) {
  return std::string(s.added ? Added.view() : Rewritten.view());
}

// The same with the new record's number after `Added`.
template <FixedText Added, FixedText Rewritten>
std::string numbered_text(const Saved& s) {
  return s.added ? std::string(Added.view()) + s.number : std::string(Rewritten.view());
}

}  // namespace orlu::industry::eyewear
