#pragma once
// Binding of an operation on the open book.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/binding.h"
#include "app/change_answers.h"
#include "base/json_writer.h"
#include "base/psi_result.h"
#include "books/current_book.h"
#include "core/documents/change_outcome.h"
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
// answer's data and `ok_message` its message (a list is written to text row
// by row, see envelope_answer).
template <class T, class... Args>
void bind_on_book(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                  std::string ok_message = {}) {
  t.bind(std::move(name), [op, ok_message = std::move(ok_message)](std::decay_t<Args>... args) -> Answer {
    auto db = books::psiGetDB();
    if (!db) return envelope_answer(Result<T>(std::unexpected(db.error())));
    return envelope_answer(op(**db, std::move(args)...), ok_message);
  });
}

// Binds a list on the open book whose rows `each(db, fn)` hands to `fn` one
// at a time: each is written to the answer's text as it comes (in the form
// of its JSON fields), so that the rows are never held together, nor the
// text twice. The answer reads as that of a typed list with an empty
// message; a failed read is the answer's failure.
template <class T>
void bind_written_list(BindingTable& t, std::string name,
                       Status (*each)(db::Database&, const std::function<Status(const T&)>&)) {
  t.bind(std::move(name), [each]() -> Answer {
    auto db = books::psiGetDB();
    if (!db) return envelope_answer(Result<std::vector<T>>(std::unexpected(db.error())));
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
    if (!read) return envelope_answer(Result<std::vector<T>>(std::unexpected(read.error())));
    w.end_array();
    w.end_object();
    text.append(piece);
    return Answer::written(std::move(text).join());
  });
}

// Binds a typed `op(db, args...)` on the open book whose answer
// `answer(result)` makes of its outcome.
template <class T, class... Args>
void bind_answered(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...),
                   PsiResult (*answer)(Result<T>)) {
  t.bind(std::move(name), [op, answer](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    return answer(op(**db, std::move(args)...));
  });
}

// Binds a committed change on the open book: `done` and its follow-ups'
// warnings as the message, a saved record as the data.
template <class T, class... Args>
void bind_change(BindingTable& t, std::string name, Result<T> (*op)(db::Database&, Args...), std::string_view done) {
  t.bind(std::move(name), [op, done](std::decay_t<Args>... args) -> PsiResult {
    auto db = books::psiGetDB();
    if (!db) return PsiResult::failure(db.error());
    if constexpr (std::is_same_v<T, core::Committed>) {
      return committed_answer(op(**db, std::move(args)...), done);
    } else {
      return saved_answer(op(**db, std::move(args)...), done);
    }
  });
}

}  // namespace orlu
