#pragma once
// How a module's action table turns a typed action into the answer the
// interface reads. An action returns `Result<T>`; its table entry names the
// message the answer carries on success, so the actions themselves never
// build the envelope.
//
//   Result<Move> saveMove(db::Database& db, const std::string& params);
//   Result<std::vector<Move>> listMoves(db::Database& db, const std::string& params);
//   Status deleteMove(db::Database& db, const std::string& params);
//   std::string generated_text(const Generated& g);  // "已生成 3 张账单"
//
//   {"SaveMove", answered<saveMove, "保存成功">},    // message + the move
//   {"ListMoves", answered<listMoves>},              // "" + the list
//   {"DeleteMove", answered<deleteMove, "已删除">},  // message alone
//   {"GenerateBills", answered_with<generate, generated_text>},
//
// A failure answers the error's text (`user_text`) with no data, whatever
// its kind. An entry works for any parameter list: the dispatcher that calls
// it decides what the action receives.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "base/psi_result.h"
#include "industry/plugin.h"

namespace orlu::industry {

// A text fixed when the table is compiled.
template <std::size_t N>
struct FixedText {
  char text[N]{};
  constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT(google-explicit-constructor)
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace answer_detail {

template <class Fn>
struct Signature;
template <class R, class... Args>
struct Signature<R (*)(Args...)> {
  using Return = R;
  template <class Answer>
  static constexpr auto bind() {
    return +[](Args... args) -> ActionResult { return Answer::of(std::forward<Args>(args)...); };
  }
};

template <auto Op, FixedText Msg>
struct Fixed {
  template <class... Args>
  static ActionResult of(Args&&... args) {
    return to_psi_result(Op(std::forward<Args>(args)...), std::string(Msg.view()));
  }
};

template <auto Op, auto MessageOf>
struct MadeFrom {
  template <class... Args>
  static ActionResult of(Args&&... args) {
    auto r = Op(std::forward<Args>(args)...);
    if (!r) return ActionResult::failure(r.error());
    std::string message = MessageOf(*r);
    return ActionResult::ok(std::move(message), Json(std::move(*r)));
  }
};

template <auto Op, auto MessageOf>
struct MessageOnly {
  template <class... Args>
  static ActionResult of(Args&&... args) {
    auto r = Op(std::forward<Args>(args)...);
    if (!r) return ActionResult::failure(r.error());
    return ActionResult::ok(MessageOf(*r));
  }
};

template <auto Op>
using Checked = Signature<std::remove_cv_t<decltype(Op)>>;

template <auto Op>
concept TypedAction = is_result_v<typename Checked<Op>::Return>;

}  // namespace answer_detail

// The entry of a typed action: on success `Msg` (empty unless given) and the
// value, if any, as the answer's data.
template <auto Op, FixedText Msg = "">
requires answer_detail::TypedAction<Op>
inline constexpr auto answered = answer_detail::Checked<Op>::template bind<answer_detail::Fixed<Op, Msg>>();

// The entry of a typed action whose success message is made from its value:
// `MessageOf(value)` and the value as the data.
template <auto Op, auto MessageOf>
requires answer_detail::TypedAction<Op>
inline constexpr auto answered_with =
    answer_detail::Checked<Op>::template bind<answer_detail::MadeFrom<Op, MessageOf>>();

// The entry of a typed action told by its message alone: `MessageOf(value)`
// and no data.
template <auto Op, auto MessageOf>
requires answer_detail::TypedAction<Op>
inline constexpr auto told_by = answer_detail::Checked<Op>::template bind<answer_detail::MessageOnly<Op, MessageOf>>();

}  // namespace orlu::industry
