#pragma once
// Binding of an operation on the open book. Use bind_on_book for every
// operation whose first parameter is the book's database: it hands the
// operation the open book, or answers the failure of psiGetDB
// ("未打开账套，请先选择账套") when no book is open. How its success reads
// depends on what is given beside the operation (see each overload).
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/binding.h"
#include "app/change_answers.h"
#include "app/psi_result.h"
#include "base/json_writer.h"
#include "books/current_book.h"
#include "core/documents/change_outcome.h"
#include "db/database.h"

namespace orlu {

namespace binding_detail {

template <class T>
inline constexpr bool is_saved_v = false;
template <class R>
inline constexpr bool is_saved_v<core::Saved<R>> = true;

// The typed answer of `r` whose success reads `words`: a committed change
// with its follow-ups' warnings behind them (and a save with the record as
// saved), anything else with its value, a list written row by row.
template <class T>
Answer words_answer(Result<T> r, std::string_view words) {
  if constexpr (std::is_same_v<T, core::Committed>) {
    return Json(committed_answer(std::move(r), words));
  } else if constexpr (is_saved_v<T>) {
    return Json(saved_answer(std::move(r), words));
  } else {
    return envelope_answer(std::move(r), std::string(words));
  }
}

}  // namespace binding_detail

// A typed `op(db, args...)`: on success `words` (none unless given) and the
// value; a committed change reads `words` and its warnings, a save also
// carries the record as saved.
template <class T, class... Args>
void bind_on_book(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...), std::string words = {}) {
  t.bind(std::move(name), [op, words = std::move(words)](std::decay_t<Args>... args) -> Answer {
    auto db = books::psiGetDB();
    if (!db) return Json(PsiResult::failure(db.error()));
    return binding_detail::words_answer(op(**db, std::move(args)...), words);
  });
}

// A typed `op(db, args...)` whose success reads `words_of(value)`, with the
// value.
template <class T, class... Args>
void bind_on_book(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                  std::string (*words_of)(const T&)) {
  t.bind(std::move(name), [op, words_of](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return to_psi_result(op(**db, std::move(args)...), words_of);
  });
}

// A typed `op(db, args...)` whose whole answer `answer(result)` makes.
template <class T, class... Args>
void bind_on_book(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                  PsiResult (*answer)(Result<T>)) {
  t.bind(std::move(name), [op, answer](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return answer(op(**db, std::move(args)...));
  });
}

// A list whose rows `each(db, fn)` hands to `fn` one at a time: each is
// written to the answer's text as it comes (in the form of its JSON fields),
// so that the rows are never held together, nor the text twice. The answer
// reads as that of a typed list; a failed read is the answer's failure.
template <class T>
void bind_on_book(BindingTable& t, std::string name,
                  Status (*each)(db::Database&, const std::function<Status(const T&)>&)) {
  t.bind(std::move(name), [each]() -> Answer {
    auto db = books::psiGetDB();
    if (!db) return Json(PsiResult::failure(db.error()));
    BlockText text;
    std::string piece;
    JsonWriter w(piece);
    w.begin_object();
    w.field("success", true);
    w.field("message", "");
    w.key("data");
    w.begin_array();
    auto read = each(**db, [&](const T& row) -> Status {
      w.value(Json(row));
      text.append(piece);
      piece.clear();
      return {};
    });
    if (!read) return Json(PsiResult::failure(read.error()));
    w.end_array();
    w.end_object();
    text.append(piece);
    return Answer::written(std::move(text).join());
  });
}

}  // namespace orlu
