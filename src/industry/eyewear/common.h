#pragma once
// What every eyewear action shares: how it reads its parameters, how it
// refuses a missing one, how it reads rows, and how its save tells what it
// did.
//
//   struct Params {
//     std::int64_t product_id = 0;
//     double sph = 0;
//   };
//   ORLU_ACTION_PARAMS(Params, product_id, sph)
//
//   Result<Json> listSkus(db::Database& db, const std::string& text) {
//     auto p = read_params<Params>(text);
//     if (p.product_id <= 0) return missing("product_id");
//     return rows_of(db, "SELECT ... WHERE product_id = ?", {p.product_id});
//   }
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"
#include "industry/action_answer.h"
#include "industry/action_params.h"
#include "industry/plugin.h"

namespace orlu::industry::eyewear {

// The usual confirmations of a write.
inline constexpr const char* kSaved = "已保存";
inline constexpr const char* kDeleted = "已删除";

// Reads the parameter text into a record. A key that is absent, null or of
// another type than its field keeps the field's value; an integer field takes
// only numbers written without a fraction or an exponent; a text that does
// not decode, or is not an object, reads as an empty object.
template <class T>
T read_params(std::string_view text, T defaults = {}) {
  (void)decode_action_params(text, defaults, IntegerRule::kWrittenWhole);
  return defaults;
}

// The refusal of a missing value, the caller's input: the key(s) followed by
// " 必填", e.g. missing("product_id") or missing("supplier_id 和 cert_type").
[[nodiscard]] std::unexpected<Error> missing(std::string_view keys);

// Every row of the query as an object keyed by column name, in an array
// (empty when no row); a failed query fails with the database's error.
[[nodiscard]] Result<Json> rows_of(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// The same rows for reads that never fail: an empty array when the query fails.
Json rows_or_empty(db::Queryer& q, std::string_view sql, const db::Params& params = {});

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
