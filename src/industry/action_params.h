#pragma once
// The one reader of module-action parameters: a JSON object text read into a
// record whose member names are the keys.
//
//   struct ListParams {
//     std::string search;
//     std::int64_t warehouse_id = 0;
//     std::int64_t only_stock = 1;
//   };
//   ORLU_ACTION_PARAMS(ListParams, search, warehouse_id, only_stock)
//
//   // An action's table entry reads its record by the rule it names
//   // (industry/action_answer.h). A lenient reading goes on whatever
//   // arrives: a key that is absent, null or of the wrong type keeps its
//   // value and the rest is read; a text that is not JSON leaves every field
//   // as it was. A strict one refuses any decoding error with its text
//   // ("参数解析失败: ") followed by the decoder's.
//   auto list = read_params_lenient<ListParams>(text);
//   auto save = read_params<ListParams>(text);  // Result<ListParams>
//
// Keys the record does not name are ignored. Fields may be bool, integers,
// floating-point numbers, std::string, Json (any value), std::vector and
// std::optional of these, or records declared with ORLU_ACTION_PARAMS.
// Integers take JSON numbers with a whole value (4.0 and 1e2 as well, unless
// read under IntegerRule::kWrittenWhole); floating-point fields any number;
// strings only strings; booleans only true and false.
#include <fmt/format.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace orlu::industry {

inline constexpr const char* kParamParseFailed = "参数解析失败: ";

// Which JSON numbers an integer field takes.
enum class IntegerRule {
  kWholeValue,    // any number whose value is whole: 4, 4.0, 4e0
  kWrittenWhole,  // only numbers written without a fraction or an exponent
};

// Walks a decoded value into a record, remembering where it is and the
// first value that did not fit.
class ParamReader {
 public:
  explicit ParamReader(IntegerRule integers = IntegerRule::kWholeValue) : integers_(integers) {}

  // Reads `obj[key]` into `out`; an absent or null key leaves `out` as it is.
  template <class T>
  void field(const Json& obj, const char* key, T& out);

  // Reads `j` into `out`; a value of the wrong type leaves `out` as it is.
  template <class T>
  void value(const Json& j, T& out);

  void mismatch(const char* expected, const Json& got);
  const std::optional<std::string>& first_error() const { return first_error_; }

 private:
  IntegerRule integers_;
  std::string path_;
  std::optional<std::string> first_error_;
};

namespace params_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Record = requires(const Json& j, T& t, ParamReader& r) {
  read_action_params(j, t, r);
};

// The decoded text, or the parser's message without its bracketed code.
Result<Json> parse(std::string_view text);

}  // namespace params_detail

template <class T>
void ParamReader::field(const Json& obj, const char* key, T& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  const auto saved = path_.size();
  if (!path_.empty()) path_ += '.';
  path_ += key;
  value(*it, out);
  path_.resize(saved);
}

template <class T>
void ParamReader::value(const Json& j, T& out) {
  if constexpr (std::is_same_v<T, Json>) {
    out = j;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (j.is_boolean()) out = j.get<bool>();
    else mismatch("布尔值", j);
  } else if constexpr (std::is_integral_v<T>) {
    if (j.is_number_integer() && !j.is_number_unsigned()) {
      auto v = j.get<std::int64_t>();
      if (std::in_range<T>(v)) out = static_cast<T>(v);
      else mismatch("整数", j);
    } else if (j.is_number_unsigned()) {
      auto v = j.get<std::uint64_t>();
      if (std::in_range<T>(v)) out = static_cast<T>(v);
      else mismatch("整数", j);
    } else if (j.is_number_float() && integers_ == IntegerRule::kWholeValue) {
      // 3.0 is a whole number; 2.5 and numbers beyond the type's range are not.
      double v = j.get<double>();
      if (std::trunc(v) == v && v >= static_cast<double>(std::numeric_limits<T>::min()) &&
          v < static_cast<double>(std::numeric_limits<T>::max())) {
        out = static_cast<T>(v);
      } else {
        mismatch("整数", j);
      }
    } else {
      mismatch("整数", j);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (j.is_number()) out = j.get<T>();
    else mismatch("数字", j);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (j.is_string()) out = j.get<std::string>();
    else mismatch("字符串", j);
  } else if constexpr (params_detail::IsOptional<T>::value) {
    typename T::value_type v{};
    if (out) v = *out;
    value(j, v);
    out = std::move(v);
  } else if constexpr (params_detail::IsVector<T>::value) {
    if (!j.is_array()) {
      mismatch("数组", j);
      return;
    }
    T list;
    list.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      typename T::value_type element{};
      const auto saved = path_.size();
      path_ += fmt::format("[{}]", i);
      if (!j[i].is_null()) value(j[i], element);
      path_.resize(saved);
      list.push_back(std::move(element));
    }
    out = std::move(list);
  } else {
    static_assert(params_detail::Record<T>, "declare the record with ORLU_ACTION_PARAMS");
    if (j.is_object()) read_action_params(j, out, *this);
    else mismatch("对象", j);
  }
}

// Reads `text` into `out`, field by field. Answers the first decoding error
// (a text that is not JSON, a value that is not an object, a value of the
// wrong type), or none; every value that fitted has been read all the same.
// "null" reads as an object without keys.
template <class T>
std::optional<std::string> decode_action_params(std::string_view text, T& out,
                                                IntegerRule integers = IntegerRule::kWholeValue) {
  auto parsed = params_detail::parse(text);
  if (!parsed) return parsed.error().message;
  if (parsed->is_null()) return std::nullopt;
  ParamReader reader(integers);
  reader.value(*parsed, out);
  return reader.first_error();
}

// Lenient reading: whatever cannot be read keeps its value from `defaults`.
template <class T>
T read_params_lenient(std::string_view text, T defaults = {}) {
  (void)decode_action_params(text, defaults);
  return defaults;
}

// Strict reading: any decoding error fails with `prefix` followed by the
// decoder's text.
template <class T>
Result<T> read_params(std::string_view text, std::string_view prefix = kParamParseFailed, T defaults = {}) {
  if (auto error = decode_action_params(text, defaults)) return fail(std::string(prefix) + *error);
  return defaults;
}

}  // namespace orlu::industry

#define ORLU_PARAM_FIELD(f) orlu_param_reader.field(orlu_param_json, #f, orlu_param_record.f);

// Declares the parameter reader of a record: its member names are the keys.
#define ORLU_ACTION_PARAMS(Type, ...)                                                                           \
  [[maybe_unused]] inline void read_action_params(const ::orlu::Json& orlu_param_json, Type& orlu_param_record, \
                                                  ::orlu::industry::ParamReader& orlu_param_reader) {           \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(ORLU_PARAM_FIELD, __VA_ARGS__))                                    \
  }
