#pragma once
// The interface's answer of a module action.
#include <utility>

#include "app/psi_result.h"
#include "industry/plugin.h"

namespace orlu {

// {success, message, data}: the action's confirmation and its value (left
// out when it has none), or its refusal's text.
inline PsiResult module_action_answer(Result<industry::ActionOutcome> r) {
  if (!r) return PsiResult::failure(r.error());
  return PsiResult::ok(std::move(r->confirmation), std::move(r->value));
}

}  // namespace orlu
