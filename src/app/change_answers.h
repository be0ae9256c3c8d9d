#pragma once
// The answers of committed changes: the change's own message with the
// follow-ups' warnings behind it, and the record as saved as the data.
#include <string>
#include <string_view>
#include <utility>

#include "app/psi_result.h"
#include "base/error.h"
#include "base/json.h"
#include "core/documents/change_outcome.h"

namespace orlu {

// The answer of a committed change: `done` and the warnings as its message.
inline PsiResult committed_answer(Result<core::Committed> r, std::string_view done) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(done) + r->warnings);
}

// The answer of a save: `done` and the warnings as its message, the record
// as its data.
template <class Record>
PsiResult saved_answer(Result<core::Saved<Record>> r, std::string_view done) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(done) + r->warnings, Json(std::move(r->row)));
}

// The answer of a save that tells an addition from a change: `added` or
// `changed` as its message (without the warnings), the record as its data.
template <class Record>
PsiResult added_or_changed_answer(Result<core::Saved<Record>> r, std::string_view added, std::string_view changed) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(r->added ? added : changed), Json(std::move(r->row)));
}

}  // namespace orlu
