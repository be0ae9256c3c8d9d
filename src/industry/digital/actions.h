#pragma once
// The digital module's action table: each of its 36 actions by its exact
// name, with the rule its parameters are read by and the words that confirm
// its success.
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "db/database.h"
#include "industry/action_answer.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

inline constexpr const char* kUnknownAction = "未知方法: ";

// The strict reading of some saves: any decoding error is refused with
// "参数解析失败" alone, without the decoder's text.
inline constexpr ParamRule kStrictShort{ParamRule::Refusal::kAlone, "参数解析失败"};

using NamedAction = std::pair<std::string_view, ActionEntry>;

// The module's actions, in the order of its screens.
std::span<const NamedAction> action_table();

// Runs the action whose name equals `action` byte for byte; any other name,
// the empty one included, answers "未知方法: " followed by it as sent.
inline Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params) {
  return run_named(action_table(), db, action, params, kUnknownAction);
}

}  // namespace orlu::industry::digital
