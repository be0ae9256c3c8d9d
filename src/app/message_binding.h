#pragma once
// Binding of a typed operation whose success answer carries a message.
#include <string>
#include <type_traits>
#include <utility>

#include "app/binding.h"
#include "app/book_binding.h"
#include "base/psi_result.h"

namespace orlu {

// Binds `op(args...)`: its value becomes the answer's data and `ok_message`
// its message; a failure answers the error's text.
template <class T, class... Args>
void bind_with_message(BindingTable& t, std::string name, Result<T> (*op)(Args...), std::string ok_message) {
  t.bind(std::move(name), [op, ok_message = std::move(ok_message)](std::decay_t<Args>... args) -> PsiResult {
    return to_psi_result(op(std::move(args)...), ok_message);
  });
}

// Binds `op(args...)`: its value becomes the answer's data and
// `message_of(value)` its message; a failure answers the error's text.
template <class T, class... Args>
void bind_with_message(BindingTable& t, std::string name, Result<T> (*op)(Args...),
                       std::string (*message_of)(const T&)) {
  t.bind(std::move(name), [op, message_of](std::decay_t<Args>... args) -> PsiResult {
    return to_psi_result(op(std::move(args)...), message_of);
  });
}

// Binds a typed `op(db, args...)` on the open book: its value becomes the
// answer's data and `message_of(value)` its message.
template <class T, class... Args>
void bind_on_book(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                  std::string (*message_of)(const T&)) {
  t.bind(std::move(name), [op, message_of](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return to_psi_result(op(**db, std::move(args)...), message_of);
  });
}

}  // namespace orlu
