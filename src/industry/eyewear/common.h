#pragma once
// What every eyewear action shares: how it reads its parameters, how it
// refuses a missing one, and how it answers lists, database failures and
// writes.
//
//   struct Params {
//     std::int64_t product_id = 0;
//     double sph = 0;
//   };
//   ORLU_ACTION_PARAMS(Params, product_id, sph)
//
//   auto p = read_params<Params>(text);
//   if (p.product_id <= 0) return required("product_id");
//   return list_of(db, "SELECT ... WHERE product_id = ?", {p.product_id});
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"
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

// The refusal of a missing value: the key(s) followed by " 必填", e.g.
// required("product_id") or required("supplier_id 和 cert_type").
ActionResult required(std::string_view keys);

// A database failure: its text is the whole message.
ActionResult db_failure(const Error& error);

// A read's answer: success, no message, `data` as given (an array for lists).
ActionResult answer(Json data);

// Every row of the query as an object keyed by column name, in an array
// (empty when no row); a failed query answers the database's error.
ActionResult list_of(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// The same rows for reads that never fail: an empty array when the query fails.
Json rows_or_empty(db::Queryer& q, std::string_view sql, const db::Params& params = {});

// A write's answer: `confirmation` when it succeeded, else the database's
// error (or the refusal's fixed sentence).
ActionResult written(const Status& done, std::string confirmation);

}  // namespace orlu::industry::eyewear
