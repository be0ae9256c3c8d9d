#pragma once
// Binding of an operation on the open book.
#include <string>
#include <type_traits>
#include <utility>

#include "app/binding.h"
#include "base/psi_result.h"
#include "books/current_book.h"
#include "db/database.h"

namespace orlu {

// Binds `op(db, args...)` on the open book, or the failure of psiGetDB
// ("未打开账套，请先选择账套") when no book is open.
template <class... Args>
void bind_on_book(BindingTable& t, std::string name, PsiResult (*op)(db::Database&, Args...)) {
  t.bind(std::move(name), [op](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return op(**db, std::move(args)...);
  });
}

// Binds a typed `op(db, args...)` on the open book: its value becomes the
// answer's data and `ok_message` its message.
template <class T, class... Args>
void bind_on_book(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                  std::string ok_message = {}) {
  t.bind(std::move(name), [op, ok_message = std::move(ok_message)](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return to_psi_result(op(**db, std::move(args)...), ok_message);
  });
}

}  // namespace orlu
