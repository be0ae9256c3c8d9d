#pragma once
// The digital module's action dispatch: each of its 36 actions by its exact
// name, with the way the action reads its parameters and whether it needs a
// record id.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/database.h"
#include "industry/action_params.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

inline constexpr const char* kUnknownAction = "未知方法: ";
inline constexpr const char* kInvalidId = "无效ID";
inline constexpr const char* kParamsShort = "参数解析失败";

// How an action reads its parameter text.
enum class ParamDecoding {
  kLenient,      // decoding errors ignored: what cannot be read stays zero
  kStrict,       // any decoding error: "参数解析失败: " + the decoder's text
  kStrictShort,  // any decoding error: "参数解析失败"
  kNone,         // the text is not read
};

// Reads `text` into a record the way `decoding` says; a text that cannot be
// read is the caller's invalid input.
template <class T>
Result<T> decode_params(ParamDecoding decoding, std::string_view text, T defaults = {}) {
  switch (decoding) {
    case ParamDecoding::kLenient:
      return read_params_lenient<T>(text, std::move(defaults));
    case ParamDecoding::kStrict: {
      auto read = read_params<T>(text, kParamParseFailed, std::move(defaults));
      if (!read) return fail(ErrorKind::invalid_input, std::move(read.error()));
      return read;
    }
    case ParamDecoding::kStrictShort:
      if (decode_action_params(text, defaults)) return fail(ErrorKind::invalid_input, kParamsShort);
      return defaults;
    case ParamDecoding::kNone:
      break;
  }
  return defaults;
}

// One call as the dispatch hands it to an action.
struct ActionCall {
  db::Database& db;
  std::string_view params;
  ParamDecoding decoding = ParamDecoding::kLenient;
  std::int64_t id = 0;  // the checked `id` of the actions that need one, else 0

  // The parameters as this action reads them.
  template <class T>
  Result<T> read(T defaults = {}) const {
    return decode_params<T>(decoding, params, std::move(defaults));
  }
};

// The entry of an action: it answers the call. The table makes it from the
// action's typed function (action_answer.h), naming the success message.
using ActionFn = Result<ActionOutcome> (*)(const ActionCall& call);

struct DigitalAction {
  std::string_view name;
  ParamDecoding decoding = ParamDecoding::kLenient;
  bool needs_id = false;   // an `id` of 0 answers "无效ID" before the book is touched
  ActionFn run = nullptr;  // not built yet: answered as an unknown name
};

// The module's actions, in the order of its screens.
std::span<const DigitalAction> action_table();

// Runs the action whose name equals `action` byte for byte; any other name,
// the empty one included, answers "未知方法: " followed by it as sent.
Result<ActionOutcome> dispatch(std::span<const DigitalAction> table, db::Database& db, const std::string& action,
                               const std::string& params);

inline Result<ActionOutcome> handle_action(db::Database& db, const std::string& action, const std::string& params) {
  return dispatch(action_table(), db, action, params);
}

}  // namespace orlu::industry::digital
