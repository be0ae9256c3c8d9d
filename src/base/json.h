#pragma once
// The JSON type used everywhere: keys keep the order in which they were set,
// so files and answers read in declaration order.
//
// Records declare their fields once with ORLU_JSON_FIELDS(Type, field...):
// member names are the JSON keys. Reading keeps a field's default when its
// key is absent or null; a value of the wrong type throws, which a bound call
// turns into a rejected call.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include <optional>

namespace orlu {

using Json = nlohmann::ordered_json;

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown.
inline std::string to_text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }
// Indented by two blanks, as the program's own files are written.
inline std::string to_pretty_text(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

// Whether a JSON text nests arrays/objects deeper than `max_depth`; checked
// before parsing text from outside, whose depth would otherwise cost time
// and stack in the parser and in the value's destructor.
inline bool json_nesting_exceeds(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

namespace json_detail {
template <class J, class T>
void read_field(const J& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  it->get_to(field);
}
}  // namespace json_detail

}  // namespace orlu

// An empty std::optional is written as null and read back from null (or an
// absent key), so a record can tell "no list" from "an empty list".
namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
  template <class BasicJsonType>
  static void to_json(BasicJsonType& j, const std::optional<T>& v) {
    if (v) {
      j = *v;
    } else {
      j = nullptr;
    }
  }
  template <class BasicJsonType>
  static void from_json(const BasicJsonType& j, std::optional<T>& v) {
    if (j.is_null()) {
      v.reset();
    } else {
      v = j.template get<T>();
    }
  }
};
}  // namespace nlohmann

#define ORLU_JSON_TO_FIELD(v1) nlohmann_json_j[#v1] = nlohmann_json_t.v1;
#define ORLU_JSON_FROM_FIELD(v1) ::orlu::json_detail::read_field(nlohmann_json_j, #v1, nlohmann_json_t.v1);

#define ORLU_JSON_FIELDS(Type, ...)                                                                        \
  template <typename BasicJsonType,                                                                        \
            nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  inline void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {                       \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(ORLU_JSON_TO_FIELD, __VA_ARGS__))                             \
  }                                                                                                        \
  template <typename BasicJsonType,                                                                        \
            nlohmann::detail::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0> \
  inline void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {                     \
    if (!nlohmann_json_j.is_object()) {                                                                    \
      throw nlohmann::detail::type_error::create(302, "需要 JSON 对象", &nlohmann_json_j);                 \
    }                                                                                                      \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(ORLU_JSON_FROM_FIELD, __VA_ARGS__))                           \
  }
