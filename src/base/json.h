#pragma once
// The JSON type used everywhere: keys keep the order in which they were set,
// so files and answers read in declaration order.
//
// Records declare their fields once with ORLU_JSON_FIELDS(Type, field...):
// member names are the JSON keys. Reading keeps a field's default when its
// key is absent or null; a value of the wrong type throws JsonFieldError,
// which names the field and which a bound call turns into its failure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

// A JSON text from outside (a peer, a service): discarded when it is not
// valid JSON or nests arrays/objects deeper than `max_depth`.
inline Json parse_bounded_json(std::string_view text, std::size_t max_depth) {
  if (json_nesting_exceeds(text, max_depth)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// What a value of a JSON field holds, in words ("文本", "数字", ...).
inline const char* json_kind_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "空值";
    case Json::value_t::object:
      return "对象";
    case Json::value_t::array:
      return "数组";
    case Json::value_t::string:
      return "文本";
    case Json::value_t::boolean:
      return "布尔值";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "数字";
    default:
      return "其他值";
  }
}

namespace json_detail {

template <class T>
struct field_kind {
  static constexpr const char* text = std::is_same_v<T, bool>       ? "布尔值"
                                      : std::is_integral_v<T>       ? "整数"
                                      : std::is_floating_point_v<T> ? "数字"
                                      : std::is_class_v<T>          ? "对象"
                                                                    : "其他值";
};
template <>
struct field_kind<std::string> {
  static constexpr const char* text = "文本";
};
template <class T, class A>
struct field_kind<std::vector<T, A>> {
  static constexpr const char* text = "数组";
};
template <class T>
struct field_kind<std::optional<T>> : field_kind<T> {};

}  // namespace json_detail

// What a value of type T is read from, in words ("整数", "文本", ...).
template <class T>
constexpr const char* json_field_kind() {
  return json_detail::field_kind<T>::text;
}

// A field of a record whose value has the wrong type: where the field is
// ("items.quantity") and the text saying what it should hold. It is a JSON
// exception like the library's own, so that readers catching those catch it.
class JsonFieldError : public Json::exception {
 public:
  JsonFieldError(std::string path, std::string wrong)
      : Json::exception(302, ("字段 " + path + ": " + wrong).c_str()),
        path_(std::move(path)),
        wrong_(std::move(wrong)) {}
  const std::string& path() const { return path_; }
  // "应为数字，不能是文本"
  const std::string& wrong() const { return wrong_; }

 private:
  std::string path_;
  std::string wrong_;
};

// "应为<what T is read from>，不能是<what `value` holds>"; for a list or a record
// of the right kind whose contents do not fit, "<kind>中有类型不对的值".
template <class T>
std::string json_wrong_kind_text(const Json& value) {
  const std::string_view expected = json_field_kind<T>();
  const std::string_view given = json_kind_text(value);
  if (expected == given) return fmt::format("{}中有类型不对的值", expected);
  return fmt::format("应为{}，不能是{}", expected, given);
}

namespace json_detail {
template <class J, class T>
void read_field(const J& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    it->get_to(field);
  } catch (const JsonFieldError& e) {
    throw JsonFieldError(std::string(key) + "." + e.path(), e.wrong());
  } catch (const nlohmann::detail::exception&) {
    throw JsonFieldError(key, json_wrong_kind_text<T>(*it));
  }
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
