#pragma once
// The parameter records several digital actions read, and the refusal of an
// action on one record sent without its id.
#include <cstdint>
#include <string>

#include "industry/action_params.h"

namespace orlu::industry::digital {

// An action on one stored record: {id}.
struct RecordId {
  std::int64_t id = 0;
};
ORLU_ACTION_PARAMS(RecordId, id)

// A list narrowed by a text: {search}; empty keeps everything.
struct SearchText {
  std::string search;
};
ORLU_ACTION_PARAMS(SearchText, search)

// What an action on one record answers, before it touches the book, when
// the id read is 0: absent, null, not a whole number, or a text that is not
// a JSON object.
inline constexpr const char* kInvalidId = "无效ID";

}  // namespace orlu::industry::digital
