#pragma once
// How a module writes an action and names it in its action table. An action
// is a typed function of the open book and its parameter record; its table
// entry reads the parameter text into that record once, by the rule it names,
// and names the words that confirm a change:
//
//   struct MoveFilter { std::string search; std::int64_t warehouse_id = 0; };
//   ORLU_ACTION_PARAMS(MoveFilter, search, warehouse_id)
//
//   Result<std::vector<Move>> listMoves(db::Database& db, const MoveFilter& p);
//   Result<Move> saveMove(db::Database& db, const Move& p);
//   Status deleteMove(db::Database& db, const IdParams& p);
//   Result<Summary> summary(db::Database& db);            // reads no parameters
//   std::string generated_text(const Generated& g);       // "已生成 3 张账单"
//
//   {"ListMoves", answered<listMoves>},                   // "" + the list
//   {"SaveMove", answered<saveMove, "保存成功", kStrict>},  // words + the move
//   {"DeleteMove", answered<deleteMove, "已删除">},       // words alone
//   {"GenerateBills", answered_with<generate, generated_text>},
//   {"CreateSerials", told_by<create, serials_text>},     // words, no value
//
// A parameter text the rule refuses fails as the caller's invalid input with
// the rule's refusal; an action's error is its refusal as it stands. The
// binding of the module-action entry makes the interface's answer of both.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/plugin.h"

namespace orlu::industry {

// A text fixed when the table is compiled.
template <std::size_t N>
struct FixedText {
  char text[N]{};
  constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT(google-explicit-constructor)
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// How an entry reads its action's parameter text into the action's record.
struct ParamRule {
  enum class Refusal {
    kNone,        // nothing refused: what cannot be read keeps its default
    kWithReason,  // any decoding error: `refusal` followed by the decoder's text
    kAlone,       // any decoding error: `refusal` alone
  };
  Refusal refusal = Refusal::kNone;
  IntegerRule integers = IntegerRule::kWholeValue;
  // The refusal's text; at most 47 bytes.
  char text[48] = "参数解析失败: ";

  constexpr ParamRule() = default;
  template <std::size_t N>
  requires(N <= 48) constexpr ParamRule(Refusal r, const char (&t)[N], IntegerRule i = IntegerRule::kWholeValue)
      : refusal(r), integers(i) {
    std::fill(std::begin(text), std::end(text), '\0');
    std::copy_n(t, N, text);
  }
  constexpr explicit ParamRule(IntegerRule i) : integers(i) {}

  std::string_view refusal_text() const { return text; }
};

// The usual rules: lenient reading, and strict reading refused with
// "参数解析失败: " and the decoder's text.
inline constexpr ParamRule kLenient{};
inline constexpr ParamRule kStrict{ParamRule::Refusal::kWithReason, "参数解析失败: "};

// Reads `text` into a record by `rule`.
template <class P>
Result<P> read_by_rule(const ParamRule& rule, std::string_view text) {
  P record{};
  auto error = decode_action_params(text, record, rule.integers);
  if (error && rule.refusal != ParamRule::Refusal::kNone) {
    std::string refusal(rule.refusal_text());
    if (rule.refusal == ParamRule::Refusal::kWithReason) refusal += *error;
    return fail(ErrorKind::invalid_input, std::move(refusal));
  }
  return record;
}

// The entry of an action in a module's table: the open book and the
// parameter text as the framework passed it.
using ActionEntry = Result<ActionOutcome> (*)(db::Database& db, const std::string& params);

namespace answer_detail {

// What an action's typed result gives: on success the confirmation and the
// value, if any.
template <class T>
Result<ActionOutcome> outcome(Result<T> r, std::string confirmation) {
  if (!r) return std::unexpected(std::move(r.error()));
  if constexpr (std::is_void_v<T>) {
    return ActionOutcome{std::move(confirmation), nullptr};
  } else {
    return ActionOutcome{std::move(confirmation), Json(std::move(*r))};
  }
}

template <class Fn>
struct Signature;

// `op(db)`: reads no parameters.
template <class R>
struct Signature<R (*)(db::Database&)> {
  using Return = R;
  template <ParamRule Rule, class Call>
  static Return run(db::Database& db, const std::string&, Call call) {
    return call(db);
  }
};

// `op(db, params)`: the text read into the action's record by the rule.
template <class R, class P>
struct Signature<R (*)(db::Database&, P)> {
  using Return = R;
  using Record = std::remove_cvref_t<P>;
  template <ParamRule Rule, class Call>
  static Return run(db::Database& db, const std::string& text, Call call) {
    static_assert(!std::is_same_v<Record, std::string>, "an action takes its parameter record, not the text");
    auto params = read_by_rule<Record>(Rule, text);
    if (!params) return std::unexpected(std::move(params.error()));
    return call(db, *params);
  }
};

template <auto Op>
using Checked = Signature<std::remove_cv_t<decltype(Op)>>;

template <auto Op>
concept TypedAction = is_result_v<typename Checked<Op>::Return>;

template <auto Op, ParamRule Rule>
auto run(db::Database& db, const std::string& text) {
  return Checked<Op>::template run<Rule>(db, text, [](auto&&... args) { return Op(args...); });
}

}  // namespace answer_detail

// The entry of a typed action: on success `Words` (empty unless given) and
// the value, if any.
template <auto Op, FixedText Words = "", ParamRule Rule = kLenient>
requires answer_detail::TypedAction<Op> Result<ActionOutcome> answered(db::Database& db, const std::string& params) {
  return answer_detail::outcome(answer_detail::run<Op, Rule>(db, params), std::string(Words.view()));
}

// The entry of a typed action whose confirmation is made from its value:
// `words_of(value)` and the value.
template <auto Op, auto WordsOf, ParamRule Rule = kLenient>
requires answer_detail::TypedAction<Op> Result<ActionOutcome> answered_with(db::Database& db,
                                                                            const std::string& params) {
  auto r = answer_detail::run<Op, Rule>(db, params);
  if (!r) return std::unexpected(std::move(r.error()));
  std::string words = WordsOf(*r);
  return ActionOutcome{std::move(words), Json(std::move(*r))};
}

// The entry of a typed action told by its confirmation alone:
// `words_of(value)` and no value.
template <auto Op, auto WordsOf, ParamRule Rule = kLenient>
requires answer_detail::TypedAction<Op> Result<ActionOutcome> told_by(db::Database& db, const std::string& params) {
  auto r = answer_detail::run<Op, Rule>(db, params);
  if (!r) return std::unexpected(std::move(r.error()));
  return ActionOutcome{WordsOf(*r), nullptr};
}

// Runs the entry named `action` exactly, letter case and all, of a table of
// (name, entry) pairs; any other name fails with `unknown` followed by the
// name as sent.
template <class Table>
Result<ActionOutcome> run_named(const Table& table, db::Database& db, const std::string& action,
                                const std::string& params, std::string_view unknown) {
  auto it = std::ranges::find_if(table, [&](const auto& entry) { return std::string_view(entry.first) == action; });
  if (it == std::ranges::end(table)) return fail(ErrorKind::not_found, std::string(unknown) + action);
  return it->second(db, params);
}

}  // namespace orlu::industry
