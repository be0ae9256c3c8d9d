#pragma once
// Small helpers the point-of-sale operations share for their failures and
// answers.
#include <string>
#include <utility>

#include "base/error.h"
#include "base/psi_result.h"

namespace orlu::pos {

// The refusal of a check (db::refuse_if_row and the like) told as `kind`; a
// failure of the database stays a storage failure.
[[nodiscard]] inline Status refusal_as(ErrorKind kind, Status checked) {
  if (checked || checked.error().kind == ErrorKind::storage) return checked;
  return fail(kind, std::move(checked.error()));
}

// The answer of a typed result whose success message is made from its value.
template <class T>
PsiResult answer_with(Result<T> r, std::string (*message_of)(const T&)) {
  return to_psi_result(std::move(r), message_of);
}

}  // namespace orlu::pos
