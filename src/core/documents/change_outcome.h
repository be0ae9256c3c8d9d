#pragma once
// What a committed change of a record answers besides the record itself: the
// warnings of the follow-ups its events ran (document_events.h), each behind
// "；", "" when there are none; its answer puts them behind its own message.
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "base/psi_result.h"

namespace orlu::core {

// A record as its save left it; `added` when the save created it.
template <class Row>
struct Saved {
  Row row;
  bool added = false;
  std::string warnings;
};

// An approval, unapproval or deletion that has committed.
struct Committed {
  std::string warnings;
};

// The answer of a committed change: `done` and the warnings as its message.
inline PsiResult committed_answer(Result<Committed> r, std::string_view done) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(done) + r->warnings);
}

// The answer of a save: `done` and the warnings as its message, the record
// as its data.
template <class Record>
PsiResult saved_answer(Result<Saved<Record>> r, std::string_view done) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(done) + r->warnings, Json(std::move(r->row)));
}

// The answer of a save that tells an addition from a change: `added` or
// `changed` as its message (without the warnings), the record as its data.
template <class Record>
PsiResult added_or_changed_answer(Result<Saved<Record>> r, std::string_view added, std::string_view changed) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::string(r->added ? added : changed), Json(std::move(r->row)));
}

}  // namespace orlu::core
