#pragma once
// Binding of a typed operation that does not run on the open book. Use
// bind_with_message when its success answer carries words.
#include <string>
#include <type_traits>
#include <utility>

#include "app/binding.h"
#include "app/psi_result.h"

namespace orlu {

// A typed `op(args...)`: on success `words` and the value.
template <class T, class... Args>
void bind_with_message(BindingTable& t, std::string name, Result<T> (*op)(Args...), std::string words) {
  t.bind(std::move(name), [op, words = std::move(words)](std::decay_t<Args>... args) -> PsiResult {
    return to_psi_result(op(std::move(args)...), words);
  });
}

// A typed `op(args...)` whose success reads `words_of(value)`, with the value.
template <class T, class... Args>
void bind_with_message(BindingTable& t, std::string name, Result<T> (*op)(Args...), std::string (*words_of)(const T&)) {
  t.bind(std::move(name), [op, words_of](std::decay_t<Args>... args) -> PsiResult {
    return to_psi_result(op(std::move(args)...), words_of);
  });
}

}  // namespace orlu
