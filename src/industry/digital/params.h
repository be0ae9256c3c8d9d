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
// its id reads as 0: sent as 0, absent, null, not a whole number, or in a
// parameter text that is not a JSON object (the id is read leniently).
inline constexpr const char* kInvalidId = "无效ID";

}  // namespace orlu::industry::digital
