#pragma once
// Reading JSON text into the ordered JSON type in time proportional to its
// size: the library's own reader finds each key of an object by scanning the
// keys before it, so an object of n keys (a reply mapping thousands of ids)
// costs n² there.
#include <string_view>

#include "base/json.h"

namespace orlu {

// The value Json::parse(text, nullptr, false) reads (discarded when the text
// is not valid JSON), the keys of a large object found through a hash table.
Json parse_json_text(std::string_view text);

}  // namespace orlu
